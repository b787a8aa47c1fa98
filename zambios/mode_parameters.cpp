/*
 * Builds and serves MODE SENSE(6) data and applies MODE SELECT(6) lists over a map of pages keyed
 * by page code. AddPage lays down the forms of a page, and LoadSaved then overlays stored values,
 * so it has an effect only on pages already added. Sense picks one form and hands the bytes to
 * DataIn, while Select checks a whole list before it changes current and, on request, saved bytes.
 * SavedPages gives back what is worth storing.
 */
#include "zambios/mode_parameters.h"

#include <algorithm>
#include <cstring>

#include "zambios/sense.h"

namespace zambios {

ScsiResult DataIn(const ScsiCommand& command, const uint8_t* answer, size_t answer_bytes,
                  size_t allocation) {
  const size_t phase = std::min(answer_bytes, allocation);
  // A missing buffer counts as an overrun only when bytes are due; an allocation length of 0
  // succeeds without one.
  if (phase > command.data_capacity || (phase > 0 && command.data == nullptr)) {
    ScsiResult r;
    r.host = HostStatus::kOverrun;
    return r;
  }
  if (phase > 0) std::memcpy(command.data, answer, phase);
  return Good(phase);
}

// Needs at least two default bytes. The mask is padded or cut to the page's size, and its first
// two bytes become the real code and length, so the changeable form still parses as a page. Adding
// a code again replaces the page in every form.
void ModeParameters::AddPage(std::vector<uint8_t> defaults, std::vector<uint8_t> changeable) {
  const uint8_t code = defaults[0] & 0x3F;
  changeable.resize(defaults.size(), 0);
  changeable[0] = defaults[0];
  changeable[1] = defaults[1];
  pages_[code] = Page{defaults, changeable, defaults, defaults};
}

void ModeParameters::LoadSaved(const std::map<uint8_t, std::vector<uint8_t>>& saved) {
  for (const auto& [code, bytes] : saved) {
    auto it = pages_.find(code);
    if (it == pages_.end() || bytes.size() != it->second.defaults.size()) continue;
    it->second.saved = bytes;
    // Byte 0 comes from the drive's own page, so stored flag bits or a wrong code there cannot get
    // in.
    it->second.saved[0] = it->second.defaults[0];
    it->second.current = it->second.saved;
  }
}

std::map<uint8_t, std::vector<uint8_t>> ModeParameters::SavedPages() const {
  std::map<uint8_t, std::vector<uint8_t>> out;
  for (const auto& [code, page] : pages_) {
    // Pages equal to their defaults are left out; on the next load they simply stay at the
    // defaults.
    if (page.saved != page.defaults) out[code] = page.saved;
  }
  return out;
}

void ModeParameters::SetMediumField(uint8_t code, size_t offset, uint32_t value) {
  const auto it = pages_.find(code);
  if (it == pages_.end() || offset + 2 > it->second.defaults.size()) return;
  Page& page = it->second;
  // The defaults are written along with the saved form, so a medium change alone does not make
  // SavedPages report an untouched page.
  for (std::vector<uint8_t>* form : {&page.defaults, &page.current, &page.saved}) {
    scsi::PutBe16(form->data() + offset, value);
  }
}

void ModeParameters::Reset() {
  // The defaults include whatever SetMediumField last wrote, so medium fields survive this.
  for (auto& [code, page] : pages_) page.current = page.saved = page.defaults;
}

ScsiResult ModeParameters::Sense(const ScsiCommand& command, const BlockDescriptorFacts& bd) const {
  const uint8_t* cdb = command.cdb.data();
  // DBD set leaves the block descriptor out. The top two bits of CDB byte 2 choose the form and
  // the low six the page: 81h asks for the defaults of page 01h.
  const bool dbd = (cdb[1] & 0x08) != 0;
  const uint8_t form = cdb[2] >> 6;
  const uint8_t code = cdb[2] & 0x3F;
  const size_t allocation = cdb[4];

  std::vector<uint8_t> out(4, 0);
  out[2] =
      static_cast<uint8_t>((bd.write_protected ? 0x80 : 0x00) | (bd.blank_checking ? 0x01 : 0));
  if (bd.present && !dbd) {
    out[3] = 8;
    uint8_t d[8] = {};
    uint64_t blocks = bd.blocks;
    uint32_t length = bd.block_length;
    // The changeable form carries a mask instead of values. The saved form (3) has no branch and
    // shows the current figures.
    if (form == 1) {
      blocks = 0;
      length = bd.length_changeable ? 0xFFFFFF : 0;
    } else if (form == 2) {
      blocks = bd.default_blocks;
      length = bd.default_length;
    }
    // The count field has 24 bits, so 1000000h blocks or more show as FFFFFFh.
    scsi::PutBe24(d + 1, static_cast<uint32_t>(std::min<uint64_t>(blocks, 0xFFFFFF)));
    scsi::PutBe24(d + 5, length);
    out.insert(out.end(), d, d + 8);
  }
  auto append = [&](const Page& p) {
    const std::vector<uint8_t>& src = form == 0   ? p.current
                                      : form == 1 ? p.changeable
                                      : form == 2 ? p.defaults
                                                  : p.saved;
    const size_t at = out.size();
    out.insert(out.end(), src.begin(), src.end());
    out[at] = static_cast<uint8_t>(0x80 | (src[0] & 0x3F));  // PS: the page can be saved
  };
  // 3Fh returns the pages in ascending code order, as the map holds them. Code 0 adds no page and
  // still succeeds with the header and any descriptor.
  if (code == 0x3F) {
    for (const auto& [c, p] : pages_) append(p);
  } else if (code != 0) {
    const auto it = pages_.find(code);
    if (it == pages_.end()) return CheckCondition(InvalidCdbField(2));
    append(it->second);
  }
  // Byte 0 is the whole length less one, also when the allocation length cuts the data.
  out[0] = static_cast<uint8_t>(std::min<size_t>(out.size() - 1, 0xFF));
  // With a 4-byte header, an 8-byte descriptor and a 12-byte page, byte 0 is 23 even if an
  // allocation length of 4 lets only the header through.
  return DataIn(command, out.data(), out.size(), allocation);
}

SelectOutcome ModeParameters::Select(const ScsiCommand& command, const SelectRules& rules) {
  SelectOutcome outcome;
  const uint8_t* cdb = command.cdb.data();
  const bool save = (cdb[1] & 0x01) != 0;
  const size_t length = cdb[4];
  if (length > command.data_capacity || (length > 0 && command.data == nullptr)) {
    outcome.result.host = HostStatus::kOverrun;
    return outcome;
  }
  // An empty list is a success that changes nothing.
  if (length == 0) {
    outcome.result = Good();
    return outcome;
  }
  const uint8_t* list = command.data;
  if (length < 4) {
    outcome.result = CheckCondition(ListLengthError());
    return outcome;
  }
  const size_t bd_length = list[3];
  if (bd_length != 0 && bd_length != 8) {
    outcome.result = CheckCondition(InvalidListField(3));
    return outcome;
  }
  if (length < 4 + bd_length) {
    outcome.result = CheckCondition(ListLengthError());
    return outcome;
  }
  if (bd_length == 8) {
    // The length is in descriptor bytes 5-7, after the 4-byte header: 00 02 00 at list bytes 9-11
    // means 512.
    const uint32_t block_length = scsi::GetBe24(list + 9);
    if (rules.valid_block_length && !rules.valid_block_length(block_length)) {
      outcome.result = CheckCondition(InvalidListField(9));
      return outcome;
    }
    const bool kept = rules.fixed_block_length && block_length != *rules.fixed_block_length;
    if (kept && rules.strict) {
      outcome.result = CheckCondition(InvalidListField(9));
      return outcome;
    }
    // This is set before the pages are checked, so it can accompany a failed result; callers must
    // look at the result first.
    if (!kept) outcome.block_length = block_length;
  }

  // Check every page before taking any of them.
  struct Taken {
    uint8_t code;
    size_t at;
  };
  std::vector<Taken> taken;
  size_t at = 4 + bd_length;
  while (at < length) {
    if (length - at < 2) {
      outcome.result = CheckCondition(ListLengthError());
      return outcome;
    }
    const uint8_t code = list[at] & 0x3F;
    const size_t page_length = list[at + 1];
    const auto it = pages_.find(code);
    if (it == pages_.end()) {
      outcome.result = CheckCondition(InvalidListField(static_cast<uint16_t>(at)));
      return outcome;
    }
    // A page length of 0 sends no page: the header and block descriptor alone are taken.
    if (page_length == 0) break;
    const Page& page = it->second;
    const size_t own = page.defaults.size() - 2;
    // A page shorter than the drive's, or one running past the list, is a length error; a longer
    // one that fits is a bad field at its length byte. For a page of 8 bytes the drive's length is
    // 6, so 4 fails here and 8 fails in the next check.
    if (page_length < own || at + 2 + page_length > length) {
      outcome.result = CheckCondition(ListLengthError());
      return outcome;
    }
    if (page_length > own || (rules.refused_full_pages && rules.refused_full_pages->count(code))) {
      outcome.result = CheckCondition(InvalidListField(static_cast<uint16_t>(at + 1)));
      return outcome;
    }
    if (rules.strict) {
      for (size_t i = 2; i < page.defaults.size(); ++i) {
        // XOR finds the bits that differ from the current value, and the inverted mask keeps those
        // that may not change. With current C0h and mask 0Fh, C5h passes (05h & F0h = 0), but 81h
        // is refused (41h & F0h = 40h).
        if (((list[at + i] ^ page.current[i]) & ~page.changeable[i]) != 0) {
          outcome.result = CheckCondition(InvalidListField(static_cast<uint16_t>(at + i)));
          return outcome;
        }
      }
    }
    taken.push_back(Taken{code, at});
    at += 2 + page_length;
  }

  for (const Taken& t : taken) {
    Page& page = pages_.at(t.code);
    // With current C0h and mask 0Fh, a sent 81h gives C1h. A page listed twice is applied in list
    // order, so the later one wins.
    for (size_t i = 2; i < page.defaults.size(); ++i) {
      // Fields outside the changeable mask keep their value, whatever was sent.
      page.current[i] = static_cast<uint8_t>((page.current[i] & ~page.changeable[i]) |
                                             (list[t.at + i] & page.changeable[i]));
    }
    // The whole current page is saved, including changes that earlier commands made without SP.
    if (save) page.saved = page.current;
  }
  outcome.saved = save && !taken.empty();
  outcome.result = Good(length);
  return outcome;
}

}  // namespace zambios
