#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace pc {

namespace {
constexpr uint64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DosDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DosDate date;
  date.year = static_cast<uint16_t>(y + (m <= 2));
  date.month = static_cast<uint8_t>(m);
  date.day = static_cast<uint8_t>(d);
  // 1970-01-01 was a Thursday.
  date.weekday = static_cast<uint8_t>(((z - 719468) % 7 + 7 + 4) % 7);
  return date;
}

const int64_t kDay1980 = DaysFromCivil(1980, 1, 1);

// Milliseconds of a clock of the system (of a wall clock: since 1970-01-01 00:00 UTC).
uint64_t ClockMs(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

// The coarse monotonic clock is the precise one as of the system's last timer interrupt: it
// lags by less than its resolution (a few milliseconds), and reading it costs a fraction of a
// precise read. Lagging more than twice that is taken as possible, to be safe.
uint64_t CoarseLagMs() {
  timespec r{};
  if (clock_getres(CLOCK_MONOTONIC_COARSE, &r) != 0) return UINT64_MAX / 2;
  return 2 *
         (static_cast<uint64_t>(r.tv_sec) * 1000 + static_cast<uint64_t>(r.tv_nsec) / 1000000 + 1);
}

// The time of day is read at every poll (the timed tasks run on it) and given in hundredths,
// while DOS itself counts it in timer ticks of 55 ms: the coarse wall clock, a fraction of the
// cost of a precise read, is exact enough while it moves in steps of at most a hundredth.
clockid_t WallClockId() {
  timespec r{};
  const bool fine =
      clock_getres(CLOCK_REALTIME_COARSE, &r) == 0 && r.tv_sec == 0 && r.tv_nsec <= 10'000'000;
  return fine ? CLOCK_REALTIME_COARSE : CLOCK_REALTIME;
}

class RealClock : public Clock {
 public:
  RealClock()
      : start_ms_(ClockMs(CLOCK_MONOTONIC)),
        coarse_lag_ms_(CoarseLagMs()),
        wall_clock_(WallClockId()) {}
  uint64_t NowMs() const override { return ClockMs(CLOCK_MONOTONIC) - start_ms_; }
  bool Reached(uint64_t ms) const override {
    // Still further off than the coarse clock can lag: no precise read needed.
    if (ClockMs(CLOCK_MONOTONIC_COARSE) + coarse_lag_ms_ < start_ms_ + ms) return false;
    return NowMs() >= ms;
  }
  DosTime Time() const override { return local_.Time(static_cast<int64_t>(ClockMs(wall_clock_))); }
  DosDate Date() const override { return local_.Date(static_cast<int64_t>(ClockMs(wall_clock_))); }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool is_virtual() const override { return false; }

 private:
  uint64_t start_ms_;  // of the monotonic clock
  uint64_t coarse_lag_ms_;
  clockid_t wall_clock_;
  mutable LocalTimeCache local_;
};
}  // namespace

void LocalTimeCache::Convert(int64_t epoch_ms) {
  const int64_t second = epoch_ms >= 0 ? epoch_ms / 1000 : -((999 - epoch_ms) / 1000);
  if (second == second_) return;
  std::tm local{};
  const auto t = static_cast<std::time_t>(second);
  localtime_r(&t, &local);
  time_.hour = static_cast<uint8_t>(local.tm_hour);
  time_.minute = static_cast<uint8_t>(local.tm_min);
  time_.second = static_cast<uint8_t>(std::min(local.tm_sec, 59));  // no leap second in DOS
  date_.year = static_cast<uint16_t>(local.tm_year + 1900);
  date_.month = static_cast<uint8_t>(local.tm_mon + 1);
  date_.day = static_cast<uint8_t>(local.tm_mday);
  date_.weekday = static_cast<uint8_t>(local.tm_wday);
  second_ = second;
}

DosTime LocalTimeCache::Time(int64_t epoch_ms) {
  Convert(epoch_ms);
  DosTime t = time_;
  const int64_t ms_of_second = epoch_ms - second_ * 1000;
  t.hundredths = static_cast<uint8_t>(ms_of_second / 10);
  return t;
}

DosDate LocalTimeCache::Date(int64_t epoch_ms) {
  Convert(epoch_ms);
  return date_;
}

uint64_t SteadyMs() { return ClockMs(CLOCK_MONOTONIC_COARSE); }

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

VirtualClock::VirtualClock(DosDate date, DosTime time) { SetTime(date, time); }

void VirtualClock::SetTime(DosDate date, DosTime time) {
  const int64_t day = DaysFromCivil(date.year, date.month, date.day) - kDay1980;
  const int64_t ms_of_day =
      ((time.hour * 60 + time.minute) * 60 + time.second) * 1000 + time.hundredths * 10;
  // The wall time at now_ms_ becomes the given one; the base may lie before now_ms_ = 0.
  int64_t base = day * static_cast<int64_t>(kMsPerDay) + ms_of_day - static_cast<int64_t>(now_ms_);
  int64_t base_day = base / static_cast<int64_t>(kMsPerDay);
  int64_t base_ms = base % static_cast<int64_t>(kMsPerDay);
  if (base_ms < 0) {
    base_ms += kMsPerDay;
    --base_day;
  }
  day_number_at_start_ = base_day;
  ms_of_day_at_start_ = static_cast<uint64_t>(base_ms);
}

DosTime VirtualClock::Time() const {
  const uint64_t ms = (ms_of_day_at_start_ + now_ms_) % kMsPerDay;
  DosTime t;
  t.hour = static_cast<uint8_t>(ms / 3600000);
  t.minute = static_cast<uint8_t>(ms / 60000 % 60);
  t.second = static_cast<uint8_t>(ms / 1000 % 60);
  t.hundredths = static_cast<uint8_t>(ms / 10 % 100);
  return t;
}

DosDate VirtualClock::Date() const {
  const int64_t day =
      day_number_at_start_ + static_cast<int64_t>((ms_of_day_at_start_ + now_ms_) / kMsPerDay);
  return CivilFromDays(day + kDay1980);
}

}  // namespace pc
