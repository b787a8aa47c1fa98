// ZAMPREP.EXE: the drive preparation program on the emulated PC.
#include "prep/prep.h"
#include "zambios/boot.h"

int main(int argc, char** argv) {
  return zambios::RunMain(argc, argv, "ZAMPREP.EXE", [](pc::Pc& machine) { prep::Run(machine); });
}
