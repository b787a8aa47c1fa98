/*
 * Reads a file through a 512-byte buffer and hands it out as lines. ReadLine takes bytes from
 * NextByte, which steps past what PeekByte shows; PeekByte alone refills the buffer and decides
 * when the input is over. Once ended_ is set, reading stays stopped until another Open succeeds.
 */
#include "gui/resource/dos_text_file.h"

#include "platform/dos.h"

namespace gui {

namespace {
constexpr int kCtrlZ = 0x1A;
}

uint16_t DosTextFile::Open(const std::string& name) {
  Close();
  const auto opened = dos_.Open(name, pc::OpenMode::Read);
  if (!opened.ok()) return opened.error;
  handle_ = opened.value;
  open_ = true;
  ended_ = false;
  error_ = 0;
  buffered_ = position_ = 0;
  return 0;
}

void DosTextFile::Close() {
  if (open_) static_cast<void>(dos_.Close(handle_));  // read only: nothing to lose
  open_ = false;
}

int DosTextFile::PeekByte() {
  if (!open_ || ended_) return -1;
  if (position_ == buffered_) {
    const auto got = dos_.Read(handle_, buffer_.data(), static_cast<uint16_t>(buffer_.size()));
    if (!got.ok()) {
      error_ = got.error;
      ended_ = true;
      return -1;
    }
    buffered_ = got.value;
    position_ = 0;
    if (buffered_ == 0) {
      ended_ = true;
      return -1;
    }
  }
  if (buffer_[position_] == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return buffer_[position_];
}

int DosTextFile::NextByte() {
  const int b = PeekByte();
  if (b >= 0) ++position_;
  return b;
}

DosTextFile::Status DosTextFile::ReadLine(std::string& line, size_t max_chars) {
  line.clear();
  if (PeekByte() < 0) return error_ != 0 ? Status::kError : Status::kEnd;
  for (;;) {
    const int b = NextByte();
    if (b < 0) break;
    if (b == '\n') break;
    if (b == '\r') {
      // The peek may refill the buffer, so a CR LF pair split between two reads still counts as
      // one line end.
      if (PeekByte() == '\n') NextByte();
      break;
    }
    if (line.size() < max_chars) line.push_back(static_cast<char>(b));
  }
  // A last line without a line end still answers kLine; a read error answers kError even if line
  // holds characters.
  return error_ != 0 ? Status::kError : Status::kLine;
}

}  // namespace gui
