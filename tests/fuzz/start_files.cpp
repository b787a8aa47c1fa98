// The files the window library reads when it starts: the colour map beside the program, the screen
// image of "/S:" and the keys file of "/K:", whose keys then drive a menu. The input is a byte (bit
// 0: the earlier release, which has no "/S:"; bit 1: a playback delay of 0), then the three files,
// each as a two-byte length (0: no such file) and the bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/menus/menus.h"
#include "tests/fuzz/gui_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t choice = in.Byte();
  fuzz::GuiSetup setup;
  setup.release = (choice & 1) ? gui::Release::kEarlier : gui::Release::kCurrent;
  setup.command_tail = (choice & 2) ? " /S:FUZZ.SCR /K:FUZZ.KYS /D:0" : " /S:FUZZ.SCR /K";
  for (const char* name : {"FUZZ.C_M", "FUZZ.SCR", "FUZZ.KYS"}) {
    const uint16_t length = in.Word();
    if (length != 0) setup.files.emplace_back(name, std::string(in.Take(length)));
  }
  fuzz::GuiMachine m(setup);
  if (!m.started()) return 0;
  const std::vector<std::string> items = {"First", "Second", "Third"};
  m.Run([&] {
    gui::PopMenu(m.gui(), items, 3, 1, 3, "FST", 10, 5, gui::kBlack, gui::kCyan, "[1]Menu");
  });
  return 0;
}
