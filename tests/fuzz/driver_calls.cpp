// Driver calls and SCSI pass-throughs reaching the emulated driver: CDBs of any length and
// content, MODE SELECT parameter lists, buffers of any size, over a disk, a removable disk, a
// magneto-optical drive and a tape. The first byte picks the drives' variant; then each call is
//   function, AL, BL, CX (2), DX (2), CDB length, the CDB, buffer selector, data
// The CDB and the buffer have exactly the sizes the registers give, so a read or write past
// them is seen by the sanitizer; a buffer of functions 02h/03h holds the whole transfer.
// A MODE SELECT that fails must leave the current and saved pages as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_machine.h"
#include "zambios/driver_request.h"

namespace {

constexpr int kMaxCalls = 24;

std::string Units(uint8_t variant) {
  const char* mode = (variant & 1) ? "strict" : "lenient";
  const char* kinds[] = {"S", "H", "M", "R"};
  const char* sizes[] = {"512", "1024", "2048", "512"};
  std::string u;
  u += "[unit 0.0]\ntype = disk\nimage = disk.img\nblocks = 64\nbad = 5, "
       "9-10\nbad_write = 7\n";
  u += "spares = 2\nmode_select = " + std::string(mode) + "\nblock_size = ";
  u += sizes[(variant >> 1) & 3];
  u += (variant & 8) ? "\nrefuse = MODE SELECT 01h, MORV\nrefuse_page = 4\n" : "\n";
  u += "[unit 0.1]\ntype = removable\nimage = rem.img\nblocks = 32\n";
  u += (variant & 16) ? "write_protect = yes\nblock_descriptor = no\n" : "";
  u += "[unit 0.2]\ntype = mo\nimage = mo.img\nblocks = 48\nmo_kind = ";
  u += kinds[(variant >> 5) & 3];
  u += "\n[unit 0.3]\ntype = tape\nimage = tape.tap\ncapacity = "
       "40\nearly_warning = 5\n";
  return u;
}

// The unit's pages (all of them, current and saved) as MODE SENSE(6) answers them through the
// pass-through; nullopt when either answer fails.
std::optional<std::vector<uint8_t>> AllPages(pc::Pc& m, uint8_t target_lun) {
  std::vector<uint8_t> pages;
  for (uint8_t control : {0x00, 0xC0}) {
    const uint8_t cdb[6] = {0x1A, 0, static_cast<uint8_t>(control | 0x3F), 0, 255, 0};
    std::vector<uint8_t> buffer(255);
    pc::Registers r;
    r.set_ah(zambios::fn::kPassThrough);
    r.set_al(target_lun);
    r.si = zambios::kSignature;
    r.set_dl(6);
    r.ds_di = cdb;
    r.es_bx = buffer.data();
    r.cx = static_cast<uint16_t>(buffer.size());
    zambios::CallDriver(m, r);
    if (r.carry) return std::nullopt;
    pages.insert(pages.end(), buffer.begin(), buffer.end());
  }
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t variant = in.Byte();
  zamtest::TestMachine rig(Units(variant));
  rig.WriteFile("rem.img", std::string(32 * 512, 'R'));
  rig.WriteFile("mo.img", std::string(48 * 512, 'M'));
  rig.WriteFile("tape.tap", "");
  pc::Pc& m = rig.Boot();

  for (int call = 0; call < kMaxCalls && !in.empty(); ++call) {
    pc::Registers r;
    const uint8_t function = in.Byte();
    r.set_ah(function);
    r.set_al(in.Byte());
    r.set_bl(in.Byte());
    r.cx = in.Word();
    r.dx = in.Word();
    r.si = zambios::kSignature;
    const uint8_t cdb_length = in.Byte() % 17;
    const std::string_view cdb_bytes = in.Take(cdb_length);
    std::vector<uint8_t> cdb(cdb_bytes.begin(), cdb_bytes.end());
    cdb.resize(cdb_length);
    const uint8_t buffer_choice = in.Byte();
    size_t buffer_bytes = 0;
    if (function == zambios::fn::kPassThrough) {
      r.set_dl(cdb_length);
      r.ds_di = cdb.data();
      // CX is the buffer's size: small sizes often, the register's value sometimes.
      r.cx = (buffer_choice & 0x80) ? r.cx : static_cast<uint16_t>(buffer_choice * 3);
      buffer_bytes = r.cx;
    } else if (function == zambios::fn::kRead || function == zambios::fn::kWrite) {
      // Disk-like units move CL blocks (1..128), a tape CX blocks: at most 64 blocks here.
      r.cx = static_cast<uint16_t>(r.cx % 65);
      buffer_bytes = size_t{r.cx} * 2048;
    } else if (function == zambios::fn::kSetBlockSize) {
      const uint16_t sizes[] = {512, 1024, 2048, 0};
      r.bx = sizes[buffer_choice & 3];
    }
    std::vector<uint8_t> buffer(buffer_bytes);
    const std::string_view fill = in.Take(buffer_bytes);
    if (!fill.empty()) std::memcpy(buffer.data(), fill.data(), fill.size());
    r.es_bx = buffer_bytes == 0 ? nullptr : buffer.data();
    const bool mode_select = function == zambios::fn::kPassThrough && cdb_length >= 6 &&
                             (cdb[0] == 0x15 || cdb[0] == 0x55);
    const uint8_t target_lun = r.al() & 0x7F;
    std::optional<std::vector<uint8_t>> before;
    if (mode_select) before = AllPages(m, target_lun);
    zambios::CallDriver(m, r);
    if (before && r.carry) {
      const std::optional<std::vector<uint8_t>> after = AllPages(m, target_lun);
      if (after && *after != *before) {
        std::fprintf(stderr, "driver_calls: a failed MODE SELECT changed the pages\n");
        std::abort();
      }
    }
  }
  return 0;
}
