#include "gui/input/task_table.h"

#include <algorithm>

namespace gui {

void TaskTable::Add(std::function<void()> procedure, int32_t interval, uint8_t priority,
                    const std::string& name, uint32_t now, uint16_t& id, int16_t& status) {
  if (count_ >= kSlots) {
    status = -1;
    return;
  }
  Task& t = tasks_[static_cast<size_t>(count_)];
  ++count_;
  t.procedure = std::move(procedure);
  t.interval = interval;
  t.priority = priority;
  t.name = name.substr(0, 80);
  t.id = static_cast<uint16_t>(count_);
  t.running = false;
  t.last_run = now;
  id = t.id;
  quiet_span_ = 0;
}

bool TaskTable::Quiet(uint8_t min_priority, uint32_t now) const {
  if (quiet_span_ == 0 || min_priority < quiet_priority_ || now >= kHundredthsPerDay) return false;
  int32_t since = static_cast<int32_t>(now - quiet_from_);
  if (since < 0) since += kHundredthsPerDay;
  return static_cast<uint32_t>(since) < quiet_span_;
}

// Each task that was not due is not due until its elapsed time exceeds its interval; a clock
// that went back makes its elapsed time wrap past midnight, outside the span.
void TaskTable::NoteQuiet(uint8_t min_priority, uint32_t now) {
  quiet_span_ = 0;
  if (now >= kHundredthsPerDay) return;
  int64_t span = kHundredthsPerDay;
  for (int n = 0; n < count_; ++n) {
    const Task& t = tasks_[static_cast<size_t>(n)];
    if (t.running || t.priority < min_priority) continue;
    int32_t elapsed = static_cast<int32_t>(now - t.last_run);
    if (elapsed < 0) elapsed += kHundredthsPerDay;
    span = std::min<int64_t>(span, int64_t{t.interval} - elapsed + 1);
  }
  if (span <= 0) return;
  quiet_from_ = now;
  quiet_span_ = static_cast<uint32_t>(span);
  quiet_priority_ = min_priority;
}

void TaskTable::Run(uint8_t min_priority, uint32_t now) {
  if (count_ == 0 || Quiet(min_priority, now)) return;
  int slot = last_run_slot_;
  for (int looked = 0; looked < count_; ++looked) {
    slot = slot >= count_ ? 1 : slot + 1;
    Task& t = tasks_[static_cast<size_t>(slot - 1)];
    if (t.running || t.priority < min_priority) continue;
    int32_t elapsed = static_cast<int32_t>(now - t.last_run);
    if (elapsed < 0) elapsed += kHundredthsPerDay;
    if (elapsed <= t.interval) continue;
    t.running = true;
    // The body may add tasks (moving the array's contents is not possible: it is fixed), so
    // the reference stays valid; a copy of the procedure keeps it alive while it runs.
    const std::function<void()> body = t.procedure;
    if (body) body();
    t.running = false;
    last_run_slot_ = slot;
    t.last_run = now;
    quiet_span_ = 0;
    return;
  }
  NoteQuiet(min_priority, now);
}

void TaskTable::Clear() {
  tasks_ = {};
  count_ = 0;
  last_run_slot_ = 1;
  quiet_span_ = 0;
}

}  // namespace gui
