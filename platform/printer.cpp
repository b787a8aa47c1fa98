#include "platform/printer.h"

#include <utility>

namespace pc {

namespace {
constexpr uint8_t kStatusOk = 0x90;      // selected, not busy
constexpr uint8_t kStatusError = 0x08;   // I/O error: the file cannot be written
constexpr uint8_t kStatusAbsent = 0x30;  // no such printer port
}  // namespace

Printer::Printer(std::filesystem::path file) : file_(std::move(file)) {}

Printer::~Printer() {
  if (out_ != nullptr) std::fclose(out_);
}

uint8_t Printer::Print(uint8_t byte) {
  if (file_.empty()) return kStatusOk;  // no printer file: the output is discarded
  // Opened on the first byte, so a run that prints nothing leaves no file behind.
  if (out_ == nullptr) out_ = std::fopen(file_.c_str(), "ab");
  if (out_ == nullptr) return kStatusError;
  if (std::fputc(byte, out_) == EOF) return kStatusError;
  if (byte == '\n') std::fflush(out_);
  return kStatusOk;
}

void Printer::Print(std::string_view text) {
  for (const char c : text) Print(static_cast<uint8_t>(c));
}

void Printer::Flush() {
  if (out_ != nullptr) std::fflush(out_);
}

void Printer::Int17(Registers& r) {
  if (r.dx != 0) {  // only LPT1 exists
    r.set_ah(kStatusAbsent);
    return;
  }
  switch (r.ah()) {
    case 0x00:
      r.set_ah(Print(r.al()));
      break;
    case 0x01:
    case 0x02:
      r.set_ah(Status());
      break;
    default:
      break;
  }
}

}  // namespace pc
