#include "tools/screenshot/shot_front_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace {

using shots::ParseKeyScript;
using shots::ShotFrontEnd;

void Write(pc::Pc& machine, int row, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    machine.video_memory().Set(row, static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x07);
  }
  machine.video_memory().Touch();
}

// A bare machine driven by a script.
struct Scripted {
  explicit Scripted(const std::string& script)
      : clock(new pc::VirtualClock(pc::DosDate{1994, 6, 15, 3}, pc::DosTime{10, 0, 0, 0})),
        screen(ParseKeyScript(script), *clock),
        machine(pc::MachineConfig{}, std::unique_ptr<pc::Clock>(clock), &screen,
                pc::ProgramInfo{}) {}
  // Runs body; answers whether the script's end stopped it.
  bool Run(const std::function<void(pc::Pc&)>& body) {
    try {
      pc::RunProgram(machine, body);
    } catch (const shots::ScriptFinished&) {
      return true;
    }
    return false;
  }
  pc::VirtualClock* clock;  // owned by the machine
  ShotFrontEnd screen;
  pc::Pc machine;
};

std::string Row0(const shots::ScreenCapture& screen) {
  return screen.Text().substr(0, screen.Text().find('\n'));
}

// Each key draws its screen in two halves with a poll between them (as a menu polls the mouse
// while it draws); a shot shows the whole screen, taken when the program waits again.
TEST(ShotFrontEnd, ShotsShowTheScreenThatWaitsForTheNextKey) {
  Scripted run("shot first a b shot second c");
  const ShotFrontEnd& screen = run.screen;
  const bool stopped = run.Run([](pc::Pc& machine) {
    Write(machine, 0, "start");
    for (;;) {
      const uint8_t key = pc::keys::CharOf(machine.keyboard().ReadKey());
      Write(machine, 0, std::string("half ") + char(key) + "    ");
      machine.Poll();
      Write(machine, 0, std::string("whole ") + char(key));
    }
  });
  EXPECT_TRUE(stopped);
  ASSERT_EQ(screen.shots().size(), 2u);
  EXPECT_EQ(screen.shots()[0].name, "first");
  EXPECT_EQ(Row0(screen.shots()[0].screen), "start");
  EXPECT_EQ(screen.shots()[1].name, "second");
  EXPECT_EQ(Row0(screen.shots()[1].screen), "whole b");
  ASSERT_TRUE(screen.end_screen());
  EXPECT_EQ(Row0(*screen.end_screen()), "whole c");
  EXPECT_EQ(screen.pending(), nullptr);
}

// A busy program (a scan, say) polls without ever waiting: a shot after a wait or a pause is
// taken at once, and the script's end stops the program there.
TEST(ShotFrontEnd, BusyProgramsAfterWaitsAndPauses) {
  const auto counter = [](pc::Pc& machine) {
    for (uint64_t n = 0;; ++n) {
      Write(machine, 0, std::to_string(machine.clock().NowMs()));
      machine.Poll();
    }
  };
  Scripted run_waited("wait \"500\" shot w");
  const ShotFrontEnd& waited = run_waited.screen;
  EXPECT_TRUE(run_waited.Run(counter));
  ASSERT_EQ(waited.shots().size(), 1u);
  EXPECT_EQ(Row0(waited.shots()[0].screen), "500");

  Scripted run_paused("pause 2000 shot p");
  const ShotFrontEnd& paused = run_paused.screen;
  EXPECT_TRUE(run_paused.Run(counter));
  ASSERT_EQ(paused.shots().size(), 1u);
  EXPECT_NEAR(std::stoi(Row0(paused.shots()[0].screen)), 2000, 2);
}

TEST(ShotFrontEnd, PausesLetTimePassWhileTheProgramWaits) {
  Scripted run("pause 60000 x");
  uint64_t ms_at_key = 0;
  run.Run([&](pc::Pc& machine) {
    machine.keyboard().ReadKey();
    ms_at_key = machine.clock().NowMs();
  });
  EXPECT_GE(ms_at_key, 60000u);
  EXPECT_LT(ms_at_key, 61000u);
}

TEST(ShotFrontEnd, AWaitThatIsNeverMetFails) {
  Scripted run("\n wait \"never\"");
  try {
    run.Run([](pc::Pc& machine) {
      Write(machine, 0, "always the same");
      machine.keyboard().ReadKey();
    });
    ADD_FAILURE() << "the wait passed";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("line 2: the screen did not show \"never\" within 600 s", 0), 0u) << what;
    EXPECT_NE(what.find("always the same"), std::string::npos) << what;
  }
}

// A program that only polls, taking keys (a scan, say) or leaving them: a shot without a wait or
// pause before it, the script's end, or a key never taken fail instead of holding for good.
TEST(ShotFrontEnd, AProgramThatNeverWaitsFailsInsteadOfHanging) {
  const auto takes_keys = [](pc::Pc& machine) {
    for (;;) {
      if (machine.keyboard().PeekKey()) machine.keyboard().ReadKey();
    }
  };
  const auto leaves_keys = [](pc::Pc& machine) {
    for (;;) machine.Poll();
  };
  const struct {
    const char* script;
    std::function<void(pc::Pc&)> body;
    const char* error;
  } cases[] = {
      {"x\nshot busy", takes_keys, "line 2: the program did not wait for input within 600 s"},
      {"x", takes_keys, "the script's end: the program did not wait for input within 600 s"},
      {"x shot busy", leaves_keys, "line 1: the program did not take its key within 600 s"},
      {"x", leaves_keys, "the script's end: the program did not take its key within 600 s"},
  };
  for (const auto& c : cases) {
    Scripted run(c.script);
    try {
      run.Run(c.body);
      ADD_FAILURE() << "no error for " << c.script;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

TEST(ShotFrontEnd, AProgramThatEndsEarlyLeavesItsStepsPending) {
  Scripted run("q shot after");
  const ShotFrontEnd& screen = run.screen;
  EXPECT_FALSE(run.Run([](pc::Pc& machine) { machine.keyboard().ReadKey(); }));
  ASSERT_NE(screen.pending(), nullptr);
  EXPECT_EQ(screen.pending()->text, "after");
  EXPECT_TRUE(screen.shots().empty());
}

}  // namespace
