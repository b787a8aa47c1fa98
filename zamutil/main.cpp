// ZAMUTIL.EXE: the block utility on the emulated PC.
#include "boot/boot.h"
#include "zamutil/zamutil.h"

int main(int argc, char** argv) {
  return boot::RunMain(argc, argv, "ZAMUTIL.EXE",
                          [](pc::Pc& machine) { zamutil::Run(machine); });
}
