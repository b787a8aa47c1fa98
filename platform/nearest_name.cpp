/*
 * Finds the known names closest to an unknown one and words them as the tail of an error message.
 * DidYouMean scores each name with LeadingWords or, failing that, Mistakes, and keeps the first
 * few that share the lowest score within the limit.
 */
#include "platform/nearest_name.h"

#include <algorithm>
#include <vector>

namespace pc {
namespace {

constexpr size_t kMaxSuggestions = 3;

// Edits (insertions, deletions, substitutions and swaps of neighbours) from a to b.
size_t Mistakes(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Swapped neighbours cost one edit instead of two: for "dso" against "dos" the last cell
      // becomes d[1][1] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// "block" of "block_size": the unknown name is the known one cut at a word boundary.
bool LeadingWords(std::string_view unknown, std::string_view known) {
  // The size test comes first, so that known[unknown.size()] is in range.
  return unknown.size() < known.size() && known.substr(0, unknown.size()) == unknown &&
         known[unknown.size()] == '_';
}

}  // namespace

std::string DidYouMean(std::string_view unknown, std::span<const std::string_view> known) {
  if (unknown.empty()) return "";
  const size_t limit = unknown.size() <= 4 ? 1 : 2;
  size_t best = limit + 1;
  std::vector<std::string_view> nearest;
  for (const std::string_view name : known) {
    const size_t mistakes = LeadingWords(unknown, name) ? 1 : Mistakes(unknown, name);
    // A tie joins the list, and a lower score empties it first. An exact match is skipped, since
    // it would only suggest the name already written.
    if (mistakes == 0 || mistakes > limit || mistakes > best) continue;
    if (mistakes < best) nearest.clear();
    best = mistakes;
    nearest.push_back(name);
  }
  if (nearest.empty()) return "";
  if (nearest.size() > kMaxSuggestions) nearest.resize(kMaxSuggestions);
  std::string text = "; did you mean ";
  for (size_t i = 0; i < nearest.size(); ++i) {
    if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
    text += nearest[i];
  }
  return text + "?";
}

}  // namespace pc
