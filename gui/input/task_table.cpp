#include "gui/input/task_table.h"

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
}

void TaskTable::Run(uint8_t min_priority, uint32_t now) {
  if (count_ == 0) return;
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
    return;
  }
}

void TaskTable::Clear() {
  tasks_ = {};
  count_ = 0;
  last_run_slot_ = 1;
}

}  // namespace gui
