// DWELLSET.EXE: the bus timing utility on the emulated PC.
#include "dwellset/dwellset.h"
#include "zambios/boot.h"

int main(int argc, char** argv) {
  return zambios::RunMain(argc, argv, "DWELLSET.EXE",
                          [](pc::Pc& machine) { dwellset::Run(machine); });
}
