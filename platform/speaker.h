// The PC speaker: tones are recorded (for tests) and passed to the front end as a bell
// when the machine configuration allows.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

class Pc;

struct Tone {
  uint32_t frequency_hz = 0;
  uint32_t duration_ms = 0;
};

class Speaker {
 public:
  explicit Speaker(Pc& machine) : machine_(machine) {}
  // A tone of the given length: recorded, rung in the front end, and the time passes.
  void Beep(uint32_t frequency_hz, uint32_t duration_ms);
  // A tone the BIOS sounds without the program waiting for it (a full keyboard buffer): recorded
  // and rung, but no time passes, so it can be sounded from inside the input pump.
  void Ring(uint32_t frequency_hz, uint32_t duration_ms);
  // Sound on / off around a program's own delay (recorded with the time between them).
  void SoundOn(uint32_t frequency_hz);
  void SoundOff();
  const std::vector<Tone>& tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }

 private:
  Pc& machine_;
  std::vector<Tone> tones_;
  uint32_t on_frequency_ = 0;
  uint64_t on_since_ms_ = 0;
};

}  // namespace pc
