// A host-adapter driver for unit tests, on INT 11h with the registers of the driver interface.
// Its units live in memory and answer what the test scripts: any block size (520, 0), any
// device type, INQUIRY and MODE SENSE bytes per page and page control, READ CAPACITY, commands
// that fail with a chosen sense (a MODE SENSE form, the blocks of a READ/WRITE/VERIFY, REASSIGN
// BLOCKS, FORMAT UNIT), and the results of the driver's own functions (05h figures, 06h codes,
// 07h, 0Dh). Every call is recorded with its registers in and out, the channel selected when it
// came, the CDB and the bytes sent, so that a test can assert what reached the drive.
//
// A CHECK CONDITION is answered as the driver does: carry set, AX = 0002h (sense waiting); the
// next REQUEST SENSE to that unit answers the fixed-format sense, once.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "platform/pc.h"
#include "scsi/commands.h"
#include "zambios/driver_request.h"

namespace zamtest {

// Sense key, additional sense code and its qualifier.
struct Sense {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  bool operator==(const Sense&) const = default;
};

namespace sense {
constexpr Sense kUnrecoveredRead{0x03, 0x11, 0x00};
constexpr Sense kWriteFault{0x03, 0x03, 0x00};
constexpr Sense kMediumFormatCorrupted{0x03, 0x31, 0x00};
constexpr Sense kNoSpare{0x03, 0x32, 0x00};
constexpr Sense kHardwareError{0x04, 0x44, 0x00};
constexpr Sense kInvalidOpcode{0x05, 0x20, 0x00};
constexpr Sense kBlockOutOfRange{0x05, 0x21, 0x00};
constexpr Sense kInvalidField{0x05, 0x24, 0x00};
constexpr Sense kSavingNotSupported{0x05, 0x39, 0x00};
constexpr Sense kNoMedium{0x02, 0x3A, 0x00};
constexpr Sense kMediumChanged{0x06, 0x28, 0x00};
constexpr Sense kWriteProtected{0x07, 0x27, 0x00};
}  // namespace sense

// AnswerModeSense of every page that has no answer of its own.
constexpr uint8_t kEveryPage = 0xFF;

// The 18 bytes of fixed-format sense data; the information field holds `information` when set.
std::vector<uint8_t> SenseBytes(const Sense& s, std::optional<uint32_t> information = {});

// A command that answers CHECK CONDITION with `sense` instead of doing its work. Unset
// narrowings match every command with that operation code.
struct CommandFailure {
  uint8_t opcode = 0;
  std::optional<uint8_t> page;               // MODE SENSE / MODE SELECT of this page code
  std::optional<scsi::PageControl> control;  // MODE SENSE in this form
  std::optional<uint32_t> block;             // READ/WRITE/VERIFY whose blocks hold it
  Sense sense;
  int times = -1;  // failures left before the command works again; -1: it always fails
};

// A driver function that fails: carry set, AL = code, CL = cl (QTAPE reads the count done).
struct FunctionError {
  uint8_t code = 0;
  uint8_t cl = 0;
};

struct DriverUnit {
  uint16_t block_size = 512;
  uint8_t device_type = zambios::devtype::kDisk;  // BL of 05h: 00h, 01h tape, 05h, 80h
  std::vector<uint8_t> image;                     // the medium, blocks × block_size bytes

  // Function 05h: AX = block_size, BL = device_type, CH:DX = last_block when set, else the
  // image's last block.
  std::optional<uint32_t> last_block;
  // INQUIRY answer; empty: 36 bytes with the peripheral type of device_type (and the removable
  // bit for 05h and 80h), vendor "ZAMTEST ", product "RECORDED UNIT   ".
  std::vector<uint8_t> inquiry;
  // READ CAPACITY(10): last block and block length, when they should differ from the image.
  std::optional<uint32_t> capacity_last_block;
  std::optional<uint32_t> capacity_block_length;
  // What REQUEST SENSE answers when no failure left sense waiting.
  std::vector<uint8_t> sense = SenseBytes({});

  std::vector<CommandFailure> failures;
  std::map<uint8_t, FunctionError> errors;  // by driver function (02h, 03h, 05h, 07h, 0Dh...)
  std::map<uint8_t, FunctionError> control_errors;  // function 06h by its code in BL

  // What the commands did: blocks taken by REASSIGN BLOCKS (in the order of the lists; a
  // reassigned block reads and writes without its failures afterwards), and the FORMAT UNIT
  // commands that succeeded. MODE SELECT and FORMAT UNIT change no answer.
  std::vector<uint32_t> reassigned;
  int formats = 0;

  // MODE SENSE of `page` (or kEveryPage) answers `data` (header, block descriptor, page: the
  // whole mode data, cut to the allocation length and the buffer); without `control`, in every
  // form not given its own answer. A page without any answer is refused with 05/24/00.
  void AnswerModeSense(uint8_t page, std::vector<uint8_t> data,
                       std::optional<scsi::PageControl> control = std::nullopt);
  void Fail(const CommandFailure& failure) { failures.push_back(failure); }
  // READ(6/10), WRITE(6/10) and VERIFY(10) of any range that holds `block` fail with `s`
  // (unrecovered read error unless given); the blocks before it are transferred.
  void FailBlock(uint32_t block, Sense s = sense::kUnrecoveredRead, int times = -1);

  uint32_t blocks() const {
    return block_size ? static_cast<uint32_t>(image.size() / block_size) : 0;
  }
  uint8_t* block(uint32_t n) { return image.data() + static_cast<size_t>(n) * block_size; }
  // The image's last block; 0 for an empty one.
  uint32_t LastBlock() const { return blocks() > 0 ? blocks() - 1 : 0; }

 private:
  friend class RecordingDriver;
  std::map<std::pair<uint8_t, int>, std::vector<uint8_t>> mode_answers_;  // (page, control or -1)
  std::optional<std::vector<uint8_t>> pending_sense_;
};

// One call as it reached the driver.
struct DriverCall {
  pc::Registers in;
  pc::Registers out;
  uint8_t channel = 0;            // selected when the call came
  std::vector<uint8_t> cdb;       // pass-through: DL bytes at DS:DI
  std::vector<uint8_t> data_out;  // pass-through with AL bit 7: CX bytes at ES:BX

  uint8_t function() const { return in.ah(); }
  uint8_t opcode() const { return cdb.empty() ? 0 : cdb[0]; }
  // The unit address the call names: channel × 64 + target × 8 + LUN.
  uint8_t address() const;
};

class RecordingDriver {
 public:
  void Install(pc::Pc& machine) { Install(machine.interrupts()); }
  void Install(pc::InterruptTable& vectors);

  // The unit at an address (channel × 64 + target × 8 + LUN): blocks × block_size zero bytes.
  DriverUnit& AddUnit(uint8_t address, uint32_t blocks, uint16_t block_size = 512);
  DriverUnit& unit(uint8_t address) { return units_.at(address); }
  // A unit that answers every address with no unit of its own (for tests of the call layer).
  DriverUnit& AnyUnit();

  bool present = true;  // function 01h sets DI = 6A6Ah, CL = adapters, AH = 34h
  uint8_t adapters = 1;
  uint8_t channel = 0;  // selected with FEh
  // Register-level scripting ahead of the units: every call but a channel selection answers
  // `reply` (AX, BX, CX, DX, DI and carry) while it is set; the next such call fails with carry
  // and `fail_next_ax`.
  std::optional<pc::Registers> reply;
  std::optional<uint16_t> fail_next_ax;

  std::vector<DriverCall> calls;
  std::vector<DriverCall> CallsOf(uint8_t function) const;
  std::vector<DriverCall> PassThroughs() const { return CallsOf(zambios::fn::kPassThrough); }
  // The pass-throughs of one operation code.
  std::vector<DriverCall> Commands(uint8_t opcode) const;
  // The CDBs of every pass-through as hexadecimal text ("12 00 00 00 24 00"), for comparisons
  // whose failure reads well.
  std::vector<std::string> CdbTexts() const;

 private:
  void Handle(pc::Registers& r);
  void Answer(pc::Registers& r, const DriverCall& call);
  DriverUnit* Find(uint8_t address);
  void PassThrough(pc::Registers& r, const DriverCall& call);
  void BlockCall(pc::Registers& r, DriverUnit& u, bool write);
  void Control(pc::Registers& r, DriverUnit& u);

  std::map<uint8_t, DriverUnit> units_;
  std::optional<DriverUnit> any_unit_;
};

// Hexadecimal bytes separated by blanks: "1A 00 03".
std::string HexBytes(const std::vector<uint8_t>& bytes);

}  // namespace zamtest
