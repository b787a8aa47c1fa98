// The demo machine: made in pc::ZamHome() the first time a program starts without a
// configuration of its own. Channel 0 holds a 64 MiB disk with a partition table of three
// described partitions, a partitioned disk with a few bad blocks inside and outside its
// partitions, two magneto-optical drives (kinds S and M) with media and a tape drive. Every image is sparse, so the demo costs almost no disk.
#pragma once
#include <filesystem>
#include <string>

namespace boot {

// The text of the demo machine's zam.ini.
std::string DemoConfigText();

// Creates what is missing of the demo machine in folder (the folder itself, drive_c with
// ZAMBIO.SYS, the images); zam.ini is written last and in one step, so an interrupted creation
// is simply done again. Existing files are never overwritten. Throws std::runtime_error.
void CreateDemoMachine(const std::filesystem::path& folder);

// Writes the demo partition table (three partitions with descriptions) into a 512-byte-block
// image of at least 64 MiB. Throws std::runtime_error.
void WriteDemoPartitions(const std::filesystem::path& image, uint64_t blocks);

}  // namespace boot
