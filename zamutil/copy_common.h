// Shared pieces of the drive and partition copy: the choice of the destination unit and the block
// transfers through the transfer buffer.
#pragma once
#include <cstdint>

#include "zamutil/session.h"

namespace zamutil {

// Where the prompts of a destination choice go.
struct DestinationLayout {
  int channel_row = 0;
  int channel_col = 0;
  int target_row_one_adapter = 0;
  int target_row_more_adapters = 0;
  int target_col = 0;
  int range_row = 0;
  int range_col = 0;
};

enum class Choice { kChosen, kEscape, kOutOfRange };
struct Destination {
  Choice choice = Choice::kEscape;
  uint8_t unit = 0;
};
// Asks the channel (when there is more than one adapter) and the target ID. An out-of-range value
// is shown and paused on before the answer.
Destination ChooseDestination(Session& s, const DestinationLayout& layout);

// Blocks of block_size that one transfer moves: 128, or fewer when 128 would not fit the buffer.
uint32_t StepBlocks(uint16_t block_size);

// Reads count blocks of the source at from and writes them to the destination at to; answers 0 or
// the driver error code.
uint8_t TransferBlocks(Session& s, uint8_t source, uint32_t from, uint8_t destination, uint32_t to,
                       uint32_t count, uint16_t block_size);

// Both answer true when the copy ran (finished or failed) and the main menu follows, false when the
// user went back to the question "Copy (D)rive or (P)artition?".
bool CopyDrive(Session& s);
bool CopyPartition(Session& s);

}  // namespace zamutil
