// Transport failures: a target that goes away and comes back, one that stops answering in the
// middle of a session, and one that never answers.
// Each is a bounded wait, 02h (not ready) from the driver with a line in its log, and the next
// call connects again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/iscsi/target_env.h"
#include "tests/support/test_machine.h"
#include "zambios/iscsi_unit.h"

namespace zamiscsi {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Whether every thread of the process is in the stopped state ("T" in its stat line), waiting
// up to five seconds for them.
bool WaitUntilStopped(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
    bool all = true;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
      const std::string stat = ReadText(task.path() / "stat");
      const size_t close = stat.rfind(')');
      all = all && close != std::string::npos && close + 2 < stat.size() &&
            (stat[close + 2] == 'T' || stat[close + 2] == 't');
    }
    if (!ec && all) return true;
  }
  return false;
}

TEST(Connection, LostWhenTheTargetStopsAndBackWhenItReturns) {
  const std::filesystem::path dir = std::string(ZAM_ISCSI_STATE) + "-spare";
  // Started once for its ports (the first choice may be another build folder's), then
  // stopped: the unit meets a portal where nobody answers. Restarts keep the ports.
  ASSERT_TRUE(StartDaemon(dir, ZAM_ISCSI_SPARE_PORTAL, ZAM_ISCSI_SPARE_CONTROL));
  const auto target = LoadTarget(dir);
  ASSERT_TRUE(target);
  const int control = target->control;
  auto restart = [&] {
    const auto again =
        StartDaemon(dir, target->PortalPort(), control) ? LoadTarget(dir) : std::nullopt;
    return again && again->portal == target->portal && again->control == control;
  };
  ASSERT_TRUE(StopDaemon(dir, control));
  zamtest::TestMachine m("[driver]\nlog = driver.log\n[unit 0.3]\ntype = iscsi\nurl = " +
                         target->Url(target->disk) + "\ntimeout = 3\n");
  Calls calls(m.Boot());
  std::vector<uint8_t> block(512);
  // Out of reach at the first call: the configured unit is not ready (not absent, FFh), and
  // the pass-through's sense tells why.
  auto r = calls.Blocks(zambios::fn::kRead, 0x18, 0, 1, block.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), zambios::err::kNotReady);
  EXPECT_EQ(calls.Info(0x18).al(), zambios::err::kNotReady);
  EXPECT_EQ(calls.Pass(0x18, {0x12, 0, 0, 0, 36, 0}, block.data(), 36).al(),
            zambios::err::kNotReady);
  EXPECT_EQ(calls.Sense(0x18), std::vector<uint8_t>({0x02, 0x08, 0x00}));

  ASSERT_TRUE(restart());
  r = calls.Blocks(zambios::fn::kRead, 0x18, 0, 1, block.data());
  ASSERT_FALSE(r.carry) << "error " << int{r.al()};
  EXPECT_EQ(calls.Info(0x18).bl(), 0x00);  // the scan ran again: a fixed disk

  ASSERT_TRUE(StopDaemon(dir, control));
  for (int attempt = 0; attempt < 2; ++attempt) {  // lost, then refused on reconnecting
    const auto start = Clock::now();
    const auto r = calls.Blocks(zambios::fn::kRead, 0x18, 0, 1, block.data());
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al(), zambios::err::kNotReady);
    EXPECT_LT(SecondsSince(start), 5.0);  // the timeout, and room for a loaded machine
  }
  const std::string log = ReadText(m.Path("driver.log"));
  EXPECT_NE(log.find("connection lost at command 28h"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot log in"), std::string::npos) << log;

  ASSERT_TRUE(restart());
  // A new session: the target's reset report is taken by the unit, not passed on as a
  // medium change.
  r = calls.Blocks(zambios::fn::kRead, 0x18, 0, 1, block.data());
  EXPECT_FALSE(r.carry) << "error " << int{r.al()};

  // A daemon that stops answering in the middle of a session: the command times out. The
  // session is up and in use just before (a read that logs in again is not the case tested),
  // and every thread of the daemon has stopped before the command goes out: on a loaded machine
  // a thread takes the stop only when it next runs.
  const size_t before_last_read = ReadText(m.Path("driver.log")).size();
  r = calls.Blocks(zambios::fn::kRead, 0x18, 0, 1, block.data());
  ASSERT_FALSE(r.carry) << "error " << int{r.al()};
  const std::string last_read = ReadText(m.Path("driver.log")).substr(before_last_read);
  ASSERT_EQ(last_read.find("iscsi "), std::string::npos) << "the session was not up: " << last_read;
  const pid_t daemon = std::stoi(ReadText(dir / "pid"));
  ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
  ASSERT_TRUE(WaitUntilStopped(daemon)) << "tgtd " << daemon << " did not stop";
  const size_t before_timeout = ReadText(m.Path("driver.log")).size();
  const auto start = Clock::now();
  r = calls.Blocks(zambios::fn::kRead, 0x18, 0, 1, block.data());
  const double waited = SecondsSince(start);
  ::kill(daemon, SIGCONT);
  const std::string log_after = ReadText(m.Path("driver.log"));
  const std::string during = log_after.substr(before_timeout);
  EXPECT_TRUE(r.carry) << during;
  EXPECT_EQ(r.al(), zambios::err::kNotReady);
  EXPECT_GE(waited, 2.5) << during;
  EXPECT_LT(waited, 6.0) << during;
  EXPECT_NE(during.find("command 28h timed out after 3 s; the next call connects again\n"),
            std::string::npos)
      << during;
  // One line per event, each a driver call or a unit's report.
  std::istringstream lines(log_after);
  for (std::string line; std::getline(lines, line);) {
    const bool call = line.size() > 3 && line[2] == 'h' && line[3] == ' ';
    EXPECT_TRUE(call || line.starts_with("iscsi ") || line.starts_with("driver started")) << line;
  }
  r = calls.Blocks(zambios::fn::kRead, 0x18, 0, 1, block.data());
  EXPECT_FALSE(r.carry) << "error " << int{r.al()};
  m.PowerOff();
  EXPECT_TRUE(StopDaemon(dir, control));
}

// A listener that takes connections and never says a word.
class SilentPortal {
 public:
  SilentPortal() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~SilentPortal() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(Connection, ATargetThatNeverAnswersTimesOut) {
  SilentPortal silent;
  zambios::RealUnitConfig config;
  config.kind = zambios::RealUnitKind::kIscsi;
  config.url = "iscsi://127.0.0.1:" + std::to_string(silent.port()) + "/iqn.x:silent/1";
  std::string why;
  config.address = *zambios::ParseIscsiUrl(config.url, &why);
  config.timeout_s = 1;
  std::vector<std::string> log;
  zambios::IscsiUnit unit(config, [&log](const std::string& l) { log.push_back(l); });
  const uint8_t tur[6] = {};
  const auto start = Clock::now();
  const zambios::ScsiResult r = unit.Execute(zambios::ScsiCommand{
      tur, nullptr, 0, zambios::DataDirection::kNone, zambios::Origin::kDriverFunction});
  EXPECT_LT(SecondsSince(start), 3.5);
  EXPECT_EQ(r.sense_key(), 0x02);
  EXPECT_EQ(r.asc(), 0x08);
  EXPECT_EQ(r.ascq(), 0x01);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("no login within the timeout"), std::string::npos) << log[0];
  EXPECT_FALSE(unit.connected());
}

}  // namespace
}  // namespace zamiscsi
