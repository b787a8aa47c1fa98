// The machine as a whole: heap, clock and timer ticks, keyboard and script, mouse, speaker,
// printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "machine_fixture.h"
#include "platform/keys.h"
#include "platform/program.h"

namespace pc {
namespace {

using testing::ReadHostFile;
using testing::TempFolder;
using testing::TestMachine;

TEST(HeapTest, AccountsFreeBytesAndTheLargestBlock) {
  Heap heap(400000);
  EXPECT_EQ(heap.MemAvail(), 400000u);
  EXPECT_EQ(heap.MaxAvail(), 400000u);
  void* a = heap.Alloc(1);  // rounded up to 8
  EXPECT_EQ(heap.used(), 8u);
  void* b = heap.Alloc(100000);
  void* c = heap.Alloc(100000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(static_cast<uint8_t*>(c)[99999], 0);  // zero-filled
  EXPECT_EQ(heap.MemAvail(), 400000u - 8 - 200000);
  // A hole in the middle: free bytes grow, the largest block does not.
  heap.Free(b);
  EXPECT_EQ(heap.MemAvail(), 400000u - 8 - 100000);
  EXPECT_EQ(heap.MaxAvail(), 400000u - 8 - 200000);
  EXPECT_EQ(heap.Alloc(250000), nullptr);  // fragmented: no single block that large
  void* d = heap.Alloc(50000);             // first fit: into the hole
  EXPECT_EQ(heap.MaxAvail(), 400000u - 8 - 200000);
  heap.Free(d);
  heap.Free(c);
  heap.Free(a);
  EXPECT_EQ(heap.MaxAvail(), 400000u);  // the holes joined again
  heap.Free(nullptr);
  int not_ours = 0;
  heap.Free(&not_ours);  // ignored, the accounting stays right
  EXPECT_EQ(heap.MemAvail(), 400000u);
}

TEST(HeapTest, ExhaustionAndTheBufferSizingLoopOfThePrograms) {
  Heap heap(60000);
  EXPECT_EQ(heap.Alloc(60001), nullptr);
  EXPECT_EQ(heap.Alloc(SIZE_MAX), nullptr);
  // Transfer buffers are tried from 57344 bytes down in steps of 8192.
  void* first = nullptr;
  size_t got = 0;
  for (size_t size = 57344; size > 0 && first == nullptr; size -= 8192) {
    first = heap.Alloc(size);
    got = size;
  }
  EXPECT_EQ(got, 57344u);
  size_t second_size = 0;
  void* second = nullptr;
  for (size_t size = 57344; size > 0 && second == nullptr; size -= 8192) {
    second = heap.Alloc(size);
    second_size = size;
  }
  EXPECT_EQ(second, nullptr);  // 2656 bytes left: no size of the loop fits
  EXPECT_EQ(second_size, 8192u);
  EXPECT_EQ(heap.MemAvail(), 60000u - 57344);
}

TEST(VirtualClockTest, DateAndTimeMoveWithTheMilliseconds) {
  VirtualClock clock(DosDate{1999, 12, 31, 5}, DosTime{23, 59, 59, 50});
  EXPECT_EQ(clock.HundredthsSinceMidnight(), 8639950u);
  EXPECT_EQ(clock.Date().weekday, 5);  // a Friday
  clock.Advance(600);
  EXPECT_EQ(clock.Date().year, 2000);
  EXPECT_EQ(clock.Date().month, 1);
  EXPECT_EQ(clock.Date().day, 1);
  EXPECT_EQ(clock.Date().weekday, 6);
  EXPECT_EQ(clock.HundredthsSinceMidnight(), 10u);
  clock.Advance(uint64_t{1000} * 3600 * 24 * 59);  // 2000 is a leap year
  EXPECT_EQ(clock.Date().month, 2);
  EXPECT_EQ(clock.Date().day, 29);
  const uint64_t now = clock.NowMs();
  clock.SetTime(DosDate{1980, 1, 1, 2}, DosTime{0, 0, 0, 0});
  EXPECT_EQ(clock.NowMs(), now);  // the wall time jumps back, the milliseconds do not
  EXPECT_EQ(clock.Date().year, 1980);
  EXPECT_EQ(clock.Date().weekday, 2);
}

TEST(VirtualClockTest, PollsDelaysAndTimerTicks) {
  TestMachine m;
  int ticks = 0;
  m.pc().interrupts().Set(0x08, [&ticks](Registers&) { ++ticks; });
  const uint64_t start = m.pc().clock().NowMs();
  for (int i = 0; i < 54; ++i) m.pc().Poll();
  EXPECT_EQ(m.pc().clock().NowMs() - start, 54u);  // a poll is one millisecond
  EXPECT_EQ(ticks, 0);
  m.pc().Poll();
  EXPECT_EQ(ticks, 1);  // 55 ms: the first tick
  m.pc().DelayMs(1000);
  EXPECT_EQ(m.pc().clock().NowMs() - start, 1055u);
  EXPECT_EQ(ticks, 19);  // one per 55 ms that passed, all run at the end of the delay
  m.pc().DelayMs(44);    // 1099 ms: still 19
  EXPECT_EQ(ticks, 19);
  m.pc().Poll();
  EXPECT_EQ(ticks, 20);
}

TEST(VirtualClockTest, TickHandlerThatPollsDoesNotRecurse) {
  TestMachine m;
  int depth = 0, max_depth = 0, ticks = 0;
  m.pc().interrupts().Set(0x08, [&](Registers&) {
    ++ticks;
    max_depth = std::max(max_depth, ++depth);
    m.pc().DelayMs(60);  // time passes inside the handler
    --depth;
  });
  m.pc().DelayMs(55);
  EXPECT_EQ(max_depth, 1);
  EXPECT_EQ(ticks, 1);
  m.pc().Poll();  // the tick that fell due inside the handler runs at the next poll
  EXPECT_EQ(ticks, 2);
}

// The real clock converts to local time once per second: every moment must still read as the
// time zone rules give it, across midnight, a change to summer time and back, and before 1970.
TEST(LocalTimeCacheTest, EveryMomentReadsAsItsOwnLocalTime) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  // Central European time without the zone files: summer time from the last Sunday of March
  // 02:00 to the last Sunday of October 03:00.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  LocalTimeCache cache;
  const int64_t starts[] = {
      1711846799000,  // 2024-03-31 01:59:59 CET, a second before the change to summer time
      1729990799000,  // 2024-10-27 02:59:59 CEST, a second before the change back
      1735685999000,  // 2024-12-31 23:59:59 CET
      -1500,          // 1970-01-01 00:59:58.5 CET
  };
  for (const int64_t start : starts) {
    // Steps of 7 ms across two second boundaries, so the cached second is used and renewed.
    for (int64_t ms = start - 500; ms <= start + 1600; ms += 7) {
      const int64_t second = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
      const std::time_t t = static_cast<std::time_t>(second);
      std::tm local{};
      localtime_r(&t, &local);
      const DosTime time = cache.Time(ms);
      const DosDate date = cache.Date(ms);
      SCOPED_TRACE(ms);
      EXPECT_EQ(time.hour, local.tm_hour);
      EXPECT_EQ(time.minute, local.tm_min);
      EXPECT_EQ(time.second, local.tm_sec);
      EXPECT_EQ(time.hundredths, (ms - second * 1000) / 10);
      EXPECT_EQ(date.year, local.tm_year + 1900);
      EXPECT_EQ(date.month, local.tm_mon + 1);
      EXPECT_EQ(date.day, local.tm_mday);
      EXPECT_EQ(date.weekday, local.tm_wday);
    }
  }
  // The hour that summer time skips and the hour of the change back both come out as given.
  EXPECT_EQ(cache.Time(1711846800000).hour, 3);  // 01:59:59 + 1 s = 03:00:00 CEST
  EXPECT_EQ(cache.Time(1729990800000).hour, 2);  // 02:59:59 CEST + 1 s = 02:00:00 CET
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(KeyboardTest, ScriptKeysArriveOneAtATimeAndAUsedUpScriptThrowsWithTheScreen) {
  TestMachine m;
  m.screen.Text("Hi");
  m.screen.Key(keys::kEnter);
  m.pc().video().Teletype('@');
  EXPECT_EQ(m.pc().keyboard().ReadKey(), 0x2348);
  EXPECT_EQ(m.pc().keyboard().PeekKey(), 0x1769);
  EXPECT_EQ(m.pc().keyboard().ReadKey(), 0x1769);
  Registers r;
  r.ax = 0x0000;
  m.pc().Int(0x16, r);
  EXPECT_EQ(r.ax, keys::kEnter);
  r.ax = 0x0100;
  m.pc().Int(0x16, r);
  EXPECT_TRUE(r.zero);  // no key waiting
  try {
    m.pc().keyboard().ReadKey();
    FAIL() << "a key wait with a used-up script returned";
  } catch (const ScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("@"), std::string::npos);
  }
}

TEST(KeyboardTest, PollingLoopWithAUsedUpScriptIsStoppedToo) {
  TestMachine m;
  m.screen.idle_poll_limit = 500;
  int polls = 0;
  EXPECT_THROW(
      for (;;) {
        ++polls;
        m.pc().keyboard().PeekKey();
      },
      ScriptExhausted);
  EXPECT_EQ(polls, 501);
}

TEST(KeyboardTest, BufferOverflowBeepsAndDropsTheKey) {
  TestMachine m;
  for (size_t i = 0; i < KeyboardBios::kBufferKeys + 1; ++i) m.pc().keyboard().Push(keys::kEsc);
  EXPECT_EQ(m.pc().speaker().tones().size(), 1u);
  int read = 0;
  while (m.pc().keyboard().PeekKey()) {
    m.pc().keyboard().ReadKey();
    ++read;
  }
  EXPECT_EQ(read, static_cast<int>(KeyboardBios::kBufferKeys));
}

TEST(KeyboardTest, ResidentProgramQueryAnswersLikeAPlainPcUnlessAListIsRegistered) {
  TestMachine m;
  Registers r;
  r.ax = 0xF0F0;
  m.pc().Int(0x16, r);
  EXPECT_EQ(r.ax, 0xF0F0);
  ResidentEntry entry;
  entry.name = "POPUP";
  m.pc().keyboard().resident_list = &entry;
  m.pc().Int(0x16, r);
  EXPECT_EQ(r.ax, 0x0F0F);
  EXPECT_EQ(r.es_di, &entry);
  m.pc().keyboard().resident_via_e0e0 = true;
  r = Registers{};
  r.ax = 0xF0F0;
  m.pc().Int(0x16, r);
  EXPECT_EQ(r.ax, 0x0F0F);
  EXPECT_EQ(r.es_di, nullptr);
  r.ax = 0xE0E0;
  m.pc().Int(0x16, r);
  EXPECT_EQ(r.ax, 0x1F1F);
  EXPECT_NE(m.pc().keyboard().bios_data_f0, 0u);
}

TEST(MouseTest, CellsAreEightPixelsAndTheScriptHoldsEachState) {
  TestMachine m;
  Registers r;
  r.ax = 0;
  m.pc().Int(0x33, r);
  EXPECT_EQ(r.ax, 0xFFFF);
  m.screen.Click(10, 3);
  m.pc().Poll();
  MouseStatus s = m.pc().mouse().State();
  EXPECT_EQ(s.x, 80);
  EXPECT_EQ(s.y, 24);
  EXPECT_EQ(s.buttons, 1);
  for (int i = 0; i < 4; ++i) m.pc().Poll();  // the press lasts its polls
  EXPECT_EQ(m.pc().mouse().State().buttons, 1);
  m.pc().Poll();
  EXPECT_EQ(m.pc().mouse().State().buttons, 0);
  r.ax = 8;
  r.cx = 0;
  r.dx = 49 * 8;
  m.pc().Int(0x33, r);
  m.pc().mouse().Update(0, 60 * 8, 2);
  r.ax = 3;
  m.pc().Int(0x33, r);
  EXPECT_EQ(r.dx, 49 * 8);  // clamped to the range
  EXPECT_EQ(r.bx, 2);
}

TEST(MouseTest, ResetFollowsTheRowsOnTheScreen) {
  TestMachine m;
  m.pc().video().LoadFont8x8();
  Registers r;
  r.ax = 0;
  m.pc().Int(0x33, r);
  EXPECT_EQ(m.pc().mouse().State().y, 25 * 8);  // centred on the 50-row screen
  m.screen.Mouse(0, 45, 0);
  m.pc().Poll();
  EXPECT_EQ(m.pc().mouse().State().y, 45 * 8);
  m.pc().video().SetMode(3);
  m.pc().mouse().Reset();
  m.pc().mouse().Update(0, 45 * 8, 0);
  EXPECT_EQ(m.pc().mouse().State().y, 24 * 8 + 7);
}

TEST(MouseTest, AbsentMouseLeavesTheRegistersAndShowIsACounter) {
  MachineConfig config;
  config.mouse = false;
  TestMachine without(config);
  Registers r;
  r.ax = 0;
  without.pc().Int(0x33, r);
  EXPECT_EQ(r.ax, 0);
  MouseDriver mouse(true);
  mouse.Reset();
  EXPECT_FALSE(mouse.PointerShown());
  mouse.Hide();
  mouse.Show();
  EXPECT_FALSE(mouse.PointerShown());  // two hides need two shows
  mouse.Show();
  mouse.Show();
  EXPECT_TRUE(mouse.PointerShown());
  mouse.Hide();
  EXPECT_FALSE(mouse.PointerShown());
}

TEST(ScreenReadingTest, RowsAsTextBytesAndAttributes) {
  TestMachine m;
  VideoMemory& mem = m.pc().video_memory();
  mem.Set(2, 0, 0xC9, 0x1F);
  mem.Set(2, 1, 0xCD, 0x1F);
  mem.Set(2, 79, 0xBB, 0x4E);
  EXPECT_EQ(ScreenRow(m.pc(), 2), "╔═" + std::string(77, ' ') + "╗");
  EXPECT_EQ(ScreenBytes(m.pc(), 2, 0, 2), "\xC9\xCD");
  EXPECT_EQ(ScreenBytes(m.pc(), 2, 78, 10), " \xBB");  // cut at the end of the row
  EXPECT_EQ(ScreenBytes(m.pc(), 25, 0, 5), "");        // below the screen
  EXPECT_EQ(AttrRow(m.pc(), 2).substr(0, 6), "1F1F07");
  EXPECT_EQ(AttrRow(m.pc(), 2).substr(158), "4E");
  EXPECT_EQ(ScreenRow(m.pc(), -1), "");
  const std::string text = ScreenText(m.pc());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST(SpeakerTest, TonesAreRecordedAndTakeTheirTime) {
  TestMachine m;
  const uint64_t start = m.pc().clock().NowMs();
  m.pc().speaker().Beep(1000, 70);
  m.pc().speaker().SoundOn(440);
  m.pc().DelayMs(30);
  m.pc().speaker().SoundOff();
  m.pc().speaker().SoundOff();  // already off: nothing more
  ASSERT_EQ(m.pc().speaker().tones().size(), 2u);
  EXPECT_EQ(m.pc().speaker().tones()[0].duration_ms, 70u);
  EXPECT_EQ(m.pc().speaker().tones()[1].frequency_hz, 440u);
  EXPECT_EQ(m.pc().speaker().tones()[1].duration_ms, 30u);
  EXPECT_EQ(m.pc().clock().NowMs() - start, 100u);
}

TEST(SpeakerTest, TheBellFollowsTheMachineConfigurationAndTonesAreRecordedEitherWay) {
  struct CountingBell : HeadlessFrontEnd {
    int bells = 0;
    void Bell(uint32_t, uint32_t) override { ++bells; }
  };
  for (const bool bell : {true, false}) {
    SCOPED_TRACE(bell ? "bell = yes" : "bell = no");
    MachineConfig config;
    config.bell = bell;
    TestMachine m(config);
    CountingBell front_end;
    m.pc().set_front_end(&front_end);
    m.pc().speaker().Beep(880, 100);
    m.pc().keyboard().Clear();
    for (size_t i = 0; i <= KeyboardBios::kBufferKeys; ++i) m.pc().keyboard().Push(0x1E61);
    EXPECT_EQ(front_end.bells, bell ? 2 : 0);  // the beep and the full type-ahead buffer
    EXPECT_EQ(m.pc().speaker().tones().size(), 2u);
    m.pc().set_front_end(&m.screen);
  }
}

TEST(PrinterTest, BytesAreAppendedToTheConfiguredFile) {
  TempFolder tmp;
  testing::WriteHostFile(tmp.path() / "printer.txt", "old\n");
  MachineConfig config;
  config.lpt1 = tmp.path() / "printer.txt";
  {
    TestMachine m(config);
    Registers r;
    r.ax = 0x0041;  // AH=0: print 'A'
    m.pc().Int(0x17, r);
    EXPECT_EQ(r.ah(), 0x90);
    m.pc().printer().Print("BC\n");
  }
  EXPECT_EQ(ReadHostFile(tmp.path() / "printer.txt"), "old\nABC\n");
  Printer none{std::filesystem::path{}};
  EXPECT_EQ(none.Print('x'), 0x90);  // discarded without complaint
}

}  // namespace
}  // namespace pc
