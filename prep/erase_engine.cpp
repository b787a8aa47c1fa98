#include "prep/erase_engine.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "scsi/commands.h"

namespace prep {

size_t EraseBufferSize(int64_t largest_free_block) {
  const int64_t room = largest_free_block - kEraseHeapReserve;
  for (size_t size = kLargestEraseBuffer; size >= kSmallestEraseBuffer; size -= kEraseBufferStep) {
    if (static_cast<int64_t>(size) < room) return size;
  }
  return 0;
}

int32_t EraseChunkBlocks(size_t buffer_bytes, uint16_t block_size) {
  if (block_size == 0 || block_size > buffer_bytes) return 0;
  return static_cast<int32_t>(buffer_bytes / block_size);
}

bool EraseRun(pc::Pc& machine, const EraseTarget& target, EraseJob& job, EraseProgress& progress) {
  pc::Heap& heap = machine.heap();
  job.buffer_bytes = EraseBufferSize(static_cast<int64_t>(heap.MaxAvail()));
  job.chunk_blocks = EraseChunkBlocks(job.buffer_bytes, target.block_size);
  uint8_t* buffer = nullptr;
  if (job.chunk_blocks > 0) buffer = static_cast<uint8_t*>(heap.Alloc(job.buffer_bytes));
  if (buffer == nullptr) {
    progress.NoBuffer(job);
    return false;
  }
  const std::span<const uint8_t> data(buffer, job.buffer_bytes);
  const uint8_t lun = drive::LunOf(target.address);

  job.end_block = target.block_count;
  job.position = 0;
  job.skip_writes = false;
  job.aborted = false;
  job.last_status = 0;
  job.pass = job.multi_pass ? 1 : 3;
  progress.RunStarts(job);
  for (;;) {
    progress.PassStarts(job);
    // Filled once per pass and sent unchanged by every command of it.
    std::memset(buffer, ErasePattern(job.pass), job.buffer_bytes);
    job.position = 0;
    while (job.position < job.end_block && !job.aborted) {
      const int64_t n = std::min<int64_t>(job.chunk_blocks, job.end_block - job.position);
      if (progress.SkipRequested()) job.skip_writes = true;
      if (job.skip_writes) {
        job.last_status = 0;
      } else {
        const scsi::Cdb10 cdb =
            scsi::Write10(static_cast<uint32_t>(job.position), static_cast<uint16_t>(n), lun);
        // The whole buffer's length for every command, the shorter last one too: the drive
        // takes the blocks the CDB names.
        job.last_status = drive::ScsiCommandOut(machine, target.address, cdb, data, data.size());
        // The failure itself ends the erase whatever the sense says.
        drive::TakeSense(machine, target.address, job.last_status);
      }
      job.position += n;
      progress.Update(job);
      // Asked again at once, so that a key typed while the command ran is answered before
      // the next one is sent: a space stops the writes, ESC reaches the stop question.
      if (!job.failed() && progress.SkipRequested()) job.skip_writes = true;
      job.aborted = job.failed() || progress.StopRequested();
    }
    if (job.aborted || !job.multi_pass || job.pass == 3) break;
    ++job.pass;
  }
  progress.RunEnds(job);
  heap.Free(buffer);
  return true;
}

}  // namespace prep
