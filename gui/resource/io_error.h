// File errors that end the program with the run time's input/output error: a clear message
// on the screen and the run time's error number as the exit code (the DOS error code when
// the file cannot be opened or created, 100 for a read error, 101 for a write error).
#pragma once
#include <cstdint>
#include <string_view>

namespace gui {

class Gui;

enum class FileOp { kOpen, kCreate, kRead, kWrite };

// what names the file's role ("Keys file", "Help file"), name the file.
[[noreturn]] void FileIoError(Gui& g, std::string_view what, std::string_view name, FileOp op,
                              uint16_t dos_error);

}  // namespace gui
