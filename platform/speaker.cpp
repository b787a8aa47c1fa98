/*
 * Records tones and rings them in the front end if one is attached and the bell is configured.
 * SoundOn only notes the frequency and start time; the tone is recorded when SoundOff, or the next
 * SoundOn, ends it.
 */
#include "platform/speaker.h"

#include "platform/pc.h"

namespace pc {

void Speaker::Beep(uint32_t frequency_hz, uint32_t duration_ms) {
  Ring(frequency_hz, duration_ms);
  machine_.DelayMs(duration_ms);
}

void Speaker::Ring(uint32_t frequency_hz, uint32_t duration_ms) {
  tones_.push_back(Tone{frequency_hz, duration_ms});
  if (machine_.config().bell && machine_.front_end() != nullptr) {
    machine_.front_end()->Bell(frequency_hz, duration_ms);
  }
}

void Speaker::SoundOn(uint32_t frequency_hz) {
  if (on_frequency_ != 0) SoundOff();  // a new frequency ends the tone before it
  // Zero means no tone is open, so SoundOn(0) just ends the current one.
  on_frequency_ = frequency_hz;
  on_since_ms_ = machine_.clock().NowMs();
}

void Speaker::SoundOff() {
  if (on_frequency_ == 0) return;
  const uint64_t now = machine_.clock().NowMs();
  const auto duration = static_cast<uint32_t>(now - on_since_ms_);
  tones_.push_back(Tone{on_frequency_, duration});
  if (machine_.config().bell && machine_.front_end() != nullptr) {
    machine_.front_end()->Bell(on_frequency_, duration);
  }
  on_frequency_ = 0;
}

}  // namespace pc
