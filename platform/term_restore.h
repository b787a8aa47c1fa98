// Gives the terminal back on every way out of the process: SIGINT (Ctrl-C), SIGTERM, SIGHUP,
// SIGQUIT, SIGABRT, a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL), SIGXFSZ where it is not ignored,
// std::exit and an uncaught exception (std::terminate); the signal then ends the process with
// its usual status. SIGTSTP from outside gives the terminal back too, and stops the process;
// when it continues (SIGCONT) the front end takes the terminal again and redraws. A signal
// handler can reach no object, so what it needs (the terminal's descriptor, its saved settings
// and the bytes that undo the screen modes) is kept here: the process's one taken-over
// terminal. Disarm forgets it again and puts the previous handlers back.
#pragma once
#include <termios.h>

#include <string>

namespace pc {

class VideoMemory;

// Remembers the terminal and installs the handlers. The reset bytes leave mouse reporting,
// the alternate screen and any cursor style; they are written to output_fd before the saved
// settings go back to input_fd. Signals that were ignored when this is called stay ignored
// (for example under nohup).
void ArmTerminalRestore(int input_fd, int output_fd, const termios& saved,
                        const std::string& reset_bytes);

// Replaces the reset bytes of the armed terminal (once the terminal's own sequences are known).
void SetTerminalResetBytes(const std::string& reset_bytes);

// Writes the reset bytes and restores the saved settings once; later calls do nothing until
// the next Arm. Only async-signal-safe calls (write, tcsetattr).
void RestoreTerminalNow();

// The screen whose text Ctrl-C (SIGINT) leaves in the terminal once it is given back, as a
// program's normal end leaves its last screen; null: none. The handler reads the screen as it
// stands at that moment.
void KeepScreenOnInterrupt(const VideoMemory* screen);

// Puts the previous signal and terminate handlers back; the terminal is not touched.
void DisarmTerminalRestore();

// The handler for window size changes sets this flag; the front end takes it (and clears it)
// when it next draws. Installed by Arm, so curses does not install its own.
bool TakeTerminalResized();
// Whether a resize came that no one took yet (the flag stays set).
bool TerminalResizePending();

// Set when the process continues after a stop (SIGCONT); the front end takes it when it next
// draws, takes the terminal again and redraws everything.
bool TakeTerminalContinued();

}  // namespace pc
