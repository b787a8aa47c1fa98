// The timed background tasks: 16 slots filled in order, run one at a time from inside the
// library's input polling. The time base is hundredths of a second since midnight.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace gui {

class TaskTable {
 public:
  static constexpr int kSlots = 16;
  static constexpr int32_t kHundredthsPerDay = 24 * 60 * 60 * 100;

  struct Task {
    std::function<void()> procedure;
    int32_t interval = 0;  // hundredths of a second between runs
    uint8_t priority = 0;
    std::string name;  // at most 80 characters
    uint16_t id = 0;   // the slot number, 1..16
    uint32_t last_run = 0;
    bool running = false;
  };

  // Fills the next slot (last run = now) and sets id; on a full table sets status to -1 and
  // changes nothing else. status is not written on success.
  void Add(std::function<void()> procedure, int32_t interval, uint8_t priority,
           const std::string& name, uint32_t now, uint16_t& id, int16_t& status);
  // Runs at most one due task: the first, from the slot after the one run last, that is not
  // running, has at least min_priority and whose interval has passed. A clock that went back
  // past midnight counts the time across midnight, so tasks keep running.
  void Run(uint8_t min_priority, uint32_t now);
  void Clear();

  int count() const { return count_; }
  const Task& slot(int n) const { return tasks_[static_cast<size_t>(n - 1)]; }

 private:
  // Whether a Run now would find nothing due: within the hundredths after a Run that found
  // nothing (the polls run the tasks thousands of times a second, mostly with none due).
  bool Quiet(uint8_t min_priority, uint32_t now) const;
  void NoteQuiet(uint8_t min_priority, uint32_t now);

  std::array<Task, kSlots> tasks_{};
  int count_ = 0;
  int last_run_slot_ = 1;
  // After a Run(quiet_priority_, quiet_from_) that ran nothing, and before the table changed:
  // no task of that priority or above comes due before quiet_from_ + quiet_span_ (hundredths,
  // counted across midnight). quiet_span_ 0: no such Run.
  uint32_t quiet_from_ = 0;
  uint32_t quiet_span_ = 0;
  uint8_t quiet_priority_ = 0;
};

}  // namespace gui
