// A DOS text file read line by line through the emulated DOS, as the resource and help files
// are: lines end at CR LF, LF or CR, a Ctrl-Z ends the file, and a line longer than the
// caller's limit is cut (the rest of it is skipped).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace pc {
class Dos;
}

namespace gui {

class DosTextFile {
 public:
  enum class Status { kLine, kEnd, kError };

  explicit DosTextFile(pc::Dos& dos) : dos_(dos) {}
  ~DosTextFile() { Close(); }
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;

  // Opens the file for reading; answers the DOS error code (0 on success).
  uint16_t Open(const std::string& name);
  void Close();
  bool is_open() const { return open_; }

  // Reads the next line (without its line end) into line, cut to max_chars.
  // kEnd: no line left; kError: a DOS read error (error() tells which).
  Status ReadLine(std::string& line, size_t max_chars);
  uint16_t error() const { return error_; }

 private:
  // Next byte of the file, or -1 at the end (or after an error).
  int NextByte();
  int PeekByte();

  pc::Dos& dos_;
  uint16_t handle_ = 0;
  bool open_ = false;
  bool ended_ = false;
  uint16_t error_ = 0;
  std::array<uint8_t, 512> buffer_{};
  size_t buffered_ = 0;
  size_t position_ = 0;
};

}  // namespace gui
