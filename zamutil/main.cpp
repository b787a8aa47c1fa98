// ZAMUTIL.EXE: the block utility on the emulated PC.
#include "boot/boot.h"
#include "zamutil/zamutil.h"

namespace {

constexpr std::string_view kUsage = R"(zamutil
The block utility: a unit's partition table, a block viewer and editor, block files, drive
and partition copy, and a device's identification and geometry. It takes no switches; block
files are read from and written to the current folder. The machine is the file $ZAM_CONFIG,
else ./zam.ini, else the demo machine in $ZAM_HOME (~/.local/share/zam). See zamutil(1).
)";

}  // namespace

int main(int argc, char** argv) {
  const boot::ProgramSpec program{"ZAMUTIL.EXE", {kUsage}, {}};
  // The lambda hands the booted machine to zamutil::Run. A normal quit does not come back through
  // a return of Run: the menu loops until EndProgram exits through DOS with code 0, or 1 on an
  // error.
  return boot::RunMain(argc, argv, program, [](pc::Pc& machine) { zamutil::Run(machine); });
}
