// tapehost: a small tape host program. It speaks only the tape module's request interface
// (the module on interrupt 60h + D, reached through its socket) and prints each answered status
// word in hexadecimal, with the byte count where the request moves data.
//
//   tapehost D init|status|units|select N|rewind|write FILE|read FILE|mark|erase|unload
//   tapehost D call F [BYTES]
//
// Exit status: 0 when answered without a failure bit, 2 when the status reports a failure,
// 1 when the module cannot be reached or the command line is wrong.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_start.h"
#include "qtape/host_link.h"
#include "qtape/tape_request.h"

namespace {

using qtape::RequestBlock;

constexpr uint32_t kChunkBytes = 32768;  // bytes per read or write request
constexpr uint16_t kFailureBits = qtape::st::kUnsupported | qtape::st::kBlank |
                                  qtape::st::kNoCartridge | qtape::st::kWriteProtect |
                                  qtape::st::kFailure;

int Usage() {
  std::fprintf(stderr,
               "usage: tapehost D init|status|units|select N|rewind|write FILE|read FILE|"
               "mark|erase|unload\n"
               "       tapehost D call F [BYTES]\n"
               "D is the digit the module was installed with (interrupt 60h + D).\n");
  return 1;
}

// Decimal, or hexadecimal with 0x in front or h behind.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t& out) {
  if (text.empty()) return false;
  int base = 10;
  std::string digits = text;
  if (digits.size() > 2 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)) {
    digits = digits.substr(2);
    base = 16;
  } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
    digits.pop_back();
    base = 16;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(digits.c_str(), &end, base);
  if (errno != 0 || end == digits.c_str() || *end != '\0' || digits[0] == '-' || v > max) {
    return false;
  }
  out = v;
  return true;
}

int ExitFor(uint16_t status) { return (status & kFailureBits) != 0 ? 2 : 0; }

class Host {
 public:
  explicit Host(qtape::HostLink& link) : link_(link) {}

  // One request; false (after a message) when no answer came.
  bool Request(RequestBlock& block, std::span<const uint8_t> data = {}) {
    const std::string error = link_.Call(block, data);
    if (!error.empty()) {
      std::fprintf(stderr, "tapehost: %s\n", error.c_str());
      return false;
    }
    return true;
  }

  int Simple(uint8_t function, bool show_bytes = false) {
    RequestBlock block;
    block.set_function(function);
    if (!Request(block)) return 1;
    if (show_bytes) {
      std::printf("status %04Xh bytes %u\n", block.status(), block.byte_count());
    } else {
      std::printf("status %04Xh\n", block.status());
    }
    return ExitFor(block.status());
  }

  int Units() {
    RequestBlock block;
    block.set_function(qtape::fn::kUnitCount);
    if (!Request(block)) return 1;
    std::printf("status %04Xh units %u\n", block.status(), block.function());
    return ExitFor(block.status());
  }

  int Select(uint8_t number) {
    RequestBlock block;
    block.set_function(qtape::fn::kSelectUnit);
    block.set_unit_number(number);
    if (!Request(block)) return 1;
    std::printf("status %04Xh\n", block.status());
    return ExitFor(block.status());
  }

  int Call(uint8_t function, uint32_t bytes) {
    RequestBlock block;
    block.set_function(function);
    block.set_byte_count(bytes);
    std::vector<uint8_t> data(qtape::RequestDataBytes(block), 0);
    if (!Request(block, data)) return 1;
    std::printf("function %02Xh status %04Xh bytes %u\n", block.function(), block.status(),
                block.byte_count());
    return ExitFor(block.status());
  }

  // Writes the file in blocks (the last one padded with zeros) and a filemark behind it. While
  // the module writes, the next chunks are read from the file into free slots and, as far as
  // the link allows, sent ahead; after a failed write the module carries out none of them.
  int Write(const std::string& path) {
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      std::fprintf(stderr, "tapehost: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    link_.ShareBuffer();  // without it the data travels on the socket: slower, the same result
    const size_t depth = static_cast<size_t>(link_.InFlight());
    struct Sent {
      int slot = 0;
      size_t bytes = 0;
    };
    std::deque<Sent> in_flight;
    uint64_t moved = 0;
    uint32_t padding = 0;
    uint16_t status = qtape::st::kDone;
    bool tape_failed = false;
    bool file_failed = false;
    bool at_end = false;
    int next_slot = 0;
    size_t ready = 0;  // bytes filled in next_slot, not sent yet
    const auto fill = [&] {
      if (at_end || file_failed) return;
      if (!ReadChunk(in, path, link_.Slot(next_slot), ready, padding)) file_failed = true;
      if (ready < kChunkBytes) at_end = true;
    };
    fill();
    for (;;) {
      while (ready > 0 && !tape_failed && in_flight.size() < depth) {
        RequestBlock block;
        block.set_function(qtape::fn::kWrite);
        block.set_byte_count(static_cast<uint32_t>(ready));
        if (const std::string error = link_.SendTransfer(block, next_slot, ready); !error.empty()) {
          std::fprintf(stderr, "tapehost: %s\n", error.c_str());
          close(in);
          return 1;
        }
        in_flight.push_back({next_slot, ready});
        next_slot = (next_slot + 1) % qtape::HostLink::kSlots;
        ready = 0;
        fill();  // the next chunk is read while the module writes
      }
      if (in_flight.empty()) break;
      const Sent oldest = in_flight.front();
      in_flight.pop_front();
      RequestBlock block;
      size_t unused = 0;
      if (const std::string error = link_.ReceiveTransfer(block, oldest.slot, unused);
          !error.empty()) {
        std::fprintf(stderr, "tapehost: %s\n", error.c_str());
        close(in);
        return 1;
      }
      if (tape_failed) continue;  // sent behind the failure: not carried out
      moved += block.byte_count();
      status = block.status();
      if (status != qtape::st::kDone || block.byte_count() != oldest.bytes) tape_failed = true;
    }
    close(in);
    const bool failed = tape_failed || file_failed;
    if (padding != 0 && !failed) {
      std::printf("padded the last block with %u zero bytes\n", padding);
    }
    std::printf("status %04Xh bytes %llu\n", status, static_cast<unsigned long long>(moved));
    if (failed) return 2;
    RequestBlock mark;
    mark.set_function(qtape::fn::kWriteMark);
    if (!Request(mark)) return 1;
    std::printf("mark status %04Xh\n", mark.status());
    return mark.status() == qtape::st::kDone ? 0 : 2;
  }

  // Reads up to the next filemark into the file, which is replaced in one step once the mark
  // is reached; on any other end it is left as it was. Further reads go out on free slots as
  // soon as a whole chunk is answered, so the module reads on while this one is written to the
  // file; those behind the mark are not carried out.
  int Read(const std::string& path) {
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int out = mkstemp(temp.data());
    if (out < 0) {
      std::fprintf(stderr, "tapehost: cannot write in %s: %s\n", folder.c_str(),
                   std::strerror(errno));
      return 1;
    }
    // mkstemp makes the file private; the copy gets the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(out, 0666 & ~mask);
    link_.ShareBuffer();  // without it the data travels on the socket: slower, the same result
    const size_t depth = static_cast<size_t>(link_.InFlight());
    std::deque<int> in_flight;  // slots of the reads sent, oldest first
    int next_slot = 0;
    bool link_failed = false;
    const auto send_more = [&] {
      while (!link_failed && in_flight.size() < depth) {
        if (!SendReadOrSay(next_slot)) {
          link_failed = true;
          return;
        }
        in_flight.push_back(next_slot);
        next_slot = (next_slot + 1) % qtape::HostLink::kSlots;
      }
    };
    uint64_t moved = 0;
    uint16_t status = 0;  // 0: no answer came
    bool written = true;
    bool ended = false;  // the last chunk came: the rest are answers to reads not carried out
    send_more();
    while (!in_flight.empty() && !link_failed) {
      const int slot = in_flight.front();
      in_flight.pop_front();
      RequestBlock answer;
      size_t got = 0;
      if (const std::string error = link_.ReceiveTransfer(answer, slot, got); !error.empty()) {
        std::fprintf(stderr, "tapehost: %s\n", error.c_str());
        link_failed = true;
        break;
      }
      if (ended) continue;
      status = answer.status();
      ended = status != qtape::st::kDone || got != kChunkBytes;
      if (!ended) send_more();  // the module reads on while this chunk is stored
      if (!written) continue;
      if (!WriteAll(out, link_.Slot(slot).first(got))) {
        std::fprintf(stderr, "tapehost: cannot write %s: %s\n", temp.c_str(), std::strerror(errno));
        written = false;
        ended = true;  // the answers still due are collected, so the module is not left
                       // writing to a host that is gone
        continue;
      }
      moved += got;
    }
    if (link_failed) status = 0;
    const bool complete =
        written && (status & qtape::st::kFilemark) != 0 && (status & kFailureBits) == 0;
    if (close(out) != 0) written = false;
    if (complete && written && std::rename(temp.c_str(), path.c_str()) == 0) {
      std::printf("status %04Xh bytes %llu\n", status, static_cast<unsigned long long>(moved));
      return 0;
    }
    std::remove(temp.c_str());
    if (status != 0) {
      std::printf("status %04Xh bytes %llu\n", status, static_cast<unsigned long long>(moved));
      std::fflush(stdout);  // the status first, then why the file was kept
      std::fprintf(stderr, "tapehost: no filemark reached; %s left unchanged\n", path.c_str());
    }
    return status == 0 ? 1 : 2;
  }

 private:
  bool SendReadOrSay(int slot) {
    RequestBlock request;
    request.set_function(qtape::fn::kRead);
    request.set_byte_count(kChunkBytes);
    const std::string error = link_.SendTransfer(request, slot);
    if (!error.empty()) std::fprintf(stderr, "tapehost: %s\n", error.c_str());
    return error.empty();
  }

  // Reads the next chunk of the file, padding a last partial block with zeros.
  static bool ReadChunk(int fd, const std::string& path, std::span<uint8_t> slot, size_t& filled,
                        uint32_t& padding) {
    const std::span<uint8_t> chunk = slot.first(kChunkBytes);
    const ssize_t got = ReadFull(fd, chunk);
    if (got < 0) {
      std::fprintf(stderr, "tapehost: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
      filled = 0;
      return false;
    }
    filled = static_cast<size_t>(got);
    if (const size_t rest = filled % qtape::kTapeBlockBytes; rest != 0) {
      padding = static_cast<uint32_t>(qtape::kTapeBlockBytes - rest);
      std::memset(chunk.data() + filled, 0, padding);
      filled += padding;
    }
    return true;
  }

  // Fills the buffer from the file unless it ends first; answers the bytes read, -1 on an error.
  static ssize_t ReadFull(int fd, std::span<uint8_t> buffer) {
    size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t n = read(fd, buffer.data() + filled, buffer.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      filled += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(filled);
  }

  static bool WriteAll(int fd, std::span<const uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  qtape::HostLink& link_;
};

}  // namespace

int main(int argc, char** argv) {
  pc::StartProcess();
  if (argc < 3) return Usage();
  const std::string digit = argv[1];
  if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') return Usage();
  const std::string command = argv[2];
  const int extra = argc - 3;

  auto link = qtape::HostLink::Open(static_cast<uint8_t>(digit[0] - '0'));
  if (!link.ok()) {
    std::fprintf(stderr, "tapehost: %s\n", link.error.c_str());
    return 1;
  }
  Host host(*link.value);
  if (command == "init" && extra == 0) {
    const int code = host.Simple(qtape::fn::kInit);
    std::fflush(stdout);
    if (code == 2) {
      std::fprintf(stderr,
                   "tapehost: no tape unit found (no driver, no tape drive, or its image is "
                   "held by another program)\n");
    }
    return code;
  }
  if (command == "status" && extra == 0) return host.Simple(qtape::fn::kStatus);
  if (command == "units" && extra == 0) return host.Units();
  if (command == "rewind" && extra == 0) return host.Simple(qtape::fn::kRewind);
  if (command == "mark" && extra == 0) return host.Simple(qtape::fn::kWriteMark);
  if (command == "erase" && extra == 0) return host.Simple(qtape::fn::kErase);
  if (command == "unload" && extra == 0) return host.Simple(qtape::fn::kUnload);
  if (command == "write" && extra == 1) return host.Write(argv[3]);
  if (command == "read" && extra == 1) return host.Read(argv[3]);
  uint64_t n = 0;
  if (command == "select" && extra == 1 && ParseNumber(argv[3], 255, n)) {
    return host.Select(static_cast<uint8_t>(n));
  }
  uint64_t bytes = 0;
  if (command == "call" && (extra == 1 || extra == 2) && ParseNumber(argv[3], 255, n) &&
      (extra == 1 || ParseNumber(argv[4], 0xFFFFFFFF, bytes))) {
    return host.Call(static_cast<uint8_t>(n), static_cast<uint32_t>(bytes));
  }
  return Usage();
}
