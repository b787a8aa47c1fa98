// MODE SENSE(6) and MODE SELECT(6) with their lengths, the changeable-value masks and the
// block-size patching, and the printer dumps of the debug level.
//
// A mode parameter buffer is a MODE SENSE answer: a 4-byte header (byte 3 = block descriptor
// length b, 0 or 8), the block descriptor when b is 8 (bytes 5-7 blocks, 9-11 block length),
// then one page from byte b + 4 (page code in bits 5-0, then the page length).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "drive/mo_kind.h"
#include "drive/scsi.h"
#include "platform/pc.h"

namespace drive {

using Cdb6 = scsi::Cdb6;

// The digest of one form of a drive's settings (current, saved, default, changeable, edited).
struct FormatConfig {
  uint16_t block_size = 0;
  uint16_t interleave = 0;  // format page bytes 14-15
  uint8_t arre = 0;         // page 1 byte 2 bit 6
  uint8_t awre = 0;         // page 1 byte 2 bit 7
  uint8_t retries = 0;      // page 1 byte 3
  int32_t blocks = 0;
};

// The five forms, as the MODE SELECT dump prints them.
struct FormatConfigSet {
  FormatConfig fc_new;
  FormatConfig fc_cur;
  FormatConfig fc_sav;
  FormatConfig fc_def;
  FormatConfig fc_chg;
};

// The allocation length MODE SENSE asks for: by the page code in CDB byte 2, plus 8 for the
// block descriptor when CDB byte 5 is 0 and the kind has one (page 6 adds CDB byte 5; page
// 2Ah never adds the descriptor). 0 for a page without a length.
int ModeSenseAllocationLength(const Cdb6& cdb, MoKind kind);

// The parameter list length MODE SELECT sends for `buffer` before the header-only cut, or
// nothing when the buffer cannot be sent: a block descriptor length other than 0 or 8, a page
// without a length, or a length past the buffer.
[[nodiscard]] std::optional<size_t> ModeSelectLength(std::span<const uint8_t> buffer);

// MODE SENSE: sets CDB byte 4 to the allocation length and byte 5 to 0 and sends the CDB.
// Refused without a call when the allocation length does not fit the buffer or the CDB's
// length byte. An answer whose block descriptor length is not 0 or 8 fails with
// kCommandRefused, as the offsets the callers read from it would be wrong.
[[nodiscard]] CommandResult ModeSense(pc::Pc& machine, UnitAddress unit, Cdb6& cdb,
                                      std::span<uint8_t> buffer, MoKind kind);

struct ModeSelectInputs {
  uint16_t edit_block_size = 0;  // the block size being edited, put into the block descriptor
  // The changeable-values answers (page control 1, header and block descriptor included) of
  // page 1 and of the format page (3 or 20h): they mask pages 1, and 3 and 20h.
  std::span<const uint8_t> changeable_page1;
  std::span<const uint8_t> changeable_format_page;
  int debug_level = 0;                       // 1 or more prints the command on the printer
  const FormatConfigSet* configs = nullptr;  // printed with the command when given
};

// MODE SELECT of a buffer read earlier with MODE SENSE. In place on `buffer`: the first n
// bytes are ANDed with the changeable copy (pages 1, 3, 20h), the page code's bits 7-6 are
// cleared, the block descriptor's block length (bytes 10-11) and, for page 3, the data bytes
// per physical sector take the edited block size. A non-zero CDB byte 5 sends the header and
// block descriptor only. CDB byte 4 becomes the length sent, byte 5 becomes 0.
// Refused without a call and without touching the buffer: see ModeSelectLength, and a mask
// copy shorter than n.
[[nodiscard]] CommandResult ModeSelect(pc::Pc& machine, UnitAddress unit, Cdb6& cdb,
                                       std::span<uint8_t> buffer, const ModeSelectInputs& inputs);

// The command dump: an empty line, "CDB:", the six CDB bytes, "BUFFER:", the buffer bytes on
// one line, an empty line. Lines end with CR LF.
std::string CommandDumpText(std::span<const uint8_t> cdb, std::span<const uint8_t> bytes);
// An empty line, then one line per form: "FC.New: 0200 01 00 01 08" (block size, interleave
// low byte, ARRE, AWRE, retries), in the order New, Cur, Chg, Sav, Def.
std::string FormatConfigDumpText(const FormatConfigSet& configs);

}  // namespace drive
