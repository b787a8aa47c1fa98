// The SG_IO unit through its transport seam: the requests it builds, how it reads their
// answers, and what the driver makes of them. No /dev/sg device is needed.
#include "zambios/sg_unit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "tests/support/test_machine.h"
#include "zambios/driver.h"

namespace zambios {
namespace {

// Records every request and answers each from a queue of canned replies.
struct Reply {
  int error = 0;  // errno of the ioctl
  uint8_t status = 0;
  uint16_t host_status = 0;
  uint16_t driver_status = 0;
  int resid = 0;
  std::vector<uint8_t> sense{};
  std::vector<uint8_t> data{};  // copied into the data buffer
};

struct Seen {
  int direction = 0;
  std::vector<uint8_t> cdb;
  unsigned dxfer_len = 0;
  unsigned timeout_ms = 0;
  unsigned mx_sb_len = 0;
  std::vector<uint8_t> data_out;
};

class FakeTransport : public SgTransport {
 public:
  struct Shared {
    std::deque<Reply> replies;
    std::vector<Seen> seen;
    int opens = 0;
    int closes = 0;
    bool refuse_open = false;
  };
  explicit FakeTransport(Shared* s) : s_(s) {}
  bool Open(const std::filesystem::path&, std::string* why) override {
    ++s_->opens;
    if (s_->refuse_open) *why = "cannot open: No such device";
    return !s_->refuse_open;
  }
  int Submit(sg_io_hdr_t& h) override {
    Seen seen;
    seen.direction = h.dxfer_direction;
    seen.cdb.assign(h.cmdp, h.cmdp + h.cmd_len);
    seen.dxfer_len = h.dxfer_len;
    seen.timeout_ms = h.timeout;
    seen.mx_sb_len = h.mx_sb_len;
    if (h.dxfer_direction == SG_DXFER_TO_DEV) {
      const auto* p = static_cast<const uint8_t*>(h.dxferp);
      seen.data_out.assign(p, p + h.dxfer_len);
    }
    s_->seen.push_back(seen);
    Reply r = s_->replies.empty() ? Reply{} : s_->replies.front();
    if (!s_->replies.empty()) s_->replies.pop_front();
    if (r.error) return r.error;
    h.status = r.status;
    h.masked_status = r.status >> 1;
    h.host_status = r.host_status;
    h.driver_status = r.driver_status;
    h.resid = r.resid;
    const size_t n = std::min<size_t>(r.sense.size(), h.mx_sb_len);
    if (n > 0) std::memcpy(h.sbp, r.sense.data(), n);
    h.sb_len_wr = static_cast<unsigned char>(n);
    if (h.dxfer_direction == SG_DXFER_FROM_DEV && !r.data.empty()) {
      std::memcpy(h.dxferp, r.data.data(), std::min<size_t>(r.data.size(), h.dxfer_len));
    }
    return 0;
  }
  void Close() override { ++s_->closes; }

 private:
  Shared* s_;
};

RealUnitConfig SgConfig() {
  RealUnitConfig c;
  c.kind = RealUnitKind::kSg;
  c.device = "/dev/sg7";
  c.timeout_s = 30;
  c.format_timeout_s = 7200;
  return c;
}

class SgUnitTest : public ::testing::Test {
 protected:
  SgUnitTest()
      : unit_(
            SgConfig(), [this](const std::string& line) { log_.push_back(line); },
            std::make_unique<FakeTransport>(&shared_)) {}

  ScsiResult Run(std::vector<uint8_t> cdb, uint8_t* data, size_t capacity, DataDirection d) {
    cdb_ = std::move(cdb);
    return unit_.Execute(ScsiCommand{cdb_, data, capacity, d, Origin::kPassThrough});
  }

  FakeTransport::Shared shared_;
  std::vector<std::string> log_;
  std::vector<uint8_t> cdb_;
  SgUnit unit_;
};

TEST_F(SgUnitTest, RequestsCarryDirectionLengthAndTheTimeoutOfTheirCommand) {
  std::vector<uint8_t> buffer(65536, 0xAB);
  // READ CAPACITY teaches the block length that sizes a WRITE(10) to its blocks, not to the
  // whole buffer the caller offers.
  shared_.replies.push_back(Reply{.data = {0, 0, 0xFF, 0xFF, 0, 0, 2, 0}});
  EXPECT_TRUE(
      Run({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, buffer.data(), 8, DataDirection::kFromDevice).good());
  EXPECT_TRUE(
      Run({0x2A, 0, 0, 0, 0, 5, 0, 0, 3, 0}, buffer.data(), buffer.size(), DataDirection::kToDevice)
          .good());
  EXPECT_TRUE(
      Run({0x04, 0, 0, 0, 0, 0}, buffer.data(), buffer.size(), DataDirection::kToDevice).good());
  EXPECT_TRUE(Run({0x00, 0, 0, 0, 0, 0}, nullptr, 0, DataDirection::kFromDevice).good());
  ASSERT_EQ(shared_.seen.size(), 4u);
  EXPECT_EQ(shared_.seen[0].direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(shared_.seen[0].dxfer_len, 8u);
  EXPECT_EQ(shared_.seen[0].timeout_ms, 30000u);
  EXPECT_EQ(shared_.seen[0].mx_sb_len, SgUnit::kSenseBytes);
  EXPECT_EQ(shared_.seen[1].direction, SG_DXFER_TO_DEV);
  EXPECT_EQ(shared_.seen[1].dxfer_len, 3u * 512);
  EXPECT_EQ(shared_.seen[1].cdb, std::vector<uint8_t>({0x2A, 0, 0, 0, 0, 5, 0, 0, 3, 0}));
  // FORMAT UNIT without a defect list sends nothing and may run for hours.
  EXPECT_EQ(shared_.seen[2].direction, SG_DXFER_NONE);
  EXPECT_EQ(shared_.seen[2].timeout_ms, 7200u * 1000);
  EXPECT_EQ(shared_.seen[3].direction, SG_DXFER_NONE);
  EXPECT_EQ(shared_.opens, 1);
}

TEST_F(SgUnitTest, AWriteLongerThanTheBufferIsRefusedBeforeItReachesTheDevice) {
  shared_.replies.push_back(Reply{.data = {0, 0, 0xFF, 0xFF, 0, 0, 2, 0}});
  uint8_t buffer[1024] = {};
  ASSERT_TRUE(Run({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, buffer, 8, DataDirection::kFromDevice).good());
  const ScsiResult r =
      Run({0x2A, 0, 0, 0, 0, 0, 0, 0, 4, 0}, buffer, sizeof(buffer), DataDirection::kToDevice);
  EXPECT_EQ(r.host, HostStatus::kOverrun);
  EXPECT_EQ(shared_.seen.size(), 1u);
}

TEST_F(SgUnitTest, ShortReadsCountTheResidueAndDescriptorSenseBecomesFixed) {
  uint8_t buffer[96] = {};
  shared_.replies.push_back(Reply{.resid = 60, .data = {0x00, 0x80}});
  ScsiResult r = Run({0x12, 0, 0, 0, 96, 0}, buffer, sizeof(buffer), DataDirection::kFromDevice);
  EXPECT_TRUE(r.good());
  EXPECT_EQ(r.transferred, 36u);

  // Unrecovered read error at block 0x12345678 in descriptor format.
  shared_.replies.push_back(Reply{.status = kStatusCheckCondition,
                                  .driver_status = 0x08,
                                  .sense = {0x72, 0x03, 0x11, 0x00, 0, 0, 0,    12,   0x00, 0x0A,
                                            0x80, 0,    0,    0,    0, 0, 0x12, 0x34, 0x56, 0x78}});
  r = Run({0x28, 0, 0x12, 0x34, 0x56, 0x78, 0, 0, 1, 0}, buffer, sizeof(buffer),
          DataDirection::kFromDevice);
  EXPECT_EQ(r.status, kStatusCheckCondition);
  EXPECT_EQ(r.sense[0], 0xF0);
  EXPECT_EQ(r.sense_key(), 0x03);
  EXPECT_EQ(r.asc(), 0x11);
  EXPECT_EQ(r.information(), 0x12345678u);

  // CHECK CONDITION without any sense bytes never passes for success.
  shared_.replies.push_back(Reply{.status = kStatusCheckCondition});
  r = Run({0x00, 0, 0, 0, 0, 0}, nullptr, 0, DataDirection::kNone);
  EXPECT_EQ(r.status, kStatusCheckCondition);
  EXPECT_EQ(r.sense_key(), 0x04);
}

TEST_F(SgUnitTest, DeviceFailuresAreNotReadyWithALogLineAndTheDeviceOpensAgain) {
  struct Case {
    Reply reply;
    uint8_t ascq;
    const char* logged;
  };
  const Case cases[] = {
      {Reply{.host_status = 0x03}, 0x01, "timed out"},
      {Reply{.driver_status = 0x06}, 0x01, "timed out"},
      {Reply{.error = ENODEV}, 0x00, "failed: No such device"},
      {Reply{.host_status = 0x01}, 0x00, "host adapter status 01h"},
  };
  int opens = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    shared_.replies.push_back(c.reply);
    const ScsiResult r = Run({0x00, 0, 0, 0, 0, 0}, nullptr, 0, DataDirection::kNone);
    EXPECT_EQ(r.status, kStatusCheckCondition);
    EXPECT_EQ(r.sense_key(), 0x02);
    EXPECT_EQ(r.asc(), 0x08);
    EXPECT_EQ(r.ascq(), c.ascq);
    ASSERT_FALSE(log_.empty());
    EXPECT_NE(log_.back().find(c.logged), std::string::npos) << log_.back();
    EXPECT_EQ(log_.back().rfind("sg /dev/sg7: ", 0), 0u) << log_.back();
    EXPECT_EQ(shared_.opens, opens);
    // The next command opens the device again and goes through.
    EXPECT_TRUE(Run({0x00, 0, 0, 0, 0, 0}, nullptr, 0, DataDirection::kNone).good());
    EXPECT_EQ(shared_.opens, ++opens);
  }
}

TEST_F(SgUnitTest, ADeviceThatCannotBeOpenedIsNotReadyUntilItCanBe) {
  shared_.refuse_open = true;
  const ScsiResult r = Run({0x00, 0, 0, 0, 0, 0}, nullptr, 0, DataDirection::kNone);
  EXPECT_EQ(r.sense_key(), 0x02);
  EXPECT_TRUE(shared_.seen.empty());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("No such device"), std::string::npos);
  shared_.refuse_open = false;
  EXPECT_TRUE(Run({0x00, 0, 0, 0, 0, 0}, nullptr, 0, DataDirection::kNone).good());
}

TEST_F(SgUnitTest, TheDriversFigureQueriesAreAskedAgainOnlyWhenTheyMayHaveChanged) {
  const std::vector<uint8_t> capacity_cdb = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  uint8_t data[8] = {};
  auto figures = [&](Origin origin) {
    std::fill(std::begin(data), std::end(data), 0);
    return unit_.Execute(
        ScsiCommand{capacity_cdb, data, sizeof(data), DataDirection::kFromDevice, origin});
  };
  auto other = [&](std::vector<uint8_t> cdb, Reply reply) {
    shared_.replies.push_back(std::move(reply));
    cdb_ = std::move(cdb);
    // Only what the command does to the figures' answers counts here.
    static_cast<void>(
        unit_.Execute(ScsiCommand{cdb_, nullptr, 0, DataDirection::kNone, Origin::kPassThrough}));
  };
  const Reply capacity{.data = {0, 0, 0x0F, 0xFF, 0, 0, 2, 0}};
  struct Step {
    const char* what;
    std::function<void()> between;
    bool asks_again;
  };
  const Step steps[] = {
      {"first question", [] {}, true},
      {"after a read",
       [&] {
         other({0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
       },
       false},
      {"after a unit attention",
       [&] {
         other({0x00, 0, 0, 0, 0, 0},
               Reply{.status = kStatusCheckCondition,
                     .sense = {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x2A, 0x09}});
       },
       true},
      {"after MODE SELECT",
       [&] {
         other({0x15, 0x10, 0, 0, 0, 0}, {});
       },
       true},
      {"after START STOP UNIT",
       [&] {
         other({0x1B, 0, 0, 0, 1, 0}, {});
       },
       true},
      {"after a device failure",
       [&] {
         other({0x00, 0, 0, 0, 0, 0}, {.host_status = 3});
       },
       true},
      {"with nothing between", [] {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.between();
    const size_t sent = shared_.seen.size();
    if (step.asks_again) shared_.replies.push_back(capacity);
    const ScsiResult r = figures(Origin::kDriverFunction);
    EXPECT_TRUE(r.good());
    EXPECT_EQ(r.transferred, 8u);
    EXPECT_EQ(data[3], 0xFF);
    EXPECT_EQ(shared_.seen.size(), sent + (step.asks_again ? 1 : 0));
  }
  // A program's own READ CAPACITY always reaches the device.
  const size_t sent = shared_.seen.size();
  shared_.replies.push_back(capacity);
  EXPECT_TRUE(figures(Origin::kPassThrough).good());
  EXPECT_EQ(shared_.seen.size(), sent + 1);
}

// Through the driver: a CHECK CONDITION is AL = 02h with the sense kept for REQUEST SENSE; a
// device failure on a block read is 02h (not ready) with the unit's line in the log.
TEST(SgUnitBehindTheDriver, SenseWaitsForRequestSenseAndADeviceFailureIsNotReady) {
  FakeTransport::Shared shared;
  std::vector<std::string> log;
  HostAdapterDriver driver(DriverConfig{});
  driver.AttachUnit(0x08, std::make_unique<SgUnit>(
                              SgConfig(), [&log](const std::string& l) { log.push_back(l); },
                              std::make_unique<FakeTransport>(&shared)));
  const std::vector<uint8_t> fixed_sense = {0xF0, 0, 0x03, 0, 0, 0x10, 0, 10, 0, 0, 0, 0, 0x11};
  shared.replies = {
      Reply{.data = {0x00}},                                         // the driver's INQUIRY: a disk
      Reply{},                                                       // TEST UNIT READY
      Reply{.status = kStatusCheckCondition, .sense = fixed_sense},  // the pass-through
      Reply{.data = {11, 0, 0, 8, 0, 0, 0x10, 0, 0, 0, 2, 0}},       // MODE SENSE: 4096 x 512
      Reply{.host_status = 0x03},                                    // READ(10) times out
  };
  uint8_t cdb[10] = {0x28, 0, 0, 0, 0x10, 0, 0, 0, 1, 0};
  uint8_t buffer[512] = {};
  DriverRequest r;
  r.si = kSignature;
  r.ax = 0xFF08;  // pass-through to target 1, LUN 0
  r.ds_di = cdb;
  r.dx = sizeof(cdb);
  r.es_bx = buffer;
  r.cx = sizeof(buffer);
  driver.Call(r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), 0x02);
  uint8_t request_sense[6] = {0x03, 0, 0, 0, 18, 0};
  uint8_t sense[18] = {};
  r = DriverRequest{};
  r.si = kSignature;
  r.ax = 0xFF08;
  r.ds_di = request_sense;
  r.dx = 6;
  r.es_bx = sense;
  r.cx = sizeof(sense);
  driver.Call(r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(sense[2], 0x03);
  EXPECT_EQ(sense[12], 0x11);
  EXPECT_EQ(sense[5], 0x10);
  EXPECT_EQ(shared.seen.size(), 3u);  // REQUEST SENSE was answered by the driver

  r = DriverRequest{};
  r.si = kSignature;
  r.ax = 0x0208;  // read one block of the unit at 0.1.0
  r.cx = 1;
  r.es_bx = buffer;
  driver.Call(r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kNotReady);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("timed out"), std::string::npos);
}

// A configured unit that cannot be reached at its first call is there all the same: every
// call fails with 02h (not ready), never FFh, the pass-through's sense is answered without
// another attempt, and the bus scan runs again once the device answers.
TEST(SgUnitBehindTheDriver, AnUnreachableUnitIsNotReadyUntilItAnswers) {
  FakeTransport::Shared shared;
  shared.refuse_open = true;
  std::vector<std::string> log;
  HostAdapterDriver driver(DriverConfig{});
  driver.AttachUnit(0x08, std::make_unique<SgUnit>(
                              SgConfig(), [&log](const std::string& l) { log.push_back(l); },
                              std::make_unique<FakeTransport>(&shared)));
  uint8_t tur[6] = {};
  uint8_t buffer[512] = {};
  auto call = [&driver](uint16_t ax, uint16_t bx, uint16_t cx, void* di, void* es_bx) {
    DriverRequest r;
    r.si = kSignature;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = di ? 6 : 0;
    r.ds_di = di;
    r.es_bx = es_bx;
    driver.Call(r);
    return r;
  };
  struct Case {
    const char* name;
    uint16_t ax, bx, cx;
    void* cdb;
  };
  const Case cases[] = {
      {"read", 0x0208, 0, 1, nullptr},
      {"unit information", 0x0508, 0, 0, nullptr},
      {"the unit itself", 0x0508, 1, 0, nullptr},
      {"ready check", 0x0608, 9, 0, nullptr},
      {"lock", 0x0D08, 0, 1, nullptr},
      {"pass-through", 0xFF08, 0, 0, tur},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int opens = shared.opens;
    const DriverRequest r = call(c.ax, c.bx, c.cx, c.cdb, buffer);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al(), err::kNotReady);
    EXPECT_EQ(shared.opens, opens + 1);  // each call tries again
  }
  uint8_t request_sense[6] = {0x03, 0, 0, 0, 18, 0};
  const int opens = shared.opens;
  DriverRequest r = call(0xFF08, 0, 18, request_sense, buffer);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(buffer[2] & 0x0F, 0x02);
  EXPECT_EQ(buffer[12], 0x08);  // logical unit communication failure
  EXPECT_EQ(shared.opens, opens);
  EXPECT_TRUE(shared.seen.empty());
  EXPECT_EQ(log.size(), std::size(cases));

  shared.refuse_open = false;
  shared.replies = {
      Reply{.data = {0x00}},                                    // the bus scan's INQUIRY
      Reply{},                                                  // TEST UNIT READY
      Reply{.data = {11, 0, 0, 8, 0, 0, 0x10, 0, 0, 0, 2, 0}},  // MODE SENSE: 4096 x 512
      Reply{},                                                  // READ(10)
  };
  r = call(0x0208, 0, 1, nullptr, buffer);
  EXPECT_FALSE(r.carry) << "error " << int{r.al()};
  ASSERT_EQ(shared.seen.size(), 4u);
  EXPECT_EQ(shared.seen[0].cdb[0], 0x12);
  EXPECT_EQ(shared.seen[3].cdb[0], 0x28);
}

// Function 05h's figures from what a real target answers: a disk larger than the driver's
// 24-bit block numbers (the descriptor's count FFFFFFh, READ CAPACITY the truth) is capped;
// a disk without MODE SENSE(6) is measured by READ CAPACITY alone; a tape gives no block
// count and takes its block length from the descriptor or, when the descriptor has none, from
// READ BLOCK LIMITS with equal limits.
TEST(SgUnitBehindTheDriver, UnitInformationFiguresOfRealTargets) {
  struct Case {
    const char* name;
    std::vector<Reply> replies;  // after the bus scan's INQUIRY and TEST UNIT READY
    uint8_t type = 0;
    bool fails = false;
    uint16_t block_size = 0;
    uint32_t last_block = 0;
  };
  const Case cases[] = {
      {"a large disk",
       {Reply{.data = {11, 0, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0}},
        Reply{.data = {0x01, 0x23, 0x45, 0x67, 0, 0, 0x10, 0}}},
       0x00,
       false,
       4096,
       0xFFFFFF},
      {"a disk that refuses MODE SENSE(6)",
       {Reply{.status = kStatusCheckCondition,
              .sense = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0}},
        Reply{.data = {0, 0, 0x0F, 0xFF, 0, 0, 2, 0}}},
       0x00,
       false,
       512,
       0xFFF},
      {"a tape with a block length in its descriptor",
       {Reply{.data = {11, 0, 0x10, 8, 0, 0, 0, 0, 0, 0, 4, 0}}},
       0x01,
       false,
       1024,
       0},
      {"a tape whose limits are equal",
       {Reply{.data = {11, 0, 0x10, 8}}, Reply{.data = {0, 0, 2, 0, 2, 0}}},
       0x01,
       false,
       512,
       0},
      {"a tape in variable-block mode",
       {Reply{.data = {11, 0, 0x10, 8}}, Reply{.data = {0, 0xFF, 0xFF, 0xFF, 0, 1}}},
       0x01,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport::Shared shared;
    HostAdapterDriver driver(DriverConfig{});
    driver.AttachUnit(0x00, std::make_unique<SgUnit>(SgConfig(), nullptr,
                                                     std::make_unique<FakeTransport>(&shared)));
    shared.replies = {Reply{.data = {c.type, c.type == 1 ? uint8_t{0x80} : uint8_t{0}}}, Reply{}};
    shared.replies.insert(shared.replies.end(), c.replies.begin(), c.replies.end());
    DriverRequest r;
    r.si = kSignature;
    r.ax = 0x0500;
    driver.Call(r);
    EXPECT_TRUE(shared.replies.empty());  // every answer was asked for
    if (c.fails) {
      EXPECT_TRUE(r.carry);
      continue;
    }
    ASSERT_FALSE(r.carry) << "error " << int{r.al()};
    EXPECT_EQ(r.ax, c.block_size);
    EXPECT_EQ(r.bl(), c.type == 1 ? devtype::kTape : devtype::kDisk);
    EXPECT_EQ((uint32_t{r.ch()} << 16) | r.dx, c.last_block);
  }
}

// Function 05h's device type for what a real target says in INQUIRY bytes 0 and 1.
TEST(SgUnitBehindTheDriver, DeviceTypeFromInquiry) {
  struct Case {
    uint8_t type;
    uint8_t rmb;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x00}, {0x00, 0x80, 0x80}, {0x07, 0x80, 0x80}, {0x07, 0x00, 0x07},
      {0x05, 0x80, 0x05}, {0x01, 0x80, 0x01}, {0x08, 0x00, 0x08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.rmb));
    FakeTransport::Shared shared;
    HostAdapterDriver driver(DriverConfig{});
    driver.AttachUnit(0x00, std::make_unique<SgUnit>(SgConfig(), nullptr,
                                                     std::make_unique<FakeTransport>(&shared)));
    shared.replies = {Reply{.data = {c.type, c.rmb}}, Reply{}};
    DriverRequest r;
    r.si = kSignature;
    r.ax = 0x0500;
    r.bx = 1;  // the unit, with or without a medium
    driver.Call(r);
    EXPECT_EQ(r.bl(), c.expected);
  }
}

}  // namespace
}  // namespace zambios
