/*
 * Ends the program on a file error, after writing one message that names the file, the failed
 * operation and both error codes.
 */
#include "gui/resource/io_error.h"

#include <string>

#include "gui/gui.h"

namespace gui {

namespace {

const char* Doing(FileOp op) {
  switch (op) {
    case FileOp::kOpen:
      return "cannot be opened";
    case FileOp::kCreate:
      return "cannot be created";
    case FileOp::kRead:
      return "cannot be read";
    case FileOp::kWrite:
      return "cannot be written";
  }
  return "failed";
}

// Read and write errors get a fixed code whatever DOS reported; open and create pass the DOS code
// on, with 2 in place of 0. Error 5 thus exits with 5 after a failed open but with 100 after a
// failed read.
uint8_t RunTimeCode(FileOp op, uint16_t dos_error) {
  switch (op) {
    case FileOp::kRead:
      return 100;
    case FileOp::kWrite:
      return 101;
    default:
      return static_cast<uint8_t>(dos_error != 0 ? dos_error : 2);
  }
}

}  // namespace

void FileIoError(Gui& g, std::string_view what, std::string_view name, FileOp op,
                 uint16_t dos_error) {
  const uint8_t code = RunTimeCode(op, dos_error);
  std::string message = "Runtime error " + std::to_string(code) + ": " + std::string(what) + " \"" +
                        std::string(name) + "\" " + Doing(op) + " (DOS error " +
                        std::to_string(dos_error) + ").";
  SetOutputToScreen(g);
  SetColors(g, kWhite, kBlack);
  WriteLine(g);
  WriteLine(g, message);
  g.pc.dos().Exit(code);
}

}  // namespace gui
