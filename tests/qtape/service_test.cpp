// The module served over its socket: packets from hosts, malformed ones, hosts that leave, the
// endpoint's life, and whole-file round trips through the tapehost program. The driver is an
// in-memory tape; the service runs on a thread of the test.
#include "qtape/service.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qtape/endpoint.h"
#include "qtape/host_link.h"
#include "qtape/tape_module.h"
#include "tests/qtape/memory_tape.h"
#include "tests/qtape/service_fixture.h"

namespace qtape {
namespace {

TEST_F(ServiceTest, RoundTripsOfWholeFilesThroughTapehost) {
  struct Case {
    size_t bytes;
    const char* write_output;
  };
  const Case cases[] = {
      {1 << 20, "status 8000h: done; bytes 1048576\nmark status 8000h: done\n"},
      {(1 << 20) + 100,
       "padded the last block with 412 zero bytes\nstatus 8000h: done; bytes 1049088\n"
       "mark status 8000h: done\n"},
  };
  ASSERT_EQ(Tapehost("7 init").output, "status 8000h: done\n");
  std::mt19937 random(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<uint8_t> original(c.bytes);
    for (auto& b : original) b = static_cast<uint8_t>(random());
    const fs::path in = runtime.folder() / "original.bin";
    const fs::path out = runtime.folder() / "back.bin";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(original.data()), original.size());

    EXPECT_EQ(Tapehost("7 rewind").output, "status 8400h: done, at the beginning of the medium\n");
    RunResult written = Tapehost("7 write " + in.string());
    EXPECT_EQ(written.exit_code, 0);
    EXPECT_EQ(written.output, c.write_output);
    EXPECT_EQ(Tapehost("7 rewind").exit_code, 0);
    RunResult read = Tapehost("7 read " + out.string());
    EXPECT_EQ(read.exit_code, 0);
    const size_t padded = (c.bytes + 511) / 512 * 512;
    EXPECT_EQ(read.output, "status 8001h: done, filemark read; bytes " + std::to_string(padded) + "\n");

    std::vector<uint8_t> back = ReadFile(out);
    ASSERT_EQ(back.size(), padded);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), back.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + static_cast<long>(c.bytes), back.end(),
                            [](uint8_t b) { return b == 0; }));

    // Told the file's length, the read gives it back as it was written.
    EXPECT_EQ(Tapehost("7 rewind").exit_code, 0);
    const fs::path exact = runtime.folder() / "exact.bin";
    read = Tapehost("7 read " + exact.string() + " --length " + std::to_string(c.bytes));
    EXPECT_EQ(read.exit_code, 0) << read.output;
    EXPECT_EQ(ReadFile(exact), original);
  }
}

TEST_F(ServiceTest, AWriteStopsAtTheEndOfTheMediumWithTheBytesOnTape) {
  tape.capacity = 100;  // set while the service waits for its first host
  const fs::path in = runtime.folder() / "big.bin";
  std::ofstream(in, std::ios::binary) << std::string(1 << 20, 'x');
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  const RunResult r = Tapehost("7 write " + in.string());
  EXPECT_EQ(r.exit_code, 2);
  // 100 blocks made it (the second request of 64 blocks stopped after 36): no mark behind.
  EXPECT_EQ(r.output, "status 8002h: done, end of medium reached; bytes 51200\n"
                      "tapehost: the write stopped at the end of the tape: 51200 of " +
                          in.string() + "'s 1048576 bytes reached the tape; no filemark was "
                                        "written\n");
  Stop();
  EXPECT_EQ(tape.records.size(), 100u);
  EXPECT_FALSE(tape.records.back().mark);
}

TEST_F(ServiceTest, AReadWithoutAFilemarkLeavesTheFileAsItWas) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  auto fd = Connect(kVector);
  ASSERT_TRUE(fd.ok());
  EXPECT_EQ(BlockOf(Exchange(fd.value, Packet(fn::kWrite, 1536, 1536))).status(), 0x8000);
  close(fd.value);
  const fs::path out = runtime.folder() / "kept.txt";
  std::ofstream(out) << "keep";
  EXPECT_EQ(Tapehost("7 rewind").exit_code, 0);
  const RunResult r = Tapehost("7 read " + out.string());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.output, "status 9000h: done, blank medium reached; bytes 1536\ntapehost: no filemark reached; " + out.string() +
                          " left unchanged\n");
  const std::vector<uint8_t> kept = ReadFile(out);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(runtime.folder())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // kept.txt and the lock file: no temporary left behind
}

TEST_F(ServiceTest, ALengthThatDoesNotFitTheTapeFileLeavesTheFileAsItWas) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  const fs::path in = runtime.folder() / "small.bin";
  std::ofstream(in, std::ios::binary) << std::string(1000, 'z');  // two blocks on the tape
  ASSERT_EQ(Tapehost("7 write " + in.string()).exit_code, 0);
  const fs::path out = runtime.folder() / "kept.bin";
  struct Case {
    const char* length;
    int exit_code;
    size_t bytes;  // of the file afterwards: 4 for the untouched "keep"
  };
  const Case cases[] = {
      {"2000", 2, 4},  // longer than the tape file
      {"512", 2, 4},   // would cut off a whole block of data
      {"513", 0, 513},
      {"1024", 0, 1024},
      {"x", 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::ofstream(out) << "keep";
    ASSERT_EQ(Tapehost("7 rewind").exit_code, 0);
    const RunResult r = Tapehost("7 read " + out.string() + " --length=" + c.length);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_EQ(fs::file_size(out), c.bytes);
    if (c.exit_code == 2) {
      EXPECT_NE(r.output.find("tapehost: the tape holds 1024 bytes up to the filemark: a file of "
                              "513 to 1024 bytes, not " +
                              std::string(c.length) + "; " + out.string() + " left unchanged\n"),
                std::string::npos)
          << r.output;
    }
  }
  EXPECT_EQ(Tapehost("7 write " + in.string() + " --length 5").exit_code, 1);
}

// A read replaces only a regular file: through a link the file it leads to, and a pipe, a device
// or a folder is refused before anything is read.
TEST_F(ServiceTest, ReadReplacesOnlyARegularFileThroughItsLinks) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  const fs::path in = runtime.folder() / "data.bin";
  std::ofstream(in, std::ios::binary) << std::string(600, 'd');
  ASSERT_EQ(Tapehost("7 write " + in.string()).exit_code, 0);

  const fs::path real = runtime.folder() / "real.bin", link = runtime.folder() / "link.bin";
  std::ofstream(real) << "old";
  fs::create_symlink(real.filename(), link);
  ASSERT_EQ(Tapehost("7 rewind").exit_code, 0);
  EXPECT_EQ(Tapehost("7 read " + link.string() + " --length 600").exit_code, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), std::vector<uint8_t>(600, 'd'));

  const fs::path pipe = runtime.folder() / "pipe.bin", folder = runtime.folder() / "folder.bin";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::create_directory(folder);
  const struct {
    fs::path path;
    const char* says;
  } refused[] = {{pipe, ": is not a regular file (a named pipe, a device or a socket)"},
                 {folder, ": is a folder, not a file"}};
  for (const auto& c : refused) {
    const RunResult r = Tapehost("7 read " + c.path.string());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, "tapehost: " + c.path.string() + c.says + "; nothing was read\n");
  }
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

TEST_F(ServiceTest, TapehostCommandsPrintTheStatusWord) {
  struct Case {
    const char* args;
    int exit_code;
    const char* output;
  };
  const Case cases[] = {
      {"7 status", 0, "status 8000h: done\n"},  // before function 9
      {"7 rewind", 2, "status A000h: done, not supported, no driver or no tape unit\n"},  // no unit selected yet
      {"7 init", 0, "status 8000h: done\n"},
      {"7 units", 0, "status 8000h: done; units 1\n"},
      {"7 select 2", 2, "status A000h: done, not supported, no driver or no tape unit\n"},
      {"7 select 1", 0, "status 8000h: done\n"},
      {"7 mark", 0, "status 8000h: done\n"},
      {"7 erase", 0, "status 8400h: done, at the beginning of the medium\n"},
      {"7 status", 0, "status 8400h: done, at the beginning of the medium\n"},
      {"7 call 19", 2, "function 13h status A000h: done, not supported, no driver or no tape unit; bytes 0\n"},
      {"7 call 3 1024", 2, "function 03h status 9000h: done, blank medium reached; bytes 0\n"},
      {"7 call 4 0x10000", 2, "function 04h status 8010h: done, failed; bytes 0\n"},
      {"7 call 1", 0, "function 01h status 8400h: done, at the beginning of the medium; bytes 512\n"},
      {"7 bogus", 1, nullptr},
      {"8 status", 1, "tapehost: no module on interrupt 68h (start it with qtape)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunResult r = Tapehost(c.args);
    if (c.output != nullptr) {
      EXPECT_EQ(r.output, c.output);
    }
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

TEST_F(ServiceTest, MalformedPacketsAreAnsweredAndTheModuleServesOn) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  auto fd = Connect(kVector);
  ASSERT_TRUE(fd.ok()) << fd.error;
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
  };
  std::vector<uint8_t> short_packet = Packet(fn::kRead, 512);
  short_packet.resize(5);
  const Case cases[] = {
      {"empty", {}},
      {"short", short_packet},
      {"write without its data", Packet(fn::kWrite, 512)},
      {"write with too little data", Packet(fn::kWrite, 512, 100)},
      {"write with too much data", Packet(fn::kWrite, 512, 1024)},
      {"read with data", Packet(fn::kRead, 512, 512)},
      {"write of 64 KB with data", Packet(fn::kWrite, 0x10000, 0x10000)},
      {"write of 64 KB", Packet(fn::kWrite, 0x10000)},
      {"read of 64 KB", Packet(fn::kRead, 0x10000)},
      {"read of 16 MB", Packet(fn::kRead, 0x1000000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> answer = Exchange(fd.value, c.packet);
    ASSERT_EQ(answer.size(), kRequestBytes);  // no data behind a refused request
    const RequestBlock block = BlockOf(answer);
    EXPECT_EQ(block.status(), 0x8010);
    EXPECT_EQ(block.byte_count(), 0u);
    if (c.packet.size() >= 7) {
      EXPECT_EQ(block.buffer_segment(), 0xBEEF);
      EXPECT_EQ(block.buffer_offset(), 0x0123);
    }
    // The same connection is still served, and nothing reached the tape.
    EXPECT_EQ(BlockOf(Exchange(fd.value, Packet(fn::kStatus, 0))).status(), 0x8000);
  }
  close(fd.value);
  Stop();
  EXPECT_TRUE(tape.records.empty());
}

TEST_F(ServiceTest, AnswerOfAReadCarriesExactlyTheBytesMoved) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  auto fd = Connect(kVector);
  ASSERT_TRUE(fd.ok());
  std::vector<uint8_t> write = Packet(fn::kWrite, 1024, 1024);
  EXPECT_EQ(BlockOf(Exchange(fd.value, write)).status(), 0x8000);
  EXPECT_EQ(BlockOf(Exchange(fd.value, Packet(fn::kWriteMark, 0))).status(), 0x8000);
  EXPECT_EQ(BlockOf(Exchange(fd.value, Packet(fn::kRewind, 0))).status(), 0x8400);
  const std::vector<uint8_t> answer = Exchange(fd.value, Packet(fn::kRead, 4096 + 100));
  ASSERT_EQ(answer.size(), kRequestBytes + 1024);
  EXPECT_EQ(BlockOf(answer).status(), 0x8001);
  EXPECT_EQ(BlockOf(answer).byte_count(), 1024u);
  EXPECT_TRUE(std::all_of(answer.begin() + kRequestBytes, answer.end(),
                          [](uint8_t b) { return b == 0x5A; }));
  close(fd.value);
}

TEST_F(ServiceTest, HostsThatLeaveDoNotStopTheModule) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  // One connects and leaves without a word; one sends a write and leaves before the answer.
  auto silent = Connect(kVector);
  ASSERT_TRUE(silent.ok());
  close(silent.value);
  auto leaving = Connect(kVector);
  ASSERT_TRUE(leaving.ok());
  const std::vector<uint8_t> write = Packet(fn::kWrite, 32768, 32768);
  ASSERT_EQ(send(leaving.value, write.data(), write.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(write.size()));
  close(leaving.value);

  // The next host is served, and the write is on the tape whole: 64 blocks, no fewer.
  EXPECT_EQ(Tapehost("7 status").exit_code, 0);
  EXPECT_EQ(Tapehost("7 mark").output, "status 8000h: done\n");
  Stop();
  ASSERT_EQ(tape.records.size(), 65u);
  EXPECT_TRUE(tape.records.back().mark);
}

// Waits up to two seconds for the module to close the connection.
bool ClosedByTheModule(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 2000) != 1) return false;
  char byte = 0;
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(ServiceTest, IdleConnectionsGiveWayToAWorkingHost) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  std::vector<int> idle;
  const auto connect_one = [&idle] {
    auto fd = Connect(kVector);
    ASSERT_TRUE(fd.ok()) << fd.error;
    idle.push_back(fd.value);
  };
  for (int i = 0; i < TapeService::kMaxHosts; ++i) ASSERT_NO_FATAL_FAILURE(connect_one());
  // The first one speaks, so the second has been silent longest when the next host comes.
  EXPECT_EQ(BlockOf(Exchange(idle[0], Packet(fn::kStatus, 0))).status(), 0x8000);
  ASSERT_NO_FATAL_FAILURE(connect_one());
  EXPECT_TRUE(ClosedByTheModule(idle[1]));
  EXPECT_EQ(BlockOf(Exchange(idle[0], Packet(fn::kStatus, 0))).status(), 0x8000);
  while (idle.size() < 64) ASSERT_NO_FATAL_FAILURE(connect_one());

  // A host that works is served whole, and so is the youngest of the idle ones.
  const fs::path in = runtime.folder() / "in.bin";
  const fs::path out = runtime.folder() / "out.bin";
  std::ofstream(in, std::ios::binary) << std::string(3 * 32768, 'w');
  EXPECT_EQ(Tapehost("7 rewind").output, "status 8400h: done, at the beginning of the medium\n");
  EXPECT_EQ(Tapehost("7 write " + in.string()).exit_code, 0);
  EXPECT_EQ(Tapehost("7 rewind").output, "status 8400h: done, at the beginning of the medium\n");
  EXPECT_EQ(Tapehost("7 read " + out.string()).output, "status 8001h: done, filemark read; bytes 98304\n");
  EXPECT_EQ(ReadFile(out), ReadFile(in));
  EXPECT_EQ(BlockOf(Exchange(idle.back(), Packet(fn::kStatus, 0))).status(), 0x8000);
  for (int fd : idle) close(fd);
}

TEST_F(ServiceTest, AnswersGoToTheHostThatAsked) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  auto a = Connect(kVector);
  auto b = Connect(kVector);
  ASSERT_TRUE(a.ok() && b.ok());
  for (int round = 0; round < 20; ++round) {
    const std::vector<uint8_t> pa = Packet(fn::kUnitCount, 0);
    const std::vector<uint8_t> pb = Packet(fn::kStatus, 0x11223344);
    ASSERT_EQ(send(a.value, pa.data(), pa.size(), 0), 11);
    ASSERT_EQ(send(b.value, pb.data(), pb.size(), 0), 11);
    std::vector<uint8_t> ra(64), rb(64);
    ASSERT_EQ(recv(b.value, rb.data(), rb.size(), 0), 11);
    ASSERT_EQ(recv(a.value, ra.data(), ra.size(), 0), 11);
    EXPECT_EQ(BlockOf(ra).function(), 1);  // the unit count
    EXPECT_EQ(BlockOf(rb).function(), fn::kStatus);
    EXPECT_EQ(BlockOf(rb).byte_count(), 0x11223344u);
  }
  close(a.value);
  close(b.value);
}

TEST_F(ServiceTest, UnloadEndsTheServiceAndPutsTheVectorBack) {
  // The host hears of the unload only after the service let go of what it holds.
  std::atomic<bool> released{false};
  before_last_answer = [&released] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released = true;
  };
  RunResult r = Tapehost("7 unload");
  // Without an answer the service is still waiting: stop it rather than wait for ever.
  if (r.exit_code != 0) Stop();
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(released);
  EXPECT_EQ(r.output, "status 8000h: done\n");
  thread.join();  // ends by itself after answering function 10
  close(stop[0]);
  close(stop[1]);
  EXPECT_TRUE(module.unloaded());
  EXPECT_FALSE(static_cast<bool>(vectors.Get(kVector)));
}

TEST_F(ServiceTest, ASecondModuleOnTheSameInterruptIsRefused) {
  auto second = Listener::Open(kVector);
  EXPECT_FALSE(second.ok());
  EXPECT_NE(second.error.find("already serves interrupt 67h"), std::string::npos) << second.error;
  EXPECT_EQ(LiveModulePid(kVector), getpid());
  EXPECT_EQ(Tapehost("7 status").exit_code, 0);  // the first one is untouched
}

// Random packets straight into the service (no socket): whatever arrives, the answer is a done
// status and never claims more data than the buffer holds.
TEST(ServeTest, RandomPacketsNeverBreakTheModule) {
  pc::InterruptTable vectors;
  testing::MemoryTape tape;
  tape.Install(vectors);
  TapeModule module(vectors, nullptr, kDigit);
  module.Install(0);
  TapeService service(vectors, kVector, -1);
  std::mt19937 random(1);
  const uint32_t counts[] = {0, 1, 511, 512, 4096, 0xFFFF, 0x10000, 0x1000000, 0xFFFFFFFF};
  for (int i = 0; i < 20000; ++i) {
    RequestBlock block;
    for (auto& b : block.bytes) b = static_cast<uint8_t>(random());
    block.set_function(static_cast<uint8_t>(random() % 22));
    if (block.function() == fn::kUnload) block.set_function(fn::kInit);
    if (random() % 2 == 0) block.set_byte_count(counts[random() % std::size(counts)]);
    size_t packet = kRequestBytes + RequestDataBytes(block);
    if (random() % 4 == 0) packet = random() % (kRequestBytes + kTransferLimitBytes + 1);
    const bool truncated = random() % 50 == 0;
    const RequestBlock sent = block;
    const size_t data = service.Serve(block, packet, truncated);
    ASSERT_NE(block.status() & st::kDone, 0) << i;
    ASSERT_LT(data, kTransferLimitBytes);
    if (data > 0) {
      ASSERT_EQ(sent.function(), fn::kRead);
    }
    if (packet >= 7 && block.function() != fn::kUnitCount) {
      ASSERT_EQ(block.buffer_segment(), sent.buffer_segment());
      ASSERT_EQ(block.buffer_offset(), sent.buffer_offset());
    }
  }
  EXPECT_FALSE(module.unloaded());
}

TEST(EndpointTest, StaleSocketIsReplacedAndRemovedAtTheEnd) {
  RuntimeFolderScope runtime;
  auto paths = PathsFor(0x62);
  ASSERT_TRUE(paths.ok());
  EXPECT_EQ(paths.value.folder, runtime.folder());
  {
    auto first = Listener::Open(0x62);
    ASSERT_TRUE(first.ok());
    // A module killed outright leaves its socket; its lock goes with the process.
  }
  std::ofstream(paths.value.socket) << "stale";
  auto again = Listener::Open(0x62);
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(LiveModulePid(0x62), getpid());
  again.value->Remove();
  EXPECT_FALSE(fs::exists(paths.value.socket));
  EXPECT_FALSE(fs::exists(paths.value.lock));
  EXPECT_EQ(LiveModulePid(0x62), 0);
}

TEST(EndpointTest, AFolderOpenToOthersIsNotUsed) {
  RuntimeFolderScope runtime;
  chmod(runtime.folder().c_str(), 0755);
  auto folder = RuntimeFolder();
  // The open folder is passed over for the private fallback in /tmp.
  ASSERT_TRUE(folder.ok()) << folder.error;
  EXPECT_NE(folder.value, runtime.folder());
  struct stat st {};
  ASSERT_EQ(stat(folder.value.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace qtape
