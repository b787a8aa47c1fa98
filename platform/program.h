// How a program of the suite ends. DOS function 4Ch throws ProgramExit, the jump to the reset
// address throws MachineRestart, function 31h throws ProgramResident; RunProgram catches them at
// the program's entry point and answers the exit status, so an in-process test observes it and
// the process never exits from deep inside.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

namespace pc {

class Pc;

struct ProgramExit {
  int code = 0;
};
struct ProgramResident {
  int code = 0;
  uint16_t paragraphs = 0;
};
struct MachineRestart {};

// Exit status of a process whose program restarted the machine.
constexpr int kRestartExitStatus = 3;

// A headless key wait found the script used up; what() holds the screen as text.
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ProgramOutcome {
  int exit_code = 0;
  bool restarted = false;  // the program jumped to the reset address
  bool resident = false;   // the program stayed resident (function 31h)
};

// Runs body(machine) and turns the ways a program ends into an outcome. A program that
// returns normally ends with code 0. ScriptExhausted and other exceptions pass through.
ProgramOutcome RunProgram(Pc& machine, const std::function<void(Pc&)>& body);

}  // namespace pc
