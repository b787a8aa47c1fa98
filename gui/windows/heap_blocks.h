// Window records and state blocks on the emulated heap.
#pragma once
#include <cstddef>

namespace gui {

class Gui;
struct WinRecord;

// Allocates from the emulated heap; a heap that cannot hold the block ends the program with
// the run time's heap error (exit code 203).
void* HeapAllocOrDie(Gui& g, size_t bytes);
// A window record (501 bytes of heap) and its release.
WinRecord* NewWinRecord(Gui& g);
void DeleteWinRecord(Gui& g, WinRecord* record);
// Gives back every window, the free record and the state stack; then sets up an empty table
// (all slots free, high-water mark 0) and the first state-stack block.
void InitWindowTable(Gui& g);
void ReleaseWindowTable(Gui& g);
// Writes the names of slots first..last, as WFatal's listings do.
void ListWindowNames(Gui& g, bool used_only, bool one_per_line);

}  // namespace gui
