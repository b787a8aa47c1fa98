/*
 * Builds a small PC on disk: a folder with a driver file, disk, magneto-optical and tape images,
 * and the zam.ini that describes them. CreateDemoMachine takes the pieces in turn and skips those
 * already there, so it can be run again after a failure. The two disks also get a partition table
 * from WritePartitions, with a description block for each partition. The block counts in the
 * constants and in DemoConfigText describe the same images and have to change together.
 */
#include "boot/demo_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "drive/partition.h"
#include "platform/host_files.h"
#include "zambios/driver_file.h"
#include "zambios/image_file.h"

namespace boot {
namespace {

constexpr uint64_t kSystemDiskBlocks = 131072;  // 64 MiB of 512-byte blocks
// 65536 x 512 bytes are 32 MiB; the same count stands under [unit 0.1] in DemoConfigText.
constexpr uint64_t kBadDiskBlocks = 65536;
constexpr uint64_t kMoBlocks = 262144;
constexpr uint64_t kSmallMoBlocks = 65536;

// One partition of a demo disk: its size in 16-block groups and its description.
struct Part {
  // The length in groups, from which the entry is made: 2048 groups x 16 blocks x 512 bytes are 16
  // MiB. The size text below is typed by hand and not computed from it.
  uint32_t groups;
  const char* system;
  const char* name;
  const char* size;
};

// Turns a failed step into an exception. The text in what is built by the caller before the call,
// even when ok is true.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("cannot create the demo machine: " + what);
}

// Writes at an absolute offset, so calls may come in any order: block 3 goes to byte 1536. A short
// write counts as a failure too.
void WriteBlock(int fd, uint64_t block, const std::vector<uint8_t>& bytes) {
  Check(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(block * 512)) ==
            static_cast<ssize_t>(bytes.size()),
        "writing the partition table");
}

// 32 description bytes as the setup program lays them out: the system (15 characters, the
// fifth a blank that the display may mark), the name (characters 16-23) and the size.
std::vector<uint8_t> Description(const std::string& system, const std::string& name,
                                 const std::string& size) {
  std::string line = system;
  // Each resize pads a short field with blanks and cuts a long one, so the next field starts at
  // its fixed column: "DOS  Boot" has 9 characters and gets 6 blanks before the name.
  line.resize(15, ' ');
  line += name;
  line.resize(23, ' ');
  line += size;
  line.resize(drive::kDescriptionBytes, ' ');
  std::vector<uint8_t> block(512, 0);
  std::memcpy(block.data(), line.data(), line.size());
  return block;
}

}  // namespace

std::string DemoConfigText() {
  return R"(; The demo machine of the ZAM suite, made on the first start. Edit it freely, or point
; ZAM_CONFIG at a machine file of your own. The keys are described in the README.
[machine]
video = vga
mouse = yes
c = drive_c

[driver]
adapters = 1
file = drive_c/ZAMBIO.SYS
; log = driver.log     ; one line per driver call

[unit 0.0]
type = disk
image = disk0.img
blocks = 131072
block_size = 512
vendor = "ZAMSIM  "
product = "DEMO DISK 64MB  "
revision = "1.00"

; Two partitions, blocks 64-16447 and 16448-24639; bad blocks inside both and outside.
[unit 0.1]
type = disk
image = disk1.img
blocks = 65536
product = "DEMO DISK BAD   "
bad = 1000, 5000-5003, 20000, 40000
bad_write = 30000
spares = 64

; Two magneto-optical drives of the kinds that ZAMPREP.MO names (S and M).
[unit 0.2]
type = mo
image = mo0.img
blocks = 262144
product = "DEMO MO 650 S   "
mo_kind = S

[unit 0.3]
type = tape
image = tape0.tap
block_size = 512
capacity = 100000
early_warning = 20
product = "DEMO TAPE       "

[unit 0.4]
type = mo
image = mo1.img
blocks = 65536
product = "DEMO MO 230 M   "
mo_kind = M
)";
}

namespace {

// Builds block 0 in memory and writes it last, after the description blocks, so the image shows no
// new partition until the descriptions are written. The image must exist already, as open does not
// create it.
void WritePartitions(const std::filesystem::path& image, uint64_t blocks,
                     const std::vector<Part>& parts) {
  const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  Check(fd >= 0, image.string() + ": " + std::strerror(errno));
  // The table starts from zeros and not from what the image holds, so a table already in the image
  // is replaced, not extended.
  std::vector<uint8_t> block0(512, 0);
  drive::PartitionTable table =
      drive::ReadPartitionTable(block0.data(), block0.size(), drive::TableEnd::kKindByteZero);
  int slot = 0;
  for (const Part& p : parts) {
    drive::PartitionEntry source;
    source.kind = drive::kKindMarked;
    // Every source entry starts at 0 and so gives just a length; AppendEntry finds the real place
    // behind the entries already in the table.
    source.start = 0;
    source.end = p.groups;
    drive::PartitionEntry placed;
    const auto result =
        drive::AppendEntry(block0.data(), block0.size(), table, source, blocks, &placed);
    // Check throws, so the descriptor has to be closed before it.
    if (result != drive::TableWrite::kOk) ::close(fd);
    Check(result == drive::TableWrite::kOk, "the demo partitions do not fit");
    // Read again after each append, so that the next partition is placed with this one in view.
    table = drive::ReadPartitionTable(block0.data(), block0.size(), drive::TableEnd::kKindByteZero);
    // Raised before use: the first partition's description belongs to slot 1, not 0.
    ++slot;
    WriteBlock(fd, drive::DescriptionBlockOfSlot(slot), Description(p.system, p.name, p.size));
  }
  WriteBlock(fd, 0, block0);
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void WriteDemoPartitions(const std::filesystem::path& image, uint64_t blocks) {
  // The three take 32768 + 32768 + 48000 = 113536 blocks, which leaves room on the 131072-block
  // system disk. A smaller image may make AppendEntry refuse one, and WritePartitions then throws.
  WritePartitions(image, blocks,
                  {{2048, "DOS  Boot", "SYSTEM  ", "16 MB"},
                   {2048, "DOS  Data", "DATA    ", "16 MB"},
                   {3000, "ZAM  Archive", "ARCHIVE ", "23 MB"}});
}

void CreateDemoMachine(const std::filesystem::path& folder) {
  std::error_code ec;
  // Makes the folder itself along the way; folders that exist already are no error.
  std::filesystem::create_directories(folder / "drive_c", ec);
  Check(!ec, (folder / "drive_c").string() + ": " + ec.message());
  const auto driver_file = folder / "drive_c" / "ZAMBIO.SYS";
  if (!std::filesystem::exists(driver_file, ec)) {
    const auto bytes = zambios::MakeDriverFile(64, 15);
    std::string why;
    Check(pc::WriteFileAtomically(driver_file, std::string(bytes.begin(), bytes.end()), &why), why);
  }
  std::string why;
  const auto disk0 = folder / "disk0.img";
  if (!std::filesystem::exists(disk0, ec)) {
    // Made under a temporary name, so a half-made disk never looks like a finished one.
    auto temp = disk0;
    temp += ".new";
    // Clears away what an interrupted run left under this name, so that the partitions go into a
    // fresh image.
    std::filesystem::remove(temp, ec);
    Check(zambios::CreateSparseFile(temp, kSystemDiskBlocks * 512, &why),
          temp.string() + ": " + why);
    WriteDemoPartitions(temp, kSystemDiskBlocks);
    // The rename comes after the partitions are written and synced. Both names lie in the same
    // folder, so the finished disk appears in one step.
    std::filesystem::rename(temp, disk0, ec);
    Check(!ec, disk0.string() + ": " + ec.message());
  }
  const auto disk1 = folder / "disk1.img";
  if (!std::filesystem::exists(disk1, ec)) {
    auto temp = disk1;
    temp += ".new";
    std::filesystem::remove(temp, ec);
    Check(zambios::CreateSparseFile(temp, kBadDiskBlocks * 512, &why), temp.string() + ": " + why);
    // 1024 groups are 16384 blocks and 512 groups are 8192, which gives the ranges 64-16447 and
    // 16448-24639 named in DemoConfigText. Changing a size here moves the listed bad blocks into
    // or out of a partition.
    WritePartitions(
        temp, kBadDiskBlocks,
        {{1024, "DOS  Data", "WORK    ", "8 MB"}, {512, "ZAM  Backup", "BACKUP  ", "4 MB"}});
    std::filesystem::rename(temp, disk1, ec);
    Check(!ec, disk1.string() + ": " + ec.message());
  }
  // These images get no partition table, so they are made directly under their final names.
  for (const auto& [name, blocks] :
       {std::pair{"mo0.img", kMoBlocks}, std::pair{"mo1.img", kSmallMoBlocks}}) {
    const auto mo = folder / name;
    if (!std::filesystem::exists(mo, ec)) {
      Check(zambios::CreateSparseFile(mo, blocks * 512, &why), mo.string() + ": " + why);
    }
  }
  const auto tape = folder / "tape0.tap";
  if (!std::filesystem::exists(tape, ec)) {
    // A tape starts as an empty file. The step also passes when creation reports failure but the
    // file is there afterwards.
    Check(zambios::CreateSparseFile(tape, 0, &why) || std::filesystem::exists(tape, ec),
          tape.string() + ": " + why);
  }
  // Kept last because MachineFile calls this function when the machine file is missing. Deleting
  // just zam.ini therefore brings back the default text and keeps the images.
  const auto ini = folder / "zam.ini";
  if (!std::filesystem::exists(ini, ec)) {
    Check(pc::WriteFileAtomically(ini, DemoConfigText(), &why), why);
  }
}

}  // namespace boot
