// The erase engine: every block of a unit overwritten with one byte pattern per pass, in
// WRITE(10) commands of one buffer each. It makes no window calls: what the user sees and
// types goes through EraseProgress, so tests and benchmarks run it headless.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drive/driver.h"
#include "drive/scsi.h"
#include "platform/pc.h"

namespace prep {

// The pattern buffer: the largest of 57344, 49152 .. 8192 bytes that leaves 16 KB of the
// largest free heap block over.
constexpr size_t kLargestEraseBuffer = 57344;
constexpr size_t kSmallestEraseBuffer = 8192;
constexpr size_t kEraseBufferStep = 8192;
constexpr int64_t kEraseHeapReserve = 16384;

// The byte a pass writes: 79h, FFh, 00h for passes 1, 2, 3. The one-pass erase runs pass 3.
constexpr uint8_t ErasePattern(int pass) { return pass == 1 ? 0x79 : pass == 2 ? 0xFF : 0x00; }

// The unit an erase works on, with the figures of the settings in force (FcNew).
struct EraseTarget {
  drive::UnitAddress address = 0;
  uint16_t block_size = 0;
  // Blocks to write: the last block address + 1, so the last block is erased too.
  int64_t block_count = 0;
};

// The state of one erase command.
struct EraseJob {
  bool multi_pass = false;  // 79h, FFh, 00h; else one pass of 00h
  int pass = 3;
  int64_t position = 0;   // first block of the next command; 0 again at every pass
  int64_t end_block = 0;  // exclusive
  int32_t chunk_blocks = 0;
  size_t buffer_bytes = 0;   // also the data length of every command, the last one included
  bool skip_writes = false;  // the space bar: no more commands, the figures run on
  bool aborted = false;      // a command failed, or the user stopped the erase
  drive::CommandResult last_status = 0;

  bool failed() const { return last_status != 0; }
};

// What an erase shows and asks. Every call has a default that does nothing, so a headless
// caller overrides only what it needs.
class EraseProgress {
 public:
  virtual ~EraseProgress() = default;
  // No buffer could be had, or a block does not fit the largest: nothing is written.
  virtual void NoBuffer(const EraseJob&) {}
  virtual void RunStarts(const EraseJob&) {}  // the buffer is there, before the first pass
  virtual void PassStarts(const EraseJob&) {}
  // Asked before every command and again after it, before StopRequested: true when the user
  // wants no more writes (the space bar). The positions still run to the end of every pass and
  // the erase ends as a finished one, not as a stopped one.
  virtual bool SkipRequested() { return false; }
  virtual void Update(const EraseJob&) {}  // after every command
  // After every command that succeeded: true when the user wants the erase stopped.
  virtual bool StopRequested() { return false; }
  // The passes are over or the erase was stopped; the buffer is still held.
  virtual void RunEnds(const EraseJob&) {}
};

// The buffer size for a largest free heap block, 0 when none leaves 16 KB over. Signed, so a
// heap with less than 16 KB free takes no buffer.
size_t EraseBufferSize(int64_t largest_free_block);
// Blocks per command for a buffer; 0 when the block size is 0 or above the buffer.
int32_t EraseChunkBlocks(size_t buffer_bytes, uint16_t block_size);

// One erase of target: the buffer taken from the emulated heap, the passes, the buffer given
// back. job.multi_pass chooses the kind; the rest of job is set here. Answers false when no
// buffer was had (after NoBuffer): nothing was written then.
bool EraseRun(pc::Pc& machine, const EraseTarget& target, EraseJob& job, EraseProgress& progress);

}  // namespace prep
