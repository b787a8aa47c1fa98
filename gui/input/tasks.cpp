// The library's entry points of the timed tasks, over the task table and the DOS clock.
#include "gui/gui.h"
#include "gui/input/input.h"

namespace gui {

void AddTask(Gui& g, std::function<void()> procedure, int32_t interval, uint8_t priority,
             std::string_view name, int& id, int& status) {
  if (EarlierRelease(g)) {  // the earlier release has no timed tasks
    status = -1;
    return;
  }
  uint16_t slot = static_cast<uint16_t>(id);
  int16_t result = static_cast<int16_t>(status);
  g.tasks.Add(std::move(procedure), interval, priority, std::string(name),
              g.pc.clock().HundredthsSinceMidnight(), slot, result);
  id = slot;
  status = result;
}

void RunTasks(Gui& g, uint8_t min_priority) {
  if (EarlierRelease(g)) return ReleasePoll(g);
  if (g.tasks.count() == 0) return;
  g.tasks.Run(min_priority, g.pc.clock().HundredthsSinceMidnight());
}

void InitTasks(Gui& g) { g.tasks.Clear(); }

}  // namespace gui
