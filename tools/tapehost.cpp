// tapehost: a small tape host program. It speaks only the tape module's request interface
// (the module on interrupt 60h + D, reached through its socket) and prints each answered status
// word in hexadecimal with its meaning in words, and the byte count where the request moves
// data.
//
//   tapehost D init|status|units|select N|rewind|write FILE|read FILE [--length N]|mark|
//              erase|unload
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
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "boot/linux_options.h"
#include "platform/host_files.h"
#include "platform/process_start.h"
#include "qtape/host_link.h"
#include "qtape/status_words.h"
#include "qtape/tape_request.h"

namespace {

using qtape::RequestBlock;

constexpr uint32_t kChunkBytes = 32768;  // bytes per read or write request
constexpr uint16_t kFailureBits = qtape::st::kUnsupported | qtape::st::kBlank |
                                  qtape::st::kNoCartridge | qtape::st::kWriteProtect |
                                  qtape::st::kFailure;

constexpr std::string_view kUsage =
    R"(tapehost D COMMAND
A small tape host program: it sends one request (or a file's worth) to the tape module that
qtape installed on interrupt 60h + D and prints the answered status word with its meaning, and
the byte count where data moved. COMMAND is one of
  init         find the tape units          status       the last status
  units        the number of tape units     select N     use tape unit N (1 = the first)
  rewind       rewind the tape              mark         write a filemark
  erase        erase the tape               unload       unload the module
  write FILE   FILE in 512-byte blocks (the last one padded with zeros), then a filemark
  read FILE    up to the next filemark into FILE, replaced only when the mark is reached
  call F [BYTES]  any function code F with that byte count
Numbers are decimal, or hexadecimal with 0x in front or h behind. Exit status: 0 when the
status has no failure bit, 2 when it has one, 1 when the module cannot be reached or the
command line is wrong. See tapehost(1).
)";

constexpr boot::LongOption kOptions[] = {
    {"length", "N", "read: cut the file to its original length N (the tape holds whole blocks)"},
};

int Usage(const std::string& name) {
  std::fprintf(stderr, "%s: a digit and a command are needed; see %s --help\n", name.c_str(),
               name.c_str());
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

// "status 8400h: done, at the beginning of the medium", with "; bytes N" where data moved.
void PrintStatus(const char* before, uint16_t status, const char* count_name = nullptr,
                 uint64_t count = 0) {
  std::string line = std::string(before) + "status " + qtape::StatusText(status);
  if (count_name != nullptr) line += "; " + std::string(count_name) + " " + std::to_string(count);
  std::printf("%s\n", line.c_str());
}

class Host {
 public:
  Host(qtape::HostLink& link, std::string name) : link_(link), name_(std::move(name)) {}

  // One request; false (after a message) when no answer came.
  bool Request(RequestBlock& block, std::span<const uint8_t> data = {}) {
    const std::string error = link_.Call(block, data);
    if (!error.empty()) {
      Say(error);
      return false;
    }
    return true;
  }

  int Simple(uint8_t function) {
    RequestBlock block;
    block.set_function(function);
    if (!Request(block)) return 1;
    PrintStatus("", block.status());
    return ExitFor(block.status());
  }

  int Units() {
    RequestBlock block;
    block.set_function(qtape::fn::kUnitCount);
    if (!Request(block)) return 1;
    PrintStatus("", block.status(), "units", block.function());
    return ExitFor(block.status());
  }

  int Select(uint8_t number) {
    RequestBlock block;
    block.set_function(qtape::fn::kSelectUnit);
    block.set_unit_number(number);
    if (!Request(block)) return 1;
    PrintStatus("", block.status());
    return ExitFor(block.status());
  }

  int Call(uint8_t function, uint32_t bytes) {
    RequestBlock block;
    block.set_function(function);
    block.set_byte_count(bytes);
    std::vector<uint8_t> data(qtape::RequestDataBytes(block), 0);
    if (!Request(block, data)) return 1;
    char before[32];
    std::snprintf(before, sizeof before, "function %02Xh ", block.function());
    PrintStatus(before, block.status(), "bytes", block.byte_count());
    return ExitFor(block.status());
  }

  // Writes the file in blocks (the last one padded with zeros) and a filemark behind it. While
  // the module writes, the next chunks are read from the file into free slots and, as far as
  // the link allows, sent ahead; after a failed write the module carries out none of them.
  int Write(const std::string& path) {
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      Say("cannot open " + path + ": " + std::strerror(errno));
      return 1;
    }
    struct stat file_status = {};
    const uint64_t file_bytes = fstat(in, &file_status) == 0 ? file_status.st_size : 0;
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
      if (!ReadChunk(in, link_.Slot(next_slot), ready, padding)) {
        Say("cannot read " + path + ": " + std::strerror(errno));
        file_failed = true;
      }
      if (ready < kChunkBytes) at_end = true;
    };
    fill();
    for (;;) {
      while (ready > 0 && !tape_failed && in_flight.size() < depth) {
        RequestBlock block;
        block.set_function(qtape::fn::kWrite);
        block.set_byte_count(static_cast<uint32_t>(ready));
        if (const std::string error = link_.SendTransfer(block, next_slot, ready); !error.empty()) {
          Say(error);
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
        Say(error);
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
    PrintStatus("", status, "bytes", moved);
    std::fflush(stdout);  // the status first, then what it means for the file
    const uint64_t padded_bytes = file_bytes + padding;
    if (tape_failed && moved >= padded_bytes && (status & qtape::st::kEndOfMedium) != 0) {
      // The early warning came with the last blocks: the data is whole, the tape at its end.
      Say("all of " + path + " (" + std::to_string(moved) +
          " bytes with the padding) reached the tape, but the tape is at its end; no filemark "
          "was written");
    } else if (tape_failed) {
      const std::string how = (status & qtape::st::kEndOfMedium) != 0
                                  ? "the write stopped at the end of the tape"
                                  : "the write failed";
      Say(how + ": " + std::to_string(moved) + " of " + path + "'s " +
          std::to_string(file_bytes) + " bytes reached the tape; no filemark was written");
    } else if (file_failed) {
      Say(std::to_string(moved) + " bytes reached the tape; no filemark was written");
    }
    if (failed) return 2;
    RequestBlock mark;
    mark.set_function(qtape::fn::kWriteMark);
    if (!Request(mark)) return 1;
    PrintStatus("mark ", mark.status());
    if (mark.status() == qtape::st::kDone) return 0;
    std::fflush(stdout);
    Say("all of " + path + " reached the tape, but no filemark was written behind it");
    return 2;
  }

  // Reads up to the next filemark into the file, which is replaced in one step once the mark
  // is reached; on any other end it is left as it was. Further reads go out on free slots as
  // soon as a whole chunk is answered, so the module reads on while this one is written to the
  // file; those behind the mark are not carried out. With a length, the file is cut to it: the
  // tape holds whole blocks, so the last one carries the zeros a write padded it with.
  int Read(const std::string& path, std::optional<uint64_t> length) {
    // Through a symbolic link the file it leads to is replaced, and only a regular file is:
    // a rename over a device or a pipe would put a file in its place (as root even /dev/null).
    std::error_code ec;
    const std::filesystem::path target = pc::ReplacementTarget(path, ec);
    if (ec) {
      Say(path + ": cannot follow the link: " + ec.message() + "; nothing was read");
      return 1;
    }
    struct stat st {};
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      Say(path +
          (S_ISDIR(st.st_mode) ? ": is a folder, not a file"
                               : ": is not a regular file (a named pipe, a device or a socket)") +
          "; nothing was read");
      return 1;
    }
    // The copy gets the mode a new file would get; a temporary that a killed run left behind
    // is removed first.
    const pc::ReplacementTemp made = pc::CreateReplacementTemp(target, 0666);
    if (made.fd < 0) {
      const std::filesystem::path folder =
          target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
      Say("cannot write in " + folder.string() + ": " + std::strerror(made.error));
      return 1;
    }
    const int out = made.fd;
    const std::string temp = made.path.string();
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
        Say(error);
        link_failed = true;
        break;
      }
      if (ended) continue;
      status = answer.status();
      ended = status != qtape::st::kDone || got != kChunkBytes;
      if (!ended) send_more();  // the module reads on while this chunk is stored
      if (!written) continue;
      if (!WriteAll(out, link_.Slot(slot).first(got))) {
        Say("cannot write " + temp + ": " + std::strerror(errno));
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
    // The padding of the last block is at most one block less a byte.
    const bool length_fits =
        !length || (*length <= moved && *length + qtape::kTapeBlockBytes > moved);
    if (complete && length_fits && length && ftruncate(out, static_cast<off_t>(*length)) != 0) {
      Say("cannot cut " + temp + ": " + std::strerror(errno));
      written = false;
    }
    if (close(out) != 0) written = false;
    if (complete && written && length_fits && std::rename(temp.c_str(), target.c_str()) == 0) {
      PrintStatus("", status, "bytes", moved);
      return 0;
    }
    std::remove(temp.c_str());
    if (status != 0) {
      PrintStatus("", status, "bytes", moved);
      std::fflush(stdout);  // the status first, then why the file was kept
      if (!complete) {
        Say("no filemark reached; " + path + " left unchanged");
      } else if (!length_fits) {
        const uint64_t shortest = moved == 0 ? 0 : moved - qtape::kTapeBlockBytes + 1;
        Say("the tape holds " + std::to_string(moved) + " bytes up to the filemark: a file of " +
            std::to_string(shortest) + " to " + std::to_string(moved) + " bytes, not " +
            std::to_string(*length) + "; " + path + " left unchanged");
      }
    }
    return status == 0 ? 1 : 2;
  }

 private:
  // An error line, named as the program was typed.
  void Say(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), text.c_str());
  }

  bool SendReadOrSay(int slot) {
    RequestBlock request;
    request.set_function(qtape::fn::kRead);
    request.set_byte_count(kChunkBytes);
    const std::string error = link_.SendTransfer(request, slot);
    if (!error.empty()) Say(error);
    return error.empty();
  }

  // Reads the next chunk of the file, padding a last partial block with zeros.
  static bool ReadChunk(int fd, std::span<uint8_t> slot, size_t& filled, uint32_t& padding) {
    const std::span<uint8_t> chunk = slot.first(kChunkBytes);
    const ssize_t got = ReadFull(fd, chunk);
    if (got < 0) {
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
  std::string name_;
};

}  // namespace

int main(int argc, char** argv) {
  pc::StartProcess();
  const boot::ParsedCommandLine parsed =
      boot::ParseCommandLine(argc, argv, {kUsage, kOptions});
  if (parsed.exit_status) return *parsed.exit_status;
  const boot::CommandLine& line = parsed.line;
  const std::string& name = line.program;
  const std::vector<std::string>& args = line.arguments;
  if (args.size() < 2) return Usage(name);
  const std::string& digit = args[0];
  if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') return Usage(name);
  const std::string& command = args[1];
  const size_t extra = args.size() - 2;
  std::optional<uint64_t> length;
  if (const auto text = line.Value("length")) {
    uint64_t n = 0;
    if (command != "read" || !ParseNumber(*text, UINT64_MAX, n)) {
      std::fprintf(stderr, "%s: --length takes a number and is for read only; see %s --help\n",
                   name.c_str(), name.c_str());
      return 1;
    }
    length = n;
  }

  auto link = qtape::HostLink::Open(static_cast<uint8_t>(digit[0] - '0'));
  if (!link.ok()) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), link.error.c_str());
    return 1;
  }
  Host host(*link.value, name);
  if (command == "init" && extra == 0) {
    const int code = host.Simple(qtape::fn::kInit);
    std::fflush(stdout);
    if (code == 2) {
      std::fprintf(stderr,
                   "%s: no tape unit found (no driver, no tape drive, or its image is held by "
                   "another program)\n",
                   name.c_str());
    }
    return code;
  }
  if (command == "status" && extra == 0) return host.Simple(qtape::fn::kStatus);
  if (command == "units" && extra == 0) return host.Units();
  if (command == "rewind" && extra == 0) return host.Simple(qtape::fn::kRewind);
  if (command == "mark" && extra == 0) return host.Simple(qtape::fn::kWriteMark);
  if (command == "erase" && extra == 0) return host.Simple(qtape::fn::kErase);
  if (command == "unload" && extra == 0) return host.Simple(qtape::fn::kUnload);
  if (command == "write" && extra == 1) return host.Write(args[2]);
  if (command == "read" && extra == 1) return host.Read(args[2], length);
  uint64_t n = 0;
  if (command == "select" && extra == 1 && ParseNumber(args[2], 255, n)) {
    return host.Select(static_cast<uint8_t>(n));
  }
  uint64_t bytes = 0;
  if (command == "call" && (extra == 1 || extra == 2) && ParseNumber(args[2], 255, n) &&
      (extra == 1 || ParseNumber(args[3], 0xFFFFFFFF, bytes))) {
    return host.Call(static_cast<uint8_t>(n), static_cast<uint32_t>(bytes));
  }
  std::fprintf(stderr, "%s: unknown command or wrong arguments: %s; see %s --help\n",
               name.c_str(), command.c_str(), name.c_str());
  return 1;
}
