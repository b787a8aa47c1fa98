// What a program left on the PC screen, as text to leave in the terminal once the program has
// given it back: on DOS the screen stays as the program left it, so the message of an error
// end, or the screen a Ctrl-C broke into, can still be read. Rows up to the last one that is
// not blank, trailing blanks cut, code page 437 turned into UTF-8.
#pragma once
#include <cstddef>
#include <string>

#include "platform/video_memory.h"

namespace pc {

// Enough for every row of the largest screen, each character in its longest UTF-8 form.
constexpr size_t kFinalScreenBytes =
    static_cast<size_t>(VideoMemory::kMaxRows) * (VideoMemory::kCols * 3 + 1);

// Writes the text into out (at most capacity bytes; a row that does not fit whole is left
// out) and answers its length. Takes no memory and calls nothing that is not safe in a signal
// handler.
size_t RenderFinalScreen(const VideoMemory& screen, char* out, size_t capacity);

std::string FinalScreen(const VideoMemory& screen);

}  // namespace pc
