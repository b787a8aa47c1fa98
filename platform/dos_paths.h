// DOS paths mapped to host folders. Drive letters come from the machine configuration; the
// program's own folder and the current directory appear as drive letters too. "\" separates
// names; names are matched case-insensitively, as DOS does; ".." never leaves a drive's root,
// so a typed name cannot reach outside the mapped folders.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace pc {

struct ResolvedPath {
  std::filesystem::path host;  // existing entry (case-insensitive match) or the path to create
  bool exists = false;
  bool parent_exists = false;  // the folder that would hold it exists
};

class DosPaths {
 public:
  // Maps a drive letter ('A'..'Z') to a host folder.
  void Map(char letter, std::filesystem::path folder);
  std::optional<std::filesystem::path> Folder(char letter) const;
  // The letter whose folder holds host_folder, if any (exact folder or a subfolder).
  std::optional<char> LetterFor(const std::filesystem::path& host_folder) const;
  // A free letter, from 'P' upwards then downwards from 'Z'; for the program's and cwd drives.
  char FreeLetter(char preferred) const;

  void SetCurrent(std::string dos_dir);  // "C:\WORK"
  const std::string& current() const { return current_; }

  // Absolute, normalised DOS form of a name ("zamprep.mo" -> "P:\ZAMPREP.MO").
  // Empty when the name is not a valid DOS path (bad drive, illegal character).
  std::string Absolute(const std::string& dos_name) const;
  // Resolves a DOS name to the host; nullopt when the drive is not mapped or the name invalid.
  std::optional<ResolvedPath> Resolve(const std::string& dos_name) const;

 private:
  std::map<char, std::filesystem::path> drives_;
  std::string current_ = "C:\\";
};

}  // namespace pc
