// ZAMPREP.EXE: the drive preparation program on the emulated PC.
#include "boot/boot.h"
#include "prep/prep.h"

int main(int argc, char** argv) {
  return boot::RunMain(argc, argv, "ZAMPREP.EXE", [](pc::Pc& machine) { prep::Run(machine); });
}
