#include "platform/clock.h"

#include <algorithm>
#include <chrono>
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

class RealClock : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  uint64_t NowMs() const override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
  }
  DosTime Time() const override {
    std::tm local{};
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    localtime_r(&t, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    DosTime time;
    time.hour = static_cast<uint8_t>(local.tm_hour);
    time.minute = static_cast<uint8_t>(local.tm_min);
    time.second = static_cast<uint8_t>(std::min(local.tm_sec, 59));  // no leap second in DOS
    time.hundredths = static_cast<uint8_t>((ms.count() % 1000) / 10);
    return time;
  }
  DosDate Date() const override {
    std::tm local{};
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &local);
    DosDate date;
    date.year = static_cast<uint16_t>(local.tm_year + 1900);
    date.month = static_cast<uint8_t>(local.tm_mon + 1);
    date.day = static_cast<uint8_t>(local.tm_mday);
    date.weekday = static_cast<uint8_t>(local.tm_wday);
    return date;
  }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool is_virtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
};
}  // namespace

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
