// The resident tape module: its state, and the handler of interrupt 60h + d that turns each
// request block into driver calls (INT 11h) for the selected tape unit, answers the status word
// and byte count in the block, and traces the request on the printer when the print flag is on.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/interrupts.h"
#include "platform/registers.h"
#include "qtape/module_image.h"
#include "qtape/tape_request.h"

namespace qtape {

struct TapeUnit {
  uint8_t address = 0;       // UnitAddress: channel bits 7-6, target bits 5-3, LUN bits 2-0
  uint16_t block_size = 0;   // bytes
  uint16_t block_shift = 0;  // block_size == 1 << block_shift
};

class TapeModule {
 public:
  static constexpr int kMaxUnits = 7;
  static constexpr uint8_t kFirstVector = 0x60;
  static constexpr uint16_t kResidentParagraphs = 127;

  // vectors: the PC's interrupt table (INT 11h reaches the driver; 60h + digit is hooked).
  // printer_bios: INT 17h of the PC, through which the trace line is printed.
  TapeModule(pc::InterruptTable& vectors, pc::InterruptHandler printer_bios, uint8_t digit,
             ModuleImage image = {});
  TapeModule(const TapeModule&) = delete;
  TapeModule& operator=(const TapeModule&) = delete;

  // Hooks interrupt 60h + digit, keeping the previous vector; psp is the module's memory block.
  void Install(uint16_t psp_segment);
  // Puts the previous vector back (function 10 does it; SIGTERM of the service too).
  void Uninstall();

  // The handler: ES:BX points at a TapeCall. Registers come back unchanged.
  void Interrupt(pc::Registers& regs);

  // The trace line of an answered block (function, byte count, buffer, status, CR LF).
  static std::string TraceLine(const RequestBlock& block);

  uint8_t vector() const { return vector_; }
  bool installed() const { return installed_; }
  bool unloaded() const { return unloaded_; }  // function 10 was answered
  uint16_t psp_segment() const { return psp_segment_; }
  ModuleImage& image() { return image_; }
  uint16_t tape_status() const { return tape_status_; }
  uint16_t last_status() const { return last_status_; }
  int unit_count() const { return unit_count_; }
  const TapeUnit& unit(int index) const { return units_[index]; }
  bool unit_selected() const { return selected_; }
  const TapeUnit& selected_unit() const { return current_; }

 private:
  // Each answers the status word without bit 15.
  uint16_t Control(uint8_t code);
  uint16_t Rewind();
  uint16_t Transfer(TapeCall& call, uint8_t driver_function);
  uint16_t WriteMark();
  uint16_t Erase();
  uint16_t Retension();
  uint16_t Initialise();
  uint16_t SelectUnit(uint8_t number);
  uint16_t Unload();
  void Unselect();

  // One driver call for the selected unit: AH = function, SI = signature, AL = unit.
  pc::Registers DriverCall(uint8_t function, uint8_t unit, uint16_t bx = 0, uint16_t cx = 0);
  void Finish(TapeCall& call, uint16_t status, bool sets_byte_count);
  void PrintTrace(const RequestBlock& block);

  pc::InterruptTable& vectors_;
  pc::InterruptHandler printer_bios_;
  pc::InterruptHandler previous_vector_;
  ModuleImage image_;
  uint8_t vector_ = kFirstVector;
  bool installed_ = false;
  bool unloaded_ = false;
  uint16_t psp_segment_ = 0;

  uint16_t blocks_done_ = 0;
  uint16_t blocks_requested_ = 0;
  uint16_t last_status_ = 0;
  uint16_t tape_status_ = 0;
  std::array<TapeUnit, kMaxUnits> units_{};
  int unit_count_ = 0;
  // Until function 9 or 18 selects a tape unit of the list, no request reaches a device.
  bool selected_ = false;
  TapeUnit current_{};
};

}  // namespace qtape
