// The formatter's scan of a target daemon's disk that goes away in the middle of the scan: the
// daemon killed (the connection drops, and reconnecting is refused) or stopped (commands time
// out). The scan ends at once with the driver's words, counts no block for the lost commands,
// sends no REASSIGN BLOCKS although reassignment was allowed, and its listing ends with the
// statistics as every listing does.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>

#include "prep/batch_scan.h"
#include "tests/iscsi/target_env.h"
#include "tests/support/test_machine.h"

namespace zamiscsi {
namespace {

using ScanClock = std::chrono::steady_clock;

// Sends the daemon a signal once a third of the area is done.
class SignalAtAThird : public prep::BatchObserver {
 public:
  SignalAtAThird(pid_t daemon, int signal) : daemon_(daemon), signal_(signal) {}
  void Progress(const prep::ScanJob&, int64_t done, int64_t total) override {
    if (sent_at_ < 0 && done * 3 >= total) {
      ::kill(daemon_, signal_);
      sent_at_ = done;
    }
  }
  int64_t sent_at() const { return sent_at_; }

 private:
  pid_t daemon_;
  int signal_;
  int64_t sent_at_ = -1;
};

TEST(ScanOnTheTarget, ALostTargetEndsTheScanWithTheDriversWordsAndReassignsNothing) {
  struct Case {
    const char* what;
    int signal;
  };
  for (const Case& c : {Case{"the daemon killed", SIGKILL}, Case{"the daemon stopped", SIGSTOP}}) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path dir = std::string(ZAM_ISCSI_STATE) + "-scan";
    ASSERT_TRUE(StartDaemon(dir, ZAM_ISCSI_SPARE_PORTAL, ZAM_ISCSI_SPARE_CONTROL));
    const auto target = LoadTarget(dir);
    ASSERT_TRUE(target);
    const pid_t daemon = std::stoi(ReadText(dir / "pid"));
    zamtest::TestMachine m("[driver]\nlog = driver.log\n[unit 0.3]\ntype = iscsi\nurl = " +
                           target->Url(target->disk) + "\ntimeout = 3\n");
    prep::BatchScanRequest request;
    request.kind = prep::ScanKind::kSurface;
    request.address = 0x18;
    request.remap = true;
    request.listing = true;
    SignalAtAThird observer(daemon, c.signal);
    prep::BatchScanReport report;
    m.Boot("ZAMPREP.EXE");
    const auto start = ScanClock::now();
    m.Run([&](pc::Pc& pc) { report = prep::RunBatchScan(pc, request, observer); });
    const double seconds = std::chrono::duration<double>(ScanClock::now() - start).count();
    m.PowerOff();
    if (c.signal == SIGSTOP) ::kill(daemon, SIGCONT);
    EXPECT_TRUE(StopDaemon(dir, target->control));

    ASSERT_GE(observer.sent_at(), 0) << "the scan ended before the signal";
    // One command's timeout and the login's, with room for a loaded machine.
    EXPECT_LT(seconds, 15.0);
    EXPECT_EQ(report.unit_lost, "Drive Not Ready or Present (Logical Unit Communication Failure)");
    EXPECT_FALSE(report.completed);
    EXPECT_LT(report.blocks_moved, report.blocks) << "the scan went on over the whole disk";
    EXPECT_TRUE(report.results.bad_blocks.empty()) << "a lost command counted as a bad block";
    EXPECT_EQ(report.results.reassign_commands, 0);
    std::istringstream log(ReadText(m.Path("driver.log")));
    for (std::string line; std::getline(log, line);) {
      EXPECT_EQ(line.find("cdb 07 "), std::string::npos) << "REASSIGN BLOCKS was sent: " << line;
    }
    const std::string end =
        "--Start of Listing--\r\n<Drive Stopped Answering>\r\n---End of Listing---\r\n\r\n"
        "STATISTICS: Total Bad Blocks   = 0\r\n            Total Remap Errors = 0\r\n\r\n"
        "ERRORS PER PARTITIONS:\r\nUnPartitioned 0\r\n\r\n\r\n";
    EXPECT_TRUE(report.listing.ends_with(end)) << report.listing;
  }
}

}  // namespace
}  // namespace zamiscsi
