// DWELLSET.EXE: the bus timing utility on the emulated PC.
#include "dwellset/dwellset.h"
#include "boot/boot.h"

int main(int argc, char** argv) {
  return boot::RunMain(argc, argv, "DWELLSET.EXE",
                          [](pc::Pc& machine) { dwellset::Run(machine); });
}
