#include "platform/dos_paths.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace pc {

namespace fs = std::filesystem;

namespace {
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string UpperText(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Characters DOS refuses in a file name (wildcards included: these are names, not patterns).
bool ValidNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20) return false;
  return std::string_view("\"*+,:;<=>?[]|").find(c) == std::string_view::npos;
}

fs::path Canonical(const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) p = fs::absolute(folder).lexically_normal();
  // A trailing separator would spoil the component comparisons.
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

// The entry of dir whose name equals name ignoring case; an exact match wins, else the first
// in name order, so the choice does not depend on the order the host lists the folder in.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return dir / name;
  std::optional<std::string> best;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (SameIgnoringCase(entry, name) && (!best || entry < *best)) best = entry;
  }
  if (!best) return std::nullopt;
  return dir / *best;
}
}  // namespace

void DosPaths::Map(char letter, fs::path folder) {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z') return;
  drives_[letter] = Canonical(folder);
}

std::optional<fs::path> DosPaths::Folder(char letter) const {
  const auto it = drives_.find(Upper(letter));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

std::optional<char> DosPaths::LetterFor(const fs::path& host_folder) const {
  const fs::path wanted = Canonical(host_folder);
  std::optional<char> best;
  size_t best_depth = 0;
  for (const auto& [letter, folder] : drives_) {
    // Inside the drive when the folder's components are a prefix of the wanted ones.
    auto w = wanted.begin();
    bool inside = true;
    size_t depth = 0;
    for (auto f = folder.begin(); f != folder.end(); ++f, ++w, ++depth) {
      if (w == wanted.end() || *w != *f) {
        inside = false;
        break;
      }
    }
    // The deepest mapping names the folder most closely.
    if (inside && (!best || depth > best_depth)) {
      best = letter;
      best_depth = depth;
    }
  }
  return best;
}

char DosPaths::FreeLetter(char preferred) const {
  preferred = Upper(preferred);
  if (preferred < 'C' || preferred > 'Z') preferred = 'P';
  for (char c = preferred; c <= 'Z'; ++c) {
    if (!drives_.count(c)) return c;
  }
  for (char c = static_cast<char>(preferred - 1); c >= 'C'; --c) {
    if (!drives_.count(c)) return c;
  }
  return 0;  // all 24 letters in use
}

void DosPaths::SetCurrent(std::string dos_dir) {
  const std::string absolute = Absolute(dos_dir);
  if (!absolute.empty()) current_ = absolute;
}

std::string DosPaths::Absolute(const std::string& dos_name) const {
  std::string name = dos_name;
  char drive = current_.empty() ? 'C' : current_[0];
  if (name.size() >= 2 && name[1] == ':') {
    drive = Upper(name[0]);
    if (drive < 'A' || drive > 'Z') return {};
    name = name.substr(2);
  }
  std::vector<std::string> parts;
  const bool rooted = !name.empty() && (name[0] == '\\' || name[0] == '/');
  if (!rooted && drive == current_[0]) {
    // Relative to the current directory of the current drive (other drives: their root).
    std::string base = current_.substr(2);
    size_t start = 0;
    while (start < base.size()) {
      const size_t end = base.find('\\', start);
      const std::string part = base.substr(start, end - start);
      if (!part.empty()) parts.push_back(part);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // at the root ".." stays at the root
      continue;
    }
    if (!std::all_of(part.begin(), part.end(), ValidNameChar)) return {};
    // "..." and names of dots only are not names in DOS.
    if (part.find_first_not_of('.') == std::string::npos) return {};
    parts.push_back(UpperText(part));
  }
  std::string out{drive, ':', '\\'};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

std::optional<ResolvedPath> DosPaths::Resolve(const std::string& dos_name) const {
  const std::string absolute = Absolute(dos_name);
  if (absolute.empty()) return std::nullopt;
  const auto drive = drives_.find(absolute[0]);
  if (drive == drives_.end()) return std::nullopt;
  ResolvedPath out;
  out.host = drive->second;
  out.exists = true;
  out.parent_exists = true;
  const std::string rest = absolute.substr(3);
  if (rest.empty()) return out;  // the drive's root
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    parts.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  std::error_code ec;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::optional<fs::path> entry = out.exists ? FindEntry(out.host, parts[i]) : std::nullopt;
    if (entry && (last || fs::is_directory(*entry, ec))) {
      out.host = *entry;
      continue;
    }
    // Not there: what is left is the name to create, upper case as DOS writes it.
    out.host /= parts[i];
    if (!last) out.parent_exists = false;
    out.exists = false;
  }
  return out;
}

}  // namespace pc
