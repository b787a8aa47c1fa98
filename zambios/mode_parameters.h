// The mode parameters of a unit: its pages in the four page-control forms (current,
// changeable, default, saved) and the MODE SENSE(6) / MODE SELECT(6) commands over them.
// A page is kept as its bytes from the page code byte on; the saved form persists through the
// unit's state file.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "zambios/scsi_unit.h"

namespace zambios {

// The block descriptor as MODE SENSE shows it in each form.
struct BlockDescriptorFacts {
  bool present = true;        // block_descriptor = no: never sent
  uint64_t blocks = 0;        // current (committed) capacity
  uint32_t block_length = 0;  // committed
  uint64_t default_blocks = 0;
  uint32_t default_length = 0;
  bool length_changeable = true;  // the changeable form shows FFFFFFh
  bool write_protected = false;   // header byte 2, bit 7
  bool blank_checking = false;    // header byte 2, bit 0 (EBC of an optical memory device)
};

struct SelectRules {
  bool strict = false;  // reject changes outside the changeable mask
  const std::set<uint8_t>* refused_full_pages = nullptr;  // refuse = MODE SELECT 01h
  std::function<bool(uint32_t)> valid_block_length;
  // The block length when the drive cannot change it: a list with another one is refused
  // (strict) or keeps this one (lenient).
  std::optional<uint32_t> fixed_block_length;
};

struct [[nodiscard]] SelectOutcome {
  ScsiResult result;
  bool saved = false;                    // SP was set and pages were taken
  std::optional<uint32_t> block_length;  // sent in the block descriptor
};

class ModeParameters {
 public:
  // defaults and changeable start with the page code and the page length bytes.
  void AddPage(std::vector<uint8_t> defaults, std::vector<uint8_t> changeable);
  // Saved pages from the state file; taken as current too (the power-on values). Pages of a
  // wrong length or unknown code are ignored (the drive's own defaults stay).
  void LoadSaved(const std::map<uint8_t, std::vector<uint8_t>>& saved);
  std::map<uint8_t, std::vector<uint8_t>> SavedPages() const;
  bool Has(uint8_t code) const { return pages_.count(code) != 0; }
  std::vector<uint8_t>& Current(uint8_t code) { return pages_.at(code).current; }
  // Puts a 16-bit field that describes the medium (the bytes per sector after a format with a
  // new block length) into every form but the changeable one; nothing when the page is absent.
  void SetMediumField(uint8_t code, size_t offset, uint32_t value);
  // Back to the defaults in every form (a new medium without saved pages).
  void Reset();

  ScsiResult Sense(const ScsiCommand& command, const BlockDescriptorFacts& bd) const;
  SelectOutcome Select(const ScsiCommand& command, const SelectRules& rules);

 private:
  struct Page {
    std::vector<uint8_t> defaults, changeable, current, saved;
  };
  std::map<uint8_t, Page> pages_;
};

// Copies an answer into the caller's buffer: the data phase is min(allocation, answer); more
// than the buffer holds is an overrun and nothing is copied.
ScsiResult DataIn(const ScsiCommand& command, const uint8_t* answer, size_t answer_bytes,
                  size_t allocation);

}  // namespace zambios
