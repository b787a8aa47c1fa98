// The drive's settings as the formatter reads them: MODE SENSE answers of page 1 and of the
// format page in the four page-control forms, any bytes or a failure, from a drive of any
// device kind. The five sets and the raw copies are built from them, then the configuration
// table is drawn and edited with keys, and a save sends its pages and formats. The input is
//   choice byte, then per form (current, changeable, default, saved) and page (1, format):
//   a length byte (FFh: the command fails) and that many answer bytes; the rest are key words.
// The sets must stay in their ranges, the copies must hold only answers whose block descriptor
// length the parser accepts, and every MODE SELECT must send exactly the length its CDB gives.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "prep/config_table.h"
#include "prep/parameter_sets.h"
#include "scsi/bytes.h"
#include "scsi/commands.h"
#include "tests/fuzz/prep_machine.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "format_settings: %s\n", what);
  std::abort();
}

constexpr uint16_t kBlockSizes[] = {512, 256, 1024, 2048, 0, 520, 8192, 4096};
constexpr size_t kLongestAnswer = 40;
constexpr uint8_t kFails = 0xFF;

bool IsSwitch(uint8_t v) { return v <= 1; }

void CheckCopies(const prep::Session& s) {
  for (const prep::PagePair* pair : {&s.pages.current, &s.pages.current_again, &s.pages.changeable,
                                     &s.pages.defaults, &s.pages.saved}) {
    for (const uint8_t b : {pair->page1()[3], pair->format_page()[3]}) {
      Check(b == 0 || b == 8, "a copy with a block descriptor length the reads refuse");
    }
  }
  Check(s.pages.current == s.pages.current_again, "the two current copies differ");
}

void CheckSets(const prep::Session& s) {
  const drive::FormatConfigSet& sets = s.sets;
  const drive::FormatConfig& chg = sets.fc_chg;
  // A drive that cannot give its changeable values has the current ones in their place.
  if (s.pages.changeable_page1_read && s.pages.changeable_format_read) {
    Check(chg.block_size <= 1 && chg.interleave <= 1 && chg.arre <= 1 && chg.awre <= 1 &&
              chg.retries <= 1,
          "a changeable flag other than 0 or 1");
    if (s.mo_kind != drive::MoKind::kNone) {
      Check(chg.block_size == 0 && chg.interleave == 0 && chg.arre == 0,
            "an optical drive's block size, interleave or ARRE is changeable");
    }
  }
  for (const drive::FormatConfig* c : {&sets.fc_cur, &sets.fc_sav, &sets.fc_def}) {
    Check(IsSwitch(c->arre) && IsSwitch(c->awre), "a switch read as neither on nor off");
    if (drive::KindNumber(s.mo_kind) > 2) Check(c->arre == 0, "ARRE read for kind S or H");
  }
  const drive::FormatConfig& n = sets.fc_new;
  const drive::FormatConfig& c = sets.fc_cur;
  Check(n.block_size == c.block_size && n.interleave == c.interleave && n.arre == c.arre &&
            n.awre == c.awre && n.retries == c.retries && n.blocks == c.blocks,
        "the edited set is not the current one");
}

// What reached the drive: each MODE SELECT's list has the length of its CDB, a block
// descriptor length of 0 or 8 and no PS bit; a FORMAT UNIT with data its defect list's length.
void CheckSent(const zamtest::RecordingDriver& driver) {
  for (const zamtest::DriverCall& call : driver.PassThroughs()) {
    if (call.opcode() == scsi::op::kModeSelect6) {
      Check(call.cdb.size() == 6 && call.data_out.size() == call.cdb[4],
            "a MODE SELECT sent another length than its CDB says");
      if (call.data_out.size() < 4) continue;
      const size_t b = call.data_out[3];
      Check(b == 0 || b == 8, "a MODE SELECT with a bad block descriptor length");
      if (b + 4 < call.data_out.size()) {
        Check((call.data_out[b + 4] & 0x80) == 0, "a MODE SELECT sent the PS bit back");
      }
    } else if (call.opcode() == scsi::op::kFormatUnit && (call.cdb[1] & 0x10) != 0) {
      Check(call.data_out.size() >= 4 &&
                call.data_out.size() == 4u + scsi::GetBe16(&call.data_out[2]),
            "a FORMAT UNIT whose defect list is not its header's length");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t choice = in.Byte();
  const auto kind = static_cast<drive::MoKind>((choice & 0x07) % 5);
  const bool from_menu = (choice & 0x08) != 0;
  const bool capacity_model = (choice & 0x10) != 0;
  const uint16_t block_size = kBlockSizes[choice >> 5];
  const uint8_t format_page = drive::FormatPageOf(kind);

  struct Answer {
    uint8_t page;
    scsi::PageControl control;
    bool fails;
    std::vector<uint8_t> bytes;
  };
  std::vector<Answer> answers;
  for (const scsi::PageControl control :
       {scsi::PageControl::kCurrent, scsi::PageControl::kChangeable, scsi::PageControl::kDefault,
        scsi::PageControl::kSaved}) {
    for (const uint8_t page : {uint8_t{0x01}, format_page}) {
      const uint8_t length = in.Byte();
      Answer a{page, control, length == kFails, {}};
      if (!a.fails) {
        const std::string_view bytes = in.Take(std::min<size_t>(length, kLongestAnswer));
        a.bytes.assign(bytes.begin(), bytes.end());
      }
      answers.push_back(std::move(a));
    }
  }

  fuzz::PrepMachine m(
      [&](zamtest::DriverUnit& unit) {
        for (const Answer& a : answers) {
          if (a.fails) {
            unit.Fail({scsi::op::kModeSense6, a.page, a.control, std::nullopt,
                       zamtest::sense::kInvalidField});
          } else {
            unit.AnswerModeSense(a.page, a.bytes, a.control);
          }
        }
      },
      64, block_size);
  if (!m.started()) return 0;
  prep::Session& s = m.session();
  s.mo_kind = kind;
  s.capacity_model = capacity_model;
  if (!m.Run([&] { prep::LoadFormatConfigs(s, from_menu); })) return 0;
  CheckCopies(s);
  CheckSets(s);

  fuzz::ScriptKeys(m.keys(), in, 64);
  // A run that the key script ended midway stopped the program between its steps.
  if (m.Run([&] { prep::ConfigTable(s); })) CheckCopies(s);
  CheckSent(m.driver());
  return 0;
}
