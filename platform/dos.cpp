#include "platform/dos.h"

#include <algorithm>
#include <cctype>

#include "platform/dos_open_file.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace pc {

namespace {
std::string UpperName(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The DOS form of a host folder below a drive's root: its components, upper case.
std::string DosSubpath(const std::filesystem::path& root, const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path relative =
      std::filesystem::weakly_canonical(folder, ec).lexically_relative(root);
  std::string out;
  for (const auto& part : relative) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (!out.empty()) out += '\\';
    out += UpperName(name);
  }
  return out;
}
}  // namespace

Dos::Dos(Pc& machine, uint8_t version_major, uint8_t version_minor, uint32_t conventional_bytes)
    : machine_(machine),
      version_major_(version_major),
      version_minor_(version_minor),
      conventional_paragraphs_(std::min<uint32_t>(conventional_bytes / 16, 0xA000)) {
  handles_.resize(kMaxHandles);
  // The program's own block: everything from its PSP to the top of conventional memory.
  if (conventional_paragraphs_ > psp_segment_) {
    block_sizes_[psp_segment_] = static_cast<uint16_t>(conventional_paragraphs_ - psp_segment_);
  }
}

Dos::~Dos() = default;

void Dos::SetProgram(const ProgramInfo& info) {
  command_tail_ = info.command_tail;
  for (const auto& [name, value] : info.environment) SetEnv(name, value);
  if (!info.folder.empty()) {
    // The program's folder is a drive of its own, so "the file beside the program" is always
    // reachable by its DOS path whatever the host folder is called.
    const char letter = paths_.FreeLetter('P');
    if (letter != 0) {
      paths_.Map(letter, info.folder);
      program_path_ = std::string{letter, ':', '\\'} + UpperName(info.name);
      program_letter_ = letter;
      program_folder_ = *paths_.Folder(letter);
    }
  }
  if (!info.cwd.empty()) {
    std::optional<char> letter = paths_.LetterFor(info.cwd);
    if (!letter) {
      const char free = paths_.FreeLetter('Q');
      if (free != 0) {
        paths_.Map(free, info.cwd);
        letter = free;
      }
    }
    if (letter) {
      const std::string sub = DosSubpath(*paths_.Folder(*letter), info.cwd);
      paths_.SetCurrent(std::string{*letter, ':', '\\'} + sub);
    }
  }
  if (program_path_.empty()) program_path_ = paths_.Absolute(UpperName(info.name));
}

std::string Dos::BesideProgram(const std::string& name) const {
  const size_t slash = program_path_.rfind('\\');
  return (slash == std::string::npos ? std::string() : program_path_.substr(0, slash + 1)) + name;
}

std::vector<std::string> Dos::Arguments() const {
  std::vector<std::string> words;
  std::string word;
  for (const char c : command_tail_) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::optional<std::string> Dos::GetEnv(const std::string& name) const {
  const auto it = env_.find(UpperName(name));
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

void Dos::SetEnv(const std::string& name, const std::string& value) {
  env_[UpperName(name)] = value;
}

void Dos::Exit(uint8_t code) { throw ProgramExit{code}; }

void Dos::StayResident(uint8_t code, uint16_t paragraphs) {
  // The resident part keeps the first paragraphs of the program's block; a block that cannot
  // take that size stays as it is, and the program stays resident either way, as on DOS.
  static_cast<void>(Resize(psp_segment_, paragraphs));
  throw ProgramResident{code, paragraphs};
}

}  // namespace pc
