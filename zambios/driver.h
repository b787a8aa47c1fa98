// The emulated host-adapter driver: a resident on INT 11h that serves the driver calls
// (SI = 6A6Ah, function in AH) over the units of the machine configuration. Calls without the
// signature go on to the previous INT 11h vector (the BIOS equipment-list service).
//
// Every call answers with the carry flag: clear = done; set = failed, AX = the error code
// (AH 0). Error codes: 01h write protect, 02h not ready / no medium (and, from FFh, sense data
// waiting), 03h invalid command or field, 04h medium changed, 05h filemark, 07h end of medium,
// 08h blank check, 09h no cartridge, 0Ch general failure (medium error, a refusal, an overrun),
// 87h end of medium with the data written, FFh no unit at the address.
//
// Functions:
//   01h presence: DI = 6A6Ah, CL = host adapters, AX = 3400h.
//   02h/03h read/write blocks, AL = unit, ES:BX = buffer.
//       Disk-like units: CL = count 1..128, CH:DX = first block. One READ(10)/WRITE(10).
//         On failure CL = the blocks done before the failing one.
//       Tape: CX = count of fixed blocks, CH:DX ignored. One READ(6)/WRITE(6).
//         On failure CL = blocks not done for 05h (filemark) and 08h (blank check), blocks
//         done for 07h (end of medium); 87h (early warning) means all were written.
//       On success CL = 0.
//   05h unit information, AL = unit, BL = selector. Every selector answers AX = block size,
//       BL = device type (00h disk, 80h removable or magneto-optical, 01h tape, and the
//       INQUIRY type of others: 05h a CD-ROM drive) and CH:DX = the last block (capped at
//       FFFFFFh; a medium without blocks answers 0, as one of one block, and AX 0). Selector 1 asks
//       for the unit: it succeeds without a medium (AX and CH:DX then 0). Selectors 0 and 2 ask for
//       the medium: without one they fail with 02h (09h for a tape). The figures come from the
//       block descriptor of MODE SENSE, or the true last block when a drive sends none or refuses
//       MODE SENSE (a configured read_capacity is for programs only). Other selectors fail with
//       03h. A medium change noticed here does not fail the call: the next 02h/03h answers 04h (or
//       the next pass-through its unit attention), once; on a tape, a rewind, erase or retension
//       that succeeds takes that report.
//   06h unit control, AL = unit, BL = code. Disk-like units: 0 load (START STOP UNIT with
//       LoEj: the image is opened again, and a pending medium-change report is consumed);
//       6 eject (fails with 0Ch while locked or when the drive refuses EJECT); 9 ready check
//       (TEST UNIT READY); 12 stop (succeeds, also without a medium, unless the drive refuses
//       STOP: 0Ch); other codes 03h.
//       Tape: any code is a ready check (fails with 09h without a cartridge).
//   07h MORV format, AL = unit, CL = interleave: the drive re-initialises its medium as by
//       FORMAT UNIT without a defect list (fails with 0Ch when the drive refuses MORV).
//   0Dh medium lock, AL = unit, CL = 1 lock (02h without a medium), 0 unlock (always succeeds
//       unless the drive refuses UNLOCK: 0Ch).
//   Tape functions, AL = unit (03h on a disk-like unit):
//       09h rewind; 0Ah erase (the whole tape; ends at the beginning); 0Bh write CL
//       filemarks; 0Eh retension (ends at the beginning); 10h block size = BX bytes.
//   FEh select channel AL (CL = 1): the channel the pass-through reaches. A channel beyond
//       the adapter count is kept, and pass-throughs to it fail with FFh.
//   FFh SCSI pass-through: AL = target << 3 + LUN (+ 80h when data goes to the device),
//       DS:DI = CDB, DL = CDB length (6, 10 or 12), ES:BX = buffer, CX = its size. The CDB
//       defines the data phase; it moves at most CX bytes, and a longer phase fails with 0Ch
//       and moves nothing. A CHECK CONDITION fails with 02h and keeps the sense data for
//       the unit: the next REQUEST SENSE to it returns it and clears it (any other command
//       clears it too).
//
// Units are opened on their first call; the first call also runs the driver's bus scan of
// the unit (INQUIRY and TEST UNIT READY), which consumes the power-on unit attention. A
// configured unit whose INQUIRY fails (a real target out of reach) fails the call with the
// error of that answer (02h for a transport failure, its sense kept for REQUEST SENSE), and
// the scan runs again on the next call. Images are flushed (fsync) and released when the
// machine shuts down.
//
// With [driver] present = no, function 01h goes on to the previous vector (DI stays 0) and
// every other call fails with FFh.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/interrupts.h"
#include "platform/pc.h"
#include "zambios/command_log.h"
#include "zambios/driver_file.h"
#include "zambios/driver_request.h"
#include "zambios/scsi_unit.h"
#include "zambios/unit_config.h"

namespace zambios {

class HostAdapterDriver : public pc::Resident {
 public:
  // Builds the units of the configuration; opens the log. Nothing is installed yet.
  explicit HostAdapterDriver(const DriverConfig& config);
  ~HostAdapterDriver() override;

  // Hooks INT 11h of the machine (keeping the previous vector) and hands the driver to the
  // machine, which shuts it down at its end. Answers the driver for tests to inspect.
  static HostAdapterDriver& Install(pc::Pc& machine, const DriverConfig& config);

  void Call(DriverRequest& r);
  void Shutdown() override;

  // Puts a unit at an address (channel x 64 + target x 8), replacing what was there.
  void AttachUnit(uint8_t address, std::unique_ptr<ScsiUnit> unit);
  const BusTimes& bus_times() const { return bus_times_; }
  void set_bus_times(const BusTimes& t) { bus_times_ = t; }
  uint8_t selected_channel() const { return channel_; }

 private:
  struct Slot {
    std::unique_ptr<ScsiUnit> unit;
    bool scanned = false;
    uint8_t device_type = 0;  // as function 05h answers it
    bool tape = false;
    std::optional<SenseData> pending_sense;
    // A unit attention the driver took on the way (unit information, unlock, stop, the tape
    // ready check): the next transfer or pass-through still reports it, once.
    std::optional<SenseData> held_attention;
  };
  struct Figures {
    uint16_t block_size = 0;
    uint32_t last_block = 0;
  };
  // What one call did, for its log line.
  struct Trace {
    std::string cdb = "-";
    size_t length = 0;
    std::string sense;
  };

  Slot* Find(uint8_t address);
  // Runs the bus scan on first use; fails r (FFh for an empty address) when there is no unit
  // to use.
  Slot* Prepare(uint8_t address, DriverRequest& r);
  Slot* Prepare(Slot* slot, DriverRequest& r);  // the same for a slot found (null: none)
  ScsiResult Run(Slot& slot, std::span<const uint8_t> cdb, uint8_t* data, size_t capacity,
                 DataDirection direction, Origin origin = Origin::kDriverFunction,
                 bool continues_call = false);
  // A command without data.
  ScsiResult Run(Slot& slot, std::span<const uint8_t> cdb) {
    return Run(slot, cdb, nullptr, 0, DataDirection::kNone);
  }
  [[nodiscard]] static uint8_t ErrorCode(const ScsiResult& r, bool tape);
  [[nodiscard]] std::optional<Figures> ReadFigures(Slot& slot, ScsiResult* failure);
  // Runs a command again after a unit attention, keeping the attention for later.
  ScsiResult RunPastAttention(Slot& slot, std::span<const uint8_t> cdb);

  void Dispatch(DriverRequest& r, uint8_t function);
  void BlockTransfer(DriverRequest& r, bool write);
  void UnitInfo(DriverRequest& r);
  void Control(DriverRequest& r);
  void Format(DriverRequest& r);
  void Lock(DriverRequest& r);
  void TapeFunction(DriverRequest& r, uint8_t function);
  void PassThrough(DriverRequest& r);
  void Fail(DriverRequest& r, uint8_t code);
  void Succeed(DriverRequest& r);
  void Finish(DriverRequest& r, const ScsiResult& result, bool tape);

  bool present_ = true;
  uint8_t adapters_ = 1;
  uint8_t channel_ = 0;
  std::map<uint8_t, Slot> slots_;
  BusTimes bus_times_;
  CommandLog log_;
  Trace trace_;
  pc::InterruptTable* interrupts_ = nullptr;
  pc::InterruptHandler previous_;
  bool shut_down_ = false;
};

}  // namespace zambios
