// The printer LPT1 (INT 17h): bytes are appended to the file the machine configuration names
// and discarded when it names none.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/registers.h"

namespace pc {

class Printer {
 public:
  explicit Printer(std::filesystem::path file);  // empty: no printer output kept
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // INT 17h AH=0: print one byte; answers the status byte (90h: selected, not busy).
  uint8_t Print(uint8_t byte);
  void Print(std::string_view text);
  uint8_t Status() const { return 0x90; }  // AH=02h
  void Int17(Registers& r);
  void Flush();

 private:
  std::filesystem::path file_;
  std::FILE* out_ = nullptr;
};

}  // namespace pc
