/*
 * Runs a program body and turns the exception that ends it into an outcome, flushing the printer
 * before the outcome is returned to the caller.
 */
#include "platform/program.h"

#include "platform/pc.h"

namespace pc {

ProgramOutcome RunProgram(Pc& machine, const std::function<void(Pc&)>& body) {
  ProgramOutcome outcome;
  try {
    body(machine);
  } catch (const ProgramExit& e) {
    outcome.exit_code = e.code;
  } catch (const ProgramResident& e) {
    outcome.exit_code = e.code;
    outcome.resident = true;
  } catch (const MachineRestart&) {
    outcome.exit_code = kRestartExitStatus;
    outcome.restarted = true;
  }
  machine.printer().Flush();
  return outcome;
}

}  // namespace pc
