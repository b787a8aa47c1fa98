// Connections with a shared transfer buffer: the offer and its refusals, data of reads and
// writes through the buffer, requests that would run past its end, and hosts that vanish with
// a request under way.
#include "qtape/shared_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "qtape/host_link.h"
#include "tests/qtape/service_fixture.h"

namespace qtape {
namespace {

// Drives a tape service over its sockets and checks what ends up on the fixture's tape when
// transfer data goes through a memory file mapped at both ends. Share connects, hands the service
// the descriptor of a new buffer and keeps the mapping; after that a request is a bare block whose
// segment and offset say where in the buffer its data lies. A request that fails on such a
// connection halts it until a resume packet is sent. The tests look at the tape's records only
// after the connection is closed and Stop() has run.
constexpr uint32_t kBufferBytes = 0x20000;

// A memory file of the size with the given seals (0 for none).
int MemoryFile(uint32_t bytes, int seals) {
  // MFD_ALLOW_SEALING is needed for F_ADD_SEALS below: a memory file made without it accepts no
  // seals.
  const int fd = memfd_create("test-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_GE(fd, 0);
  // The size is set before the seals, since F_SEAL_GROW would refuse the growth from 0. The new
  // bytes read as zero.
  EXPECT_EQ(ftruncate(fd, bytes), 0);
  if (seals != 0) {
    EXPECT_EQ(fcntl(fd, F_ADD_SEALS, seals), 0);
  }
  return fd;
}

// Sends the packet with the descriptors attached and answers the raw answer.
std::vector<uint8_t> SendWithFds(int socket, std::span<const uint8_t> packet,
                                 const std::vector<int>& fds) {
  iovec part{const_cast<uint8_t*>(packet.data()), packet.size()};
  // CMSG_SPACE counts header, descriptors and the padding behind them, which is the room the
  // control buffer needs; cmsg_len below takes CMSG_LEN, which leaves the trailing padding out.
  std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()));
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  msg.msg_control = control.data();
  msg.msg_controllen = control.size();
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
  std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  EXPECT_EQ(sendmsg(socket, &msg, MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
  // There is room for a block with a full transfer behind it, so an answer that carried data shows
  // in its length instead of being cut to fit.
  std::vector<uint8_t> answer(kRequestBytes + kTransferLimitBytes);
  const ssize_t n = recv(socket, answer.data(), answer.size(), 0);
  answer.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return answer;
}

// A connection whose shared buffer the module took, mapped here too.
struct SharedConnection {
  // -1 means there is no socket to close. A test that closes the socket early sets this back to
  // -1, or the destructor would close the same number again, which may belong to another file by
  // then.
  int fd = -1;
  SharedBuffer buffer;
  ~SharedConnection() {
    if (fd >= 0) close(fd);
  }
};

// Returns void because the ASSERT macros require it. A failed one leaves only this function, so
// callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
void Share(SharedConnection& c) {
  auto fd = Connect(kVector);
  ASSERT_TRUE(fd.ok()) << fd.error;
  // Stored at once, so that the destructor closes the socket even if a later ASSERT returns early.
  c.fd = fd.value;
  int memory = -1;
  auto made = SharedBuffer::Create(kBufferBytes, memory);
  ASSERT_TRUE(made.ok()) << made.error;
  c.buffer = std::move(made.value);
  const std::vector<uint8_t> answer = SendWithFds(c.fd, OfferPacket(kBufferBytes), {memory});
  // The service was sent its own duplicate, and a mapping outlives the descriptor it was made
  // from, so c.buffer stays usable.
  close(memory);
  // The length is checked before the copy, which would read past the end of a shorter answer.
  ASSERT_EQ(answer.size(), kRequestBytes);
  RequestBlock block;
  std::copy_n(answer.begin(), kRequestBytes, block.bytes.begin());
  ASSERT_EQ(block.status(), 0x8000);
  ASSERT_EQ(block.byte_count(), kBufferBytes);
}

// Makes a block with no data behind it, as a shared connection needs. Segment and offset name the
// linear place segment * 16 + offset in the buffer: 1FE0:0000 is 1FE00h.
std::vector<uint8_t> Request(uint8_t function, uint32_t count, uint16_t segment, uint16_t offset) {
  RequestBlock block;
  block.set_function(function);
  block.set_byte_count(count);
  block.set_buffer(segment, offset);
  return {block.bytes.begin(), block.bytes.end()};
}

// The 1024 bytes become two records of 512 bytes and the mark a third. The last byte of the
// pattern is 1023 * 7 = 7161 = 1BF9h, cut to F9h, and is found at the end of record 1.
TEST_F(ServiceTest, ReadsAndWritesMoveTheirDataThroughTheSharedBuffer) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  SharedConnection c;
  ASSERT_NO_FATAL_FAILURE(Share(c));
  uint8_t* memory = c.buffer.bytes().data();
  // Two blocks at 1234:0010 (linear 12350h), then a mark.
  for (int i = 0; i < 1024; ++i) memory[0x12350 + i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> answer = Exchange(c.fd, Request(fn::kWrite, 1024, 0x1234, 0x0010));
  ASSERT_EQ(answer.size(), kRequestBytes);
  EXPECT_EQ(BlockOf(answer).status(), 0x8000);
  EXPECT_EQ(BlockOf(answer).byte_count(), 1024u);
  EXPECT_EQ(BlockOf(answer).buffer_segment(), 0x1234);
  EXPECT_EQ(BlockOf(Exchange(c.fd, Request(fn::kWriteMark, 0, 0, 0))).status(), 0x8000);
  EXPECT_EQ(BlockOf(Exchange(c.fd, Request(fn::kRewind, 0, 0, 0))).status(), 0x8400);

  // Read back into the last 4 KB: the filemark stops it after two blocks, and the answer is
  // the block alone; the bytes beyond the two blocks are untouched.
  std::memset(memory + 0x1F000, 0xEE, 0x1000);
  // Asks for eight blocks although only two lie before the mark. 1F000h + 1000h is exactly 20000h,
  // the end of the buffer, and that is still inside.
  answer = Exchange(c.fd, Request(fn::kRead, 0x1000, 0x1F00, 0));
  ASSERT_EQ(answer.size(), kRequestBytes);
  EXPECT_EQ(BlockOf(answer).status(), 0x8001);
  EXPECT_EQ(BlockOf(answer).byte_count(), 1024u);
  EXPECT_EQ(std::memcmp(memory + 0x1F000, memory + 0x12350, 1024), 0);
  EXPECT_EQ(memory[0x1F000 + 1024], 0xEE);
  close(c.fd);
  c.fd = -1;
  Stop();
  ASSERT_EQ(tape.records.size(), 3u);
  EXPECT_EQ(tape.records[1].data[511], static_cast<uint8_t>(1023 * 7));
}

// Without ShareBuffer the link allows one request in flight. The answer to the write brings no
// data, so got is 0; the answer to the read brings 2048 bytes. The write uses slot 2 and the read
// slot 0, so the last comparison sets what was sent against what came back and not a slot against
// itself.
TEST_F(ServiceTest, WithoutASharedBufferTheSlotsTravelOnTheSocket) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  auto link = HostLink::Open(kDigit);
  ASSERT_TRUE(link.ok());
  ASSERT_FALSE(link.value->shared());
  EXPECT_EQ(link.value->InFlight(), 1);
  std::span<uint8_t> out = link.value->Slot(2);
  for (size_t i = 0; i < 2048; ++i) out[i] = static_cast<uint8_t>(i * 13);
  RequestBlock block;
  block.set_function(fn::kWrite);
  block.set_byte_count(2048);
  size_t got = 0;
  ASSERT_EQ(link.value->SendTransfer(block, 2, 2048), "");
  ASSERT_EQ(link.value->ReceiveTransfer(block, 2, got), "");
  EXPECT_EQ(block.status(), 0x8000);
  EXPECT_EQ(got, 0u);
  RequestBlock rewind;
  rewind.set_function(fn::kRewind);
  ASSERT_EQ(link.value->Call(rewind), "");
  RequestBlock read;
  read.set_function(fn::kRead);
  read.set_byte_count(2048);
  ASSERT_EQ(link.value->SendTransfer(read, 0), "");
  ASSERT_EQ(link.value->ReceiveTransfer(read, 0, got), "");
  EXPECT_EQ(read.status(), 0x8000);
  ASSERT_EQ(got, 2048u);
  EXPECT_EQ(std::memcmp(link.value->Slot(0).data(), out.data(), 2048), 0);
}

TEST_F(ServiceTest, RequestsOutsideTheSharedBufferAreRefused) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  SharedConnection c;
  ASSERT_NO_FATAL_FAILURE(Share(c));
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    uint16_t status;
  };
  // The block alone would be good, 512 bytes at offset 0; the 512 bytes sent behind it are what
  // gets it refused.
  std::vector<uint8_t> inline_write = Request(fn::kWrite, 512, 0, 0);
  inline_write.resize(kRequestBytes + 512, 0x5A);
  // The buffer ends at 20000h. 1FFF:0000 is 1FFF0h and leaves 16 bytes for 1024; 1FFF:0F00 is
  // 20EF0h, already outside; FFFF:FFFF is 10FFEFh and is refused even with a count of 0. 1FE0:0000
  // plus 512 ends at 20000h and is taken. The 64 KB write would fit the buffer but is more than
  // the module moves in one call.
  const Case cases[] = {
      {"empty packet", {}, 0x8010},
      {"write running past the end", Request(fn::kWrite, 1024, 0x1FFF, 0x0000), 0x8010},
      {"read running past the end", Request(fn::kRead, 512, 0x1FFF, 0x0F00), 0x8010},
      {"pointer beyond the buffer", Request(fn::kRead, 0, 0xFFFF, 0xFFFF), 0x8010},
      {"data on the socket as well", inline_write, 0x8010},
      {"64 KB: the module's own refusal", Request(fn::kWrite, 0x10000, 0, 0), 0x8010},
      {"the last block of the buffer", Request(fn::kWrite, 512, 0x1FE0, 0x0000), 0x8000},
  };
  // Sent at the end of each round; without it the next case would be refused because of the halt
  // and not for its own reason.
  const auto resume = ResumePacket();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<uint8_t> answer = Exchange(c.fd, k.packet);
    ASSERT_EQ(answer.size(), kRequestBytes);
    EXPECT_EQ(BlockOf(answer).status(), k.status);
    EXPECT_EQ(BlockOf(answer).byte_count(), k.status == 0x8000 ? 512u : 0u);
    // A refusal halts the connection like any failure.
    EXPECT_EQ(BlockOf(Exchange(c.fd, {resume.begin(), resume.end()})).status(), 0x8000);
  }
  close(c.fd);
  c.fd = -1;
  Stop();
  EXPECT_EQ(tape.records.size(), 1u);  // only the last case reached the tape
}

TEST_F(ServiceTest, AFailureHaltsASharedConnectionUntilTheHostResumes) {
  tape.capacity = 1;  // set while the service waits for its first host
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  SharedConnection c;
  ASSERT_NO_FATAL_FAILURE(Share(c));
  // Two writes sent at once: the first meets the end of the medium after one block, so the
  // second, queued behind it, is not carried out; nor is anything until the resume.
  const std::vector<uint8_t> write = Request(fn::kWrite, 1024, 0, 0);
  // Plain send is used because Exchange returns only with an answer, and here the second request
  // has to be sent before the first answer is read. A bare block is 11 bytes long.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(send(c.fd, write.data(), write.size(), MSG_NOSIGNAL), 11);
  }
  const auto answer = [&c] {
    // 64 bytes are more than a block, so an answer with anything behind the block fails the length
    // check.
    std::vector<uint8_t> packet(64);
    const ssize_t n = recv(c.fd, packet.data(), packet.size(), 0);
    EXPECT_EQ(n, static_cast<ssize_t>(kRequestBytes));
    return BlockOf(packet);
  };
  RequestBlock block = answer();
  EXPECT_EQ(block.status(), 0x8002);
  EXPECT_EQ(block.byte_count(), 512u);
  block = answer();
  EXPECT_EQ(block.status(), 0x8010);
  EXPECT_EQ(block.byte_count(), 0u);
  // The halt also refuses a request that moves no data. After the resume the same request gets
  // 8000h, with the number of units, 1, in the function byte.
  EXPECT_EQ(BlockOf(Exchange(c.fd, Request(fn::kUnitCount, 0, 0, 0))).status(), 0x8010);
  const auto resume = ResumePacket();
  EXPECT_EQ(BlockOf(Exchange(c.fd, {resume.begin(), resume.end()})).status(), 0x8000);
  block = BlockOf(Exchange(c.fd, Request(fn::kUnitCount, 0, 0, 0)));
  EXPECT_EQ(block.status(), 0x8000);
  EXPECT_EQ(block.function(), 1);
  close(c.fd);
  c.fd = -1;
  Stop();
  EXPECT_EQ(tape.records.size(), 1u);
}

// Unlike a failed request on a shared connection, a refused offer does not halt anything: the
// write after each case succeeds with no resume in between. Each of these writes leaves one block
// on tape, and the write through the kept buffer adds the last one.
TEST_F(ServiceTest, BadOffersAreRefusedAndTheConnectionStaysAsItWas) {
  // The two seals fix the size of the file. Without them a sender could shrink it later, and
  // touching a mapped page beyond the new end raises SIGBUS.
  constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW;
  struct Case {
    const char* name;
    std::vector<int> fds;
    uint32_t announced;
    std::vector<uint8_t> packet;  // empty: the offer of `announced` bytes
  };
  // O_TMPFILE makes a file without a name, so nothing stays behind in the folder. It gets the full
  // announced size, so its length is no reason for the refusal.
  const int plain_file = open(runtime.folder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(plain_file, 0);
  ASSERT_EQ(ftruncate(plain_file, kBufferBytes), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const auto offer = OfferPacket(kBufferBytes);
  std::vector<uint8_t> long_offer(offer.begin(), offer.end());
  long_offer.push_back(0);
  const std::vector<uint8_t> write_block = Request(fn::kWrite, 0, 0, 0);
  // The cases own their descriptors: the disk file and the pipe go in as duplicates, so the
  // originals can be closed before the loop and the loop can close every entry alike. The
  // announced size is used only where the packet is empty.
  const Case cases[] = {
      {"not sealed against shrinking", {MemoryFile(kBufferBytes, F_SEAL_GROW)}, kBufferBytes, {}},
      {"sealed against writing",
       {MemoryFile(kBufferBytes, kSealed | F_SEAL_WRITE)},
       kBufferBytes,
       {}},
      {"smaller than announced", {MemoryFile(0x10000, kSealed)}, kBufferBytes, {}},
      {"larger than announced", {MemoryFile(kBufferBytes, kSealed)}, 0x10000, {}},
      {"beyond a megabyte", {MemoryFile(0x200000, kSealed)}, 0x200000, {}},
      {"empty", {MemoryFile(0, kSealed)}, 0, {}},
      {"a file on disk", {dup(plain_file)}, kBufferBytes, {}},
      {"a pipe", {dup(pipe_fds[0])}, kBufferBytes, {}},
      {"two descriptors",
       {MemoryFile(kBufferBytes, kSealed), MemoryFile(kBufferBytes, kSealed)},
       kBufferBytes,
       {}},
      {"an offer of the wrong length", {MemoryFile(kBufferBytes, kSealed)}, 0, long_offer},
      {"a request block with a descriptor", {MemoryFile(kBufferBytes, kSealed)}, 0, write_block},
  };
  close(plain_file);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  auto fd = Connect(kVector);
  ASSERT_TRUE(fd.ok());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> packet = k.packet;
    if (packet.empty()) {
      const auto announced = OfferPacket(k.announced);
      packet.assign(announced.begin(), announced.end());
    }
    const std::vector<uint8_t> answer = SendWithFds(fd.value, packet, k.fds);
    for (int f : k.fds) close(f);
    ASSERT_EQ(answer.size(), kRequestBytes);
    EXPECT_EQ(BlockOf(answer).status(), 0x8010);
    EXPECT_EQ(BlockOf(answer).byte_count(), 0u);
    // Nothing is shared: a write still carries its data on the socket.
    std::vector<uint8_t> write = Packet(fn::kWrite, 512, 512);
    EXPECT_EQ(BlockOf(Exchange(fd.value, write)).status(), 0x8000);
  }
  close(fd.value);

  // A second offer on a connection that shares a buffer keeps the first one.
  SharedConnection c;
  ASSERT_NO_FATAL_FAILURE(Share(c));
  const int other = MemoryFile(kBufferBytes, kSealed);
  EXPECT_EQ(BlockOf(SendWithFds(c.fd, OfferPacket(kBufferBytes), {other})).status(), 0x8010);
  close(other);
  // The first buffer gets 3Ch while the other file still holds zeros, so 3Ch on the tape shows
  // which of the two the service read.
  std::memset(c.buffer.bytes().data(), 0x3C, 512);
  EXPECT_EQ(BlockOf(Exchange(c.fd, Request(fn::kWrite, 512, 0, 0))).status(), 0x8000);
  close(c.fd);
  c.fd = -1;
  Stop();
  ASSERT_EQ(tape.records.size(), std::size(cases) + 1);
  EXPECT_EQ(tape.records.back().data[0], 0x3C);
}

// 32768 bytes are 64 records, so record 63 is the last of the write and the mark from the next
// host is the 65th. A mark at any earlier place would mean the write was cut short.
TEST_F(ServiceTest, AHostThatVanishesWithAWriteUnderWayLeavesItWholeOnTape) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  {
    auto link = HostLink::Open(kDigit);
    ASSERT_TRUE(link.ok());
    ASSERT_EQ(link.value->ShareBuffer(), "");
    ASSERT_TRUE(link.value->shared());
    std::memset(link.value->Slot(1).data(), 0x77, 32768);
    RequestBlock block;
    block.set_function(fn::kWrite);
    block.set_byte_count(32768);
    ASSERT_EQ(link.value->SendTransfer(block, 1, 32768), "");
    // The link goes (socket closed, buffer unmapped) before the answer comes.
  }
  EXPECT_EQ(Tapehost("7 mark").output, "status 8000h: done\n");
  Stop();
  ASSERT_EQ(tape.records.size(), 65u);
  EXPECT_EQ(tape.records[63].data[511], 0x77);
  EXPECT_TRUE(tape.records.back().mark);
}

TEST_F(ServiceTest, ReadsSentAheadStopAtTheFilemarkSoTheNextFileReadsWhole) {
  ASSERT_EQ(Tapehost("7 init").exit_code, 0);
  // Two files of a few chunks each, one behind the other, read back one at a time.
  std::vector<std::string> contents;
  for (int f = 0; f < 2; ++f) {
    // The lengths are whole blocks, 164352 and 164864 bytes, so each file can come back at its
    // exact size. Different lengths and letters show at once if a read takes data from the wrong
    // file.
    contents.push_back(std::string(5 * 32768 + 512 * (f + 1), static_cast<char>('a' + f)));
    const fs::path in = runtime.folder() / ("in" + std::to_string(f));
    std::ofstream(in, std::ios::binary) << contents.back();
    ASSERT_EQ(Tapehost("7 write " + in.string()).exit_code, 0);
  }
  ASSERT_EQ(Tapehost("7 rewind").exit_code, 0);
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const fs::path out = runtime.folder() / ("out" + std::to_string(f));
    const RunResult r = Tapehost("7 read " + out.string());
    EXPECT_EQ(r.output, "status 8001h: done, filemark read; bytes " + std::to_string(contents[f].size()) + "\n");
    const std::vector<uint8_t> back = ReadFile(out);
    EXPECT_EQ(std::string(back.begin(), back.end()), contents[f]);
  }
  // Both files are used up, so a third read meets blank medium before any filemark.
  EXPECT_EQ(Tapehost("7 read " + (runtime.folder() / "none").string()).output,
            "status 9000h: done, blank medium reached; bytes 0\ntapehost: no filemark reached; " +
                (runtime.folder() / "none").string() + " left unchanged\n");
}

// In a buffer of 1000h bytes 0010:0010 is 110h, and 110h + EF0h = 1000h just fits, while one byte
// more does not. A count of 0 may stand at the very end, 1000h, but not at 1001h.
TEST(SharedOffsetTest, TheWholeTransferMustLieInTheBuffer) {
  struct Case {
    uint16_t segment, offset;
    uint32_t count;
    bool inside;
  };
  const Case cases[] = {
      {0, 0, 0x1000, true},      {0x0010, 0x0010, 0xEF0, true}, {0x0010, 0x0010, 0xEF1, false},
      {0x0000, 0x1000, 0, true}, {0x0000, 0x1001, 0, false},    {0xFFFF, 0xFFFF, 1, false},
      {0, 0, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    RequestBlock block;
    block.set_buffer(c.segment, c.offset);
    block.set_byte_count(c.count);
    EXPECT_EQ(SharedOffset(block, 0x1000).has_value(), c.inside)
        << c.segment << ":" << c.offset << " " << c.count;
  }
}

}  // namespace
}  // namespace qtape
