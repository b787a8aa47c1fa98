// The emulated PC: one object per program run, holding every device and service, passed down
// to everything that needs the machine. No hidden globals: a test builds its own.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bios_video.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine_config.h"
#include "platform/mouse.h"
#include "platform/presenter.h"
#include "platform/printer.h"
#include "platform/speaker.h"
#include "platform/video_memory.h"

namespace pc {

// Something installed in the machine for the program's lifetime (the host-adapter driver,
// a resident module); shut down, in reverse order of installing, when the machine goes away.
class Resident {
 public:
  virtual ~Resident() = default;
  virtual void Shutdown() {}
};

class Pc {
 public:
  static constexpr uint32_t kTickMs = 55;  // the 18.2 Hz timer tick (INT 08h)

  // front_end may be null (no screen, no input: a key wait then fails as a used-up script does).
  Pc(const MachineConfig& config, std::unique_ptr<Clock> clock, FrontEnd* front_end,
     const ProgramInfo& program);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  const MachineConfig& config() const { return config_; }
  VideoMemory& video_memory() { return video_memory_; }
  const VideoMemory& video_memory() const { return video_memory_; }
  BiosVideo& video() { return video_; }
  const BiosVideo& video() const { return video_; }
  KeyboardBios& keyboard() { return keyboard_; }
  const KeyboardBios& keyboard() const { return keyboard_; }
  MouseDriver& mouse() { return mouse_; }
  const MouseDriver& mouse() const { return mouse_; }
  Clock& clock() { return *clock_; }
  const Clock& clock() const { return *clock_; }
  Speaker& speaker() { return speaker_; }
  const Speaker& speaker() const { return speaker_; }
  Printer& printer() { return printer_; }
  Dos& dos() { return dos_; }
  const Dos& dos() const { return dos_; }
  Heap& heap() { return heap_; }
  const Heap& heap() const { return heap_; }
  InterruptTable& interrupts() { return interrupts_; }
  const InterruptTable& interrupts() const { return interrupts_; }
  FrontEnd* front_end() { return front_end_; }
  const FrontEnd* front_end() const { return front_end_; }
  // Another front end (or none); the next frame shows it the whole screen.
  void set_front_end(FrontEnd* f);

  // Software interrupt: calls the vector (11h reaches the driver).
  void Int(uint8_t vector, Registers& r) { interrupts_.Call(vector, r); }

  // One poll of the machine, done at every keyboard and mouse query: a virtual clock moves on
  // 1 ms, due timer ticks run (INT 08h), waiting input is delivered and the screen presented
  // (at most once per the display's frame interval).
  void Poll();
  // Shows the screen on the front end's display: what changed since its last frame, unless a
  // frame within its frame interval was sent and force is not set.
  void Present(bool force);
  // Shows the screen, then waits for outside input for at most timeout_ms and delivers it,
  // running the ticks that fall due. Throws ScriptExhausted when no input can come.
  void WaitForInput(uint32_t timeout_ms);
  // Lets ms pass (a real clock sleeps, a virtual one jumps), running ticks and presenting.
  void DelayMs(uint32_t ms);

  // Jump to FFFF:0000: throws MachineRestart; the entry point reports it (program.h).
  [[noreturn]] void WarmRestart();

  void Install(std::unique_ptr<Resident> resident) { residents_.push_back(std::move(resident)); }
  // Shuts the residents down (reverse order) and the front end; safe to call twice.
  void Shutdown();

 private:
  void RunDueTicks();
  // Reads the front end's input and delivers it to the keyboard buffer and the mouse driver.
  void ReadInput(bool wait, uint32_t timeout_ms);
  // Present, with the SteadyMs() time already read when now_ms is not 0.
  void PresentAt(bool force, uint64_t now_ms);

  MachineConfig config_;
  std::unique_ptr<Clock> clock_;
  bool virtual_clock_;
  FrontEnd* front_end_ = nullptr;
  Presenter presenter_;
  std::vector<InputEvent> input_;      // kept between reads so a poll allocates nothing
  uint64_t input_quiet_until_ms_ = 0;  // the front end's QuietUntilMs() after its last Read
  VideoMemory video_memory_;
  BiosVideo video_;
  KeyboardBios keyboard_;
  MouseDriver mouse_;
  Speaker speaker_;
  Printer printer_;
  Dos dos_;
  Heap heap_;
  InterruptTable interrupts_;
  std::vector<std::unique_ptr<Resident>> residents_;
  uint64_t last_tick_ms_ = 0;
  bool in_tick_ = false;  // a tick handler that polls must not run ticks inside itself
  bool shut_down_ = false;
};

}  // namespace pc
