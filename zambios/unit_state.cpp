/*
 * Keeps a unit's lasting state as lines of text beside its image. SaveState serializes the whole
 * state and hands it to an atomic write; LoadState reads the file back through ParseState. Writer
 * and parser have to change together, as the parser refuses an entry it does not know. The closing
 * end line shows that the text is whole.
 */
#include "zambios/unit_state.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/host_files.h"

namespace zambios {
namespace {

constexpr const char* kMagic = "zam unit state 1";

// The longest state file read: at most 2^24 grown defects (each costs a spare, and at most FFFFFFh
// are counted) of up to 10 digits and a blank, and the saved pages and the rest well within one
// more such share. A longer file is no state file of ours (a disk image named by mistake).
constexpr size_t kMaxStateBytes = (size_t{1} << 24) * 12;

// from_chars takes no leading blank or sign here and stops at the first character that is no
// digit, so comparing end with the word's end refuses '12x'. On failure *out keeps its value.
bool ParseNumber(const std::string& word, uint64_t max, uint64_t* out) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v > max) return false;
  *out = v;
  return true;
}

bool ParseHex(const std::string& word, std::vector<uint8_t>* out) {
  // At least four digits, so the caller may read both bytes[0] and bytes[1].
  if (word.size() % 2 != 0 || word.size() < 4) return false;
  out->clear();
  for (size_t i = 0; i < word.size(); i += 2) {
    uint8_t b = 0;
    const auto [end, ec] = std::from_chars(word.data() + i, word.data() + i + 2, b, 16);
    if (ec != std::errc() || end != word.data() + i + 2) return false;
    out->push_back(b);
  }
  return true;
}

}  // namespace

std::filesystem::path StatePathFor(const std::filesystem::path& image) {
  std::filesystem::path p = image;
  // Appends to the full name: disk.img gives disk.img.state, so images that differ only in
  // extension keep separate files.
  p += ".state";
  return p;
}

std::string SerializeState(const UnitState& s) {
  std::ostringstream out;
  out << kMagic << "\n";
  out << "block_length " << s.block_length << "\n";
  out << "blocks " << s.blocks << "\n";
  out << "spares_used " << s.spares_used << "\n";
  if (s.formatting) out << "formatting\n";  // only then: older files stay as they were
  out << "grown";
  for (uint32_t b : s.grown) out << ' ' << b;
  out << "\n";
  static const char* kDigits = "0123456789abcdef";
  // The map key is not written; ParseState gets it back from the first byte, so the key and
  // bytes[0] & 3Fh must agree.
  for (const auto& [code, bytes] : s.saved_pages) {
    out << "page ";
    for (uint8_t b : bytes) out << kDigits[b >> 4] << kDigits[b & 15];
    out << "\n";
  }
  out << "end\n";  // a file without it was cut short
  return out.str();
}

std::optional<UnitState> ParseState(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  UnitState s;
  int line_no = 0;
  bool ended = false;
  auto fail = [&](const std::string& why) -> std::optional<UnitState> {
    if (error) *error = "line " + std::to_string(line_no) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (line_no == 1) {
      if (line != kMagic) return fail("not a unit state file");
      continue;
    }
    // Even a blank line is refused here; the newline that closes the end line itself yields no
    // further line.
    if (ended) return fail("text after the end");
    std::istringstream words(line);
    std::string name;
    words >> name;
    uint64_t v = 0;
    std::string word;
    if (name == "block_length" || name == "blocks" || name == "spares_used") {
      const uint64_t max = name == "blocks" ? 0xFFFFFFFFull : 0xFFFFFFull;
      if (!(words >> word) || !ParseNumber(word, max, &v)) return fail("bad " + name);
      if (name == "block_length") s.block_length = static_cast<uint32_t>(v);
      if (name == "blocks") s.blocks = v;
      if (name == "spares_used") s.spares_used = static_cast<uint32_t>(v);
    } else if (name == "grown") {
      while (words >> word) {
        if (!ParseNumber(word, 0xFFFFFFFFull, &v)) return fail("bad grown defect");
        s.grown.push_back(static_cast<uint32_t>(v));
      }
      // Restores the sorted, unique list whatever order the file has: 7 3 7 becomes 3 7.
      std::sort(s.grown.begin(), s.grown.end());
      s.grown.erase(std::unique(s.grown.begin(), s.grown.end()), s.grown.end());
    } else if (name == "page") {
      std::vector<uint8_t> bytes;
      // The order of the tests matters: bytes[1] is sure to exist only once ParseHex has
      // succeeded. A length byte of 0Ah requires 12 bytes, the code and length bytes included.
      if (!(words >> word) || !ParseHex(word, &bytes) || bytes[1] + 2u != bytes.size()) {
        return fail("bad page");
      }
      // The mask drops the two bits above the page code, so 88h is filed under 8 while the stored
      // bytes keep them.
      s.saved_pages[bytes[0] & 0x3F] = bytes;
    } else if (name == "formatting") {
      if (words >> word) return fail("bad formatting");
      s.formatting = true;
    } else if (name == "end") {
      ended = true;
    } else {
      return fail("unknown entry '" + name + "'");
    }
  }
  if (line_no == 0) return fail("empty file");
  if (!ended) return fail("cut short");
  return s;
}

std::optional<UnitState> LoadState(const std::filesystem::path& image, std::string* error) {
  const auto path = StatePathFor(image);
  const pc::SmallFile file = pc::ReadSmallFile(path, kMaxStateBytes);
  // Only a missing file means a fresh unit; any other failed read is an error, so a recorded
  // defect list is not silently taken for an empty one.
  if (file.outcome == pc::HostRead::kMissing) return UnitState{};
  if (file.outcome != pc::HostRead::kRead) {
    if (error) *error = path.string() + ": " + pc::SmallFileProblem(file, kMaxStateBytes);
    return std::nullopt;
  }
  std::string why;
  auto state = ParseState(file.bytes, &why);
  if (!state && error) *error = path.string() + ": " + why;
  return state;
}

bool SaveState(const std::filesystem::path& image, const UnitState& state, std::string* error) {
  return pc::WriteFileAtomically(StatePathFor(image), SerializeState(state), error);
}

}  // namespace zambios
