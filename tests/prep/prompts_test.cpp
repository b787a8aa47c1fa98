// The small shared operations: padding, the stop question with its keys, the alarm tones.
#include "prep/prompts.h"

#include <gtest/gtest.h>

#include "tests/prep/prep_rig.h"

namespace preptest {
namespace {

// PadText is tested on plain values, while ConfirmAbort and AlarmBeep take a session, so their
// tests build one on a rig's machine inside the Run callback and check the results there.
TEST(PadText, ModesWidthsAndTheLimit) {
  struct Case {
    const char* text;
    int width;
    prep::Pad mode;
    char fill;
    std::string padded;
  };
  // Text longer than the width comes back uncut: "abcdef" at width 3 keeps its six characters.
  const Case cases[] = {
      {"ab", 5, prep::Pad::kRight, ' ', "ab   "},   {"ab", 5, prep::Pad::kLeft, '.', "...ab"},
      {"ab", 5, prep::Pad::kCentre, '*', "*ab**"},  // after, before, after
      {"ab", 6, prep::Pad::kCentre, '*', "**ab**"}, {"abcdef", 3, prep::Pad::kLeft, ' ', "abcdef"},
      {"", 0, prep::Pad::kRight, ' ', ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prep::PadText(c.text, c.width, c.mode, c.fill), c.padded) << c.text << c.width;
  }
  // A width of 200 yields 80 characters, so the padded size is capped.
  EXPECT_EQ(prep::PadText("x", 200, prep::Pad::kRight).size(), 80u);
}

TEST(ConfirmAbort, OnlyEscAnsweredWithStopStopsAndExtendedKeysAreTakenWhole) {
  Rig rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 64\n");
  // One queue feeds all the calls below in order, so adding or moving a call shifts the keys every
  // later one reads; the last call must find it empty.
  rig.keys().Keys({kAltD, 'x', 'y', kEsc, kEsc, kEsc, kEnter});
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::Session& s = sr.session();
    EXPECT_FALSE(prep::ConfirmAbort(s)) << "Alt-D";
    EXPECT_EQ(gui::GetKey(sr.gui()), 'x') << "its scan code (a blank) was taken with it";
    EXPECT_FALSE(prep::ConfirmAbort(s)) << "another key";
    EXPECT_TRUE(prep::ConfirmAbort(s)) << "ESC, then ESC answers Stop";
    EXPECT_FALSE(prep::ConfirmAbort(s)) << "ESC, then Enter answers Go On";
    EXPECT_FALSE(prep::ConfirmAbort(s)) << "no key waiting";
  });
}

TEST(AlarmBeep, ThreeTonesWithPauses) {
  Rig rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 64\n");
  rig.machine().Run([&](pc::Pc& m) {
    SessionRig sr(rig);
    // Drops tones recorded earlier, so the count of three covers AlarmBeep alone.
    m.speaker().ClearTones();
    const uint64_t before = m.clock().NowMs();
    prep::AlarmBeep(sr.session());
    // Must be an ASSERT: it leaves the callback before the loop can index a missing tone.
    ASSERT_EQ(m.speaker().tones().size(), 3u);
    const uint32_t lengths[] = {80, 70, 70};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(m.speaker().tones()[i].frequency_hz, 1000u);
      EXPECT_EQ(m.speaker().tones()[i].duration_ms, lengths[i]);
    }
    // The tones total 80 + 70 + 70 = 220 ms, so a minimum of 340 leaves 120 ms for the pauses.
    EXPECT_GE(m.clock().NowMs() - before, 340u);
  });
}

}  // namespace
}  // namespace preptest
