// The library object: its start state, the window table and the state stack on the heap.
#include <new>
#include <string>

#include "gui/gui.h"
#include "gui/options/start_options.h"
#include "gui/windows/heap_blocks.h"

namespace gui {

Gui::Gui(pc::Pc& machine) : pc(machine) {
  // Identity colours and the initial border sets, so that the pieces work before InitGui too.
  for (size_t a = 0; a < attr_map.size(); ++a) attr_map[a] = static_cast<uint8_t>(a);
  InitialBorderSets(*this);
  state.screen_cols = pc.video_memory().cols();
  state.screen_rows = pc.video_memory().rows();
  state.mid_col = state.screen_cols / 2;
  state.mid_row = state.screen_rows / 2;
  state.area = OutputArea{1, 1, state.screen_cols, state.screen_rows};
  // This comes last because InitWindowTable allocates from the heap, and a failed allocation
  // prints its message through the output area, whose size comes from the fields set above.
  InitWindowTable(*this);
}

Gui::~Gui() { ReleaseWindowTable(*this); }

// Callers use the result without a null check, so they depend on Exit ending the program when the
// block cannot be had.
void* HeapAllocOrDie(Gui& g, size_t bytes) {
  void* p = g.pc.heap().Alloc(bytes);
  if (p == nullptr) {
    SetOutputToScreen(g);
    SetColors(g, kWhite, kBlack);
    WriteLine(g);
    WriteLine(g, "Runtime error 203: heap overflow (" + std::to_string(bytes) + " bytes wanted, " +
                     std::to_string(g.pc.heap().MaxAvail()) + " free in one block).");
    g.pc.dos().Exit(203);
  }
  return p;
}

WinRecord* NewWinRecord(Gui& g) {
  static_assert(sizeof(WinRecord) <= kWinRecordBytes, "a window record fits its heap block");
  void* block = HeapAllocOrDie(g, kWinRecordBytes);
  // The record is built inside the emulated heap block, so it has to go through DeleteWinRecord; a
  // plain delete would hand the block to the wrong allocator.
  return new (block) WinRecord{};
}

void DeleteWinRecord(Gui& g, WinRecord* record) {
  if (record == nullptr) return;
  // The saved cells are freed first, while the record holding their pointer still exists. KillWin
  // has already set that pointer to null through FreeRegion, so nothing is freed twice there.
  if (record->saved != nullptr) g.pc.heap().Free(record->saved);
  record->~WinRecord();
  g.pc.heap().Free(record);
}

void ReleaseWindowTable(Gui& g) {
  WinTable& t = g.windows;
  for (WinRecord*& slot : t.slots) {
    // All free slots point to the one shared record, so it is skipped here and released once after
    // the loop.
    if (slot != nullptr && slot != t.free_record) DeleteWinRecord(g, slot);
    slot = nullptr;
  }
  DeleteWinRecord(g, t.free_record);
  t.free_record = nullptr;
  t.high_water = 0;
  for (StateBlock& b : g.state_stack) g.pc.heap().Free(b.heap_block);
  g.state_stack.clear();
}

void InitWindowTable(Gui& g) {
  ReleaseWindowTable(g);
  WinTable& t = g.windows;
  t.free_record = NewWinRecord(g);
  t.free_record->name = kFreeSlotName;
  t.slots.fill(t.free_record);
  t.high_water = 0;
  g.state.current_slot = -1;
  g.state.current_name.clear();
  // This bottom block keeps the stack at one entry, the size at which PopWinState refuses to pop.
  g.state_stack.push_back(StateBlock{GuiState{}, HeapAllocOrDie(g, kStateBlockBytes)});
}

void ListWindowNames(Gui& g, bool used_only, bool one_per_line) {
  for (int slot = 1; slot <= kWinSlots; ++slot) {
    if (used_only && g.windows.is_free(slot)) continue;
    const std::string& name = g.windows.at(slot).name.str();
    if (one_per_line) {
      WriteLine(g, name);
    } else {
      WriteText(g, name + "--");
    }
  }
}

}  // namespace gui
