// What a drive keeps across power cycles, stored in a state file beside its image
// ("<image>.state"): the block length and capacity after a format, whether a format began and
// never ended, the grown defect list, the spares used by reassignment, and the saved mode pages. The file is replaced in one step
// (temporary file, fsync, rename, fsync of the folder), so a kill at any moment leaves either
// the old or the new state.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zambios {

struct UnitState {
  uint32_t block_length = 0;  // 0: not formatted since creation (the configured one holds)
  uint64_t blocks = 0;        // capacity after the last format (with block_length)
  // A format began and did not end (the process died, or clearing the image failed): the
  // medium holds neither the old format nor the new one and must be formatted again.
  bool formatting = false;
  uint32_t spares_used = 0;
  std::vector<uint32_t> grown;  // sorted, unique: blocks mapped out (they no longer fail)
  std::map<uint8_t, std::vector<uint8_t>> saved_pages;  // page code -> page bytes from byte 0

  bool operator==(const UnitState&) const = default;
};

std::filesystem::path StatePathFor(const std::filesystem::path& image);

std::string SerializeState(const UnitState& state);
// Pre: text is the whole file. Answers the state, or nullopt with the problem in *error.
std::optional<UnitState> ParseState(const std::string& text, std::string* error);

// Reads the state file of an image; a missing file is the empty state. nullopt (with *error)
// for an unreadable or damaged file.
[[nodiscard]] std::optional<UnitState> LoadState(const std::filesystem::path& image,
                                                 std::string* error);
[[nodiscard]] bool SaveState(const std::filesystem::path& image, const UnitState& state,
                             std::string* error);

}  // namespace zambios
