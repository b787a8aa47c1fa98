// Request blocks reaching the tape module through its service: packets of any size, with or
// without a shared buffer, over the emulated driver with a tape and a disk. Each request is
//   the 11-byte block, a packet-size byte, a shared-buffer byte, then the data of function 4
// A size byte of 0 sends the packet as the block and its data; others cut or pad it. A
// shared-buffer byte of 0 means none, else a buffer of that many 256-byte pages.
// Every answer has bit 15 of the status set, and a transfer never answers more bytes moved
// than were asked for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qtape/service.h"
#include "qtape/tape_module.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kMaxRequests = 16;
constexpr uint8_t kDigit = 3;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "tape_request: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  zamtest::TestMachine rig(
      "[unit 0.1]\ntype = disk\nimage = disk.img\nblocks = 16\n"
      "[unit 0.2]\ntype = tape\nimage = tape.tap\ncapacity = 60\nearly_warning = 8\n");
  rig.WriteFile("tape.tap", "");
  pc::InterruptTable& vectors = rig.Boot().interrupts();
  qtape::TapeModule module(
      vectors, [](pc::Registers&) {}, kDigit);
  module.Install(0x0800);
  qtape::TapeService service(vectors, module.vector(), -1);

  for (int n = 0; n < kMaxRequests && !in.empty() && !module.unloaded(); ++n) {
    qtape::RequestBlock block;
    const std::string_view head = in.Take(qtape::kRequestBytes);
    std::memcpy(block.bytes.data(), head.data(), head.size());
    const uint8_t size_choice = in.Byte();
    const uint8_t shared_pages = in.Byte();
    size_t packet_bytes = qtape::kRequestBytes + qtape::RequestDataBytes(block);
    if (size_choice != 0) packet_bytes = size_choice % 2 ? size_choice / 2 : packet_bytes + 1;
    const qtape::RequestBlock asked = block;
    if (shared_pages == 0) {
      const std::string_view payload = in.Take(qtape::RequestDataBytes(block));
      std::memcpy(service.data().data(), payload.data(), payload.size());
      service.Serve(block, packet_bytes, size_choice == 255);
    } else {
      std::vector<uint8_t> shared(size_t{shared_pages} * 256);
      service.Serve(block, packet_bytes, size_choice == 255, shared);
    }
    Check((block.status() & qtape::st::kDone) != 0, "an answer without bit 15");
    if (asked.function() == qtape::fn::kRead || asked.function() == qtape::fn::kWrite) {
      Check(block.byte_count() <= asked.byte_count(), "more bytes moved than asked for");
    }
  }
  if (module.installed()) module.Uninstall();
  return 0;
}
