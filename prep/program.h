// The pieces of the program's run that its tests drive one by one.
#pragma once
#include <string>

#include "platform/dos.h"
#include "prep/command_line.h"
#include "prep/session.h"

namespace prep {

// The library started with the command's options, the resource file loaded, the title shown,
// the units found and the drive list built, the dialog colours set.
void StartUp(Session& s, const CommandLine& command);

// After the Drives menu: the restart dialog and the jump to the reset address when a drive was
// formatted (or a write-and-compare scan rewrote a partitioned drive), else the library closed
// and a normal end.
void EndProgram(Session& s);

// The device kind file: a user's own in the current directory first, else the one beside the
// program. Empty when neither is there.
std::string FindMoFile(pc::Dos& dos);

}  // namespace prep
