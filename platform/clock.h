// The machine's clock: time of day and date as DOS gives them (functions 2Ch, 2Ah) and a
// monotonic millisecond count. A real clock for interactive use; a virtual clock for tests
// and scripted runs, which moves only when told, so fixed delays cost no wall time.
#pragma once
#include <cstdint>
#include <memory>

namespace pc {

struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1, weekday = 2;  // weekday 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the machine started; never goes back.
  virtual uint64_t NowMs() const = 0;
  // Whether NowMs() has reached ms. The machine asks at every poll whether a timer tick is
  // due; a clock may answer more cheaply than NowMs() while ms is still some way off.
  virtual bool Reached(uint64_t ms) const { return NowMs() >= ms; }
  virtual DosTime Time() const = 0;
  virtual DosDate Date() const = 0;
  // Lets the given time pass: sleeps (real) or jumps (virtual).
  virtual void Sleep(uint32_t ms) = 0;
  virtual bool is_virtual() const = 0;

  // Hundredths of a second since midnight, the time base of timed tasks.
  uint32_t HundredthsSinceMidnight() const {
    const DosTime t = Time();
    return ((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths;
  }
};

// The local date and time of moments of the system clock, converted to local time only when
// the second changes: the machine reads the time at every poll (the timed tasks run on it),
// many thousand times a second, and the time zone rules need not be applied each time.
class LocalTimeCache {
 public:
  // epoch_ms: milliseconds since 1970-01-01 00:00 UTC.
  DosTime Time(int64_t epoch_ms);
  DosDate Date(int64_t epoch_ms);

 private:
  void Convert(int64_t epoch_ms);

  int64_t second_ = INT64_MIN;  // of the conversion below (seconds since the epoch)
  DosTime time_;
  DosDate date_;
};

// A coarse monotonic clock of the host in milliseconds (a few milliseconds' resolution, a
// fraction of the cost of the precise one): enough for frame pacing and input timing, and
// cheap at every poll. It is the host's, not the machine's: a virtual clock does not move it.
uint64_t SteadyMs();

std::unique_ptr<Clock> MakeRealClock();
// A virtual clock starting at the given local date and time.
class VirtualClock : public Clock {
 public:
  VirtualClock(DosDate date, DosTime time);
  uint64_t NowMs() const override { return now_ms_; }
  DosTime Time() const override;
  DosDate Date() const override;
  void Sleep(uint32_t ms) override { now_ms_ += ms; }
  bool is_virtual() const override { return true; }
  void Advance(uint64_t ms) { now_ms_ += ms; }
  void SetTime(DosDate date, DosTime time);  // jumps the wall time, keeps NowMs monotonic

 private:
  uint64_t now_ms_ = 0;
  int64_t day_number_at_start_ = 0;  // days since 1980-01-01 at now_ms_ = 0
  uint64_t ms_of_day_at_start_ = 0;
};

}  // namespace pc
