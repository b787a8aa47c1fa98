// The reassignment list as scans fill it and as it leaves for the drive: bad blocks entered
// (past the 2046 it stores too), a second run's cut below its starting block, the list cleared,
// its flags byte set, REASSIGN BLOCKS (which the drive may refuse) and FORMAT UNIT with or without
// the list, on a drive of any device kind. The input is a choice byte, then operations of one
// byte and their arguments. A model of the stored entries must match the list after every
// operation, and each command must carry exactly the header and the entries of the model.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "prep/format.h"
#include "prep/remap_ops.h"
#include "scsi/bytes.h"
#include "scsi/commands.h"
#include "tests/fuzz/prep_machine.h"
#include "zambios/driver_request.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "remap_list: %s\n", what);
  std::abort();
}

uint32_t Block(fuzz::Bytes& in) {
  const uint32_t low = in.Word();
  const uint32_t high = in.Word();
  return low | (high << 16);
}

// The list's entries as a scan leaves them: the stored slots and how many of them count, and
// the caller's count of blocks entered and not yet reassigned.
struct Model {
  std::array<uint32_t, prep::kRemapEntries> slots{};
  int count = 0;
  int32_t remap_count = 0;
};

void CheckList(const prep::RemapList& list, const Model& model) {
  Check(list.count() == model.count, "the list's length is not the model's");
  Check(list.list_bytes() <= prep::kRemapAreaBytes, "the list is longer than its area");
  for (int k = 1; k <= model.count; ++k) {
    Check(list.entry(k) == model.slots[static_cast<size_t>(k - 1)], "an entry is not the model's");
  }
  // An empty list answers its header: 0 once cleared (the flags byte is set only by a format).
  const uint32_t header = uint32_t{list.flags()} << 16;
  Check(prep::LastListedBlock(list) ==
            (model.count == 0 ? header : model.slots[static_cast<size_t>(model.count - 1)]),
        "the last listed block is not the model's last entry");
}

// The parameter list as the model says it is sent: 0, the flags, the length, the entries.
std::vector<uint8_t> Expected(const prep::RemapList& list, const Model& model) {
  std::vector<uint8_t> bytes = {0, list.flags(), 0, 0};
  scsi::PutBe16(&bytes[2], static_cast<uint16_t>(4 * model.count));
  for (int k = 0; k < model.count; ++k) {
    const uint32_t block = model.slots[static_cast<size_t>(k)];
    bytes.insert(bytes.end(), {static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
                               static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)});
  }
  return bytes;
}

// The last pass-through of an operation code since `from`, or none.
const zamtest::DriverCall* LastCommand(const zamtest::RecordingDriver& driver, size_t from,
                                       uint8_t opcode) {
  for (size_t i = driver.calls.size(); i > from; --i) {
    const zamtest::DriverCall& call = driver.calls[i - 1];
    if (call.function() == zambios::fn::kPassThrough && call.opcode() == opcode) return &call;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t choice = in.Byte();
  const auto kind = static_cast<drive::MoKind>((choice & 0x07) % 5);
  fuzz::PrepMachine m([](zamtest::DriverUnit&) {}, 64, 512);
  if (!m.started()) return 0;
  prep::Session& s = m.session();
  s.mo_kind = kind;
  s.debug_level = (choice & 0x08) != 0 ? 1 : 0;  // FORMAT UNIT's dump of the list's first bytes
  prep::RemapList& list = s.remap;
  Model model;

  for (int op = 0; op < 256 && !in.empty(); ++op) {
    const uint8_t what = in.Byte();
    switch (what % 7) {
      case 0:
      case 1: {  // a bad block found; a run of them fills the list faster
        const uint32_t first = Block(in);
        const int run = what % 7 == 1 ? 1 + in.Byte() * 8 : 1;
        for (int i = 0; i < run; ++i) {
          const uint32_t block = first + static_cast<uint32_t>(i);
          const bool stored = prep::AddRemapEntry(list, model.remap_count, block, kind);
          Check(stored == (model.remap_count <= prep::kRemapEntries),
                "an entry stored past the list's end, or refused inside it");
          if (stored) {
            model.slots[static_cast<size_t>(model.remap_count - 1)] =
                prep::StoredBlock(block, kind);
            model.count = model.remap_count;
          }
        }
        break;
      }
      case 2: {  // a second run starts at a block: the entries below it stay, in their order
        const int64_t below = Block(in);
        int kept = 0;
        for (int k = 0; k < model.count; ++k) {
          const uint32_t entry = model.slots[static_cast<size_t>(k)];
          if (entry < below) model.slots[static_cast<size_t>(kept++)] = entry;
        }
        model.count = kept;
        Check(prep::KeepEntriesBelow(list, below) == kept, "the cut kept another number");
        model.remap_count = kept;
        break;
      }
      case 3: {  // REASSIGN BLOCKS, refused by the drive when the byte says so
        const bool refused = (in.Byte() & 1) != 0;
        // As a scan sends it: with blocks entered since the last one it sent (after a send the
        // list still holds the blocks sent until the next entry overwrites them).
        if (model.remap_count <= 0 || model.remap_count < model.count) break;
        if (refused) {
          m.unit().Fail({scsi::op::kReassignBlocks, std::nullopt, std::nullopt, std::nullopt,
                         zamtest::sense::kNoSpare, 1});
        }
        const std::vector<uint8_t> expected = Expected(list, model);
        const size_t calls = m.driver().calls.size();
        const int32_t left = refused ? model.remap_count : model.remap_count - model.count;
        const drive::CommandResult result =
            prep::ReassignListed(s.pc, s.address(), list, model.remap_count);
        Check(model.remap_count == left, "the count left after REASSIGN BLOCKS is wrong");
        Check((result == 0) == !refused, "REASSIGN BLOCKS answered otherwise than the drive");
        const zamtest::DriverCall* sent = LastCommand(m.driver(), calls, scsi::op::kReassignBlocks);
        Check(sent != nullptr && sent->data_out == expected,
              "REASSIGN BLOCKS sent another list than the entries");
        break;
      }
      case 4:  // a new scan: the list and the count start again
        list.Clear();
        model.count = 0;
        model.remap_count = 0;
        break;
      case 5:
        list.set_flags(in.Byte());
        break;
      case 6: {  // FORMAT UNIT, with the list or with an empty one
        const bool keep = (in.Byte() & 1) != 0;
        const uint16_t interleave = in.Word();
        const std::vector<uint8_t> expected =
            keep ? Expected(list, model) : std::vector<uint8_t>(4, 0);
        const size_t calls = m.driver().calls.size();
        m.Run([&] { prep::FormatUnitCommand(s, interleave, true, false, keep); });
        const zamtest::DriverCall* sent = LastCommand(m.driver(), calls, scsi::op::kFormatUnit);
        Check(sent != nullptr && sent->data_out == expected,
              "FORMAT UNIT sent another defect list than the entries");
        Check((sent->cdb[1] & 0x10) != 0, "FORMAT UNIT without its defect list flag");
        break;
      }
    }
    CheckList(list, model);
    Check(model.remap_count >= 0, "more blocks reassigned than were entered");
  }
  return 0;
}
