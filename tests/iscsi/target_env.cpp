/*
 * Connects the tests to a target daemon run by an external script and to the driver under test.
 * The script starts and stops the daemon, and the key=value file env in the daemon's directory
 * says how to reach it. The methods of Calls each fill a register-style request, hand it to the
 * driver on their machine and return it with the driver's answer in the same registers, except
 * Select, which returns nothing.
 */
#include "tests/iscsi/target_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zamiscsi {

// Each line splits at its first '=', so a value may itself contain one. Unknown keys are ignored,
// and the last of a repeated key wins.
std::optional<Target> LoadTarget(const std::filesystem::path& dir) {
  std::ifstream in(dir / "env");
  if (!in) return std::nullopt;
  Target t;
  t.dir = dir;
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "portal") t.portal = value;
    if (key == "disk") t.disk = value;
    if (key == "chap") t.chap = value;
    if (key == "tape") t.tape = value;
    if (key == "control") t.control = std::atoi(value.c_str());
  }
  // Portal and disk are required. The tape may stay empty, so callers check it before use.
  if (t.portal.empty() || t.disk.empty()) return std::nullopt;
  return t;
}

namespace {
bool Script(const std::string& arguments) {
  const std::string command = std::string("'") + ZAM_ISCSI_SCRIPT + "' " + arguments;
  // Blocks until the script ends; only exit status 0 counts as success.
  return std::system(command.c_str()) == 0;
}
}  // namespace

bool StartDaemon(const std::filesystem::path& dir, int portal_port, int control_port) {
  return Script("start '" + dir.string() + "' " + std::to_string(portal_port) + " " +
                std::to_string(control_port));
}

bool StopDaemon(const std::filesystem::path& dir, int control_port) {
  return Script("stop '" + dir.string() + "' " + std::to_string(control_port));
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ReadBytes(const std::filesystem::path& file, uint64_t offset, size_t count) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  // Cuts the result to what was read: shorter near the end of the file, empty if it cannot be
  // opened.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

using zambios::DriverRequest;

namespace {
DriverRequest Request(uint8_t function, uint8_t al) {
  DriverRequest r;
  r.si = zambios::kSignature;
  r.ax = static_cast<uint16_t>(function << 8 | al);
  return r;
}
}  // namespace

DriverRequest Calls::Info(uint8_t unit, uint8_t selector) {
  DriverRequest r = Request(zambios::fn::kUnitInfo, unit);
  r.bx = selector;
  zambios::CallDriver(machine_, r);
  return r;
}

DriverRequest Calls::Blocks(uint8_t function, uint8_t unit, uint32_t first, uint8_t count,
                            void* buffer) {
  DriverRequest r = Request(function, unit);
  // Block 012345h with count 4 gives CX = 0104h and DX = 2345h; bits of the block number above 24
  // are lost.
  r.cx = static_cast<uint16_t>((first >> 16) << 8 | count);
  r.dx = static_cast<uint16_t>(first);
  r.es_bx = buffer;
  zambios::CallDriver(machine_, r);
  return r;
}

DriverRequest Calls::Control(uint8_t function, uint8_t unit, uint8_t bl, uint8_t cl) {
  DriverRequest r = Request(function, unit);
  r.bx = bl;
  r.cx = cl;
  zambios::CallDriver(machine_, r);
  return r;
}

DriverRequest Calls::Pass(uint8_t al, std::vector<uint8_t> cdb, void* buffer, uint16_t cx) {
  DriverRequest r = Request(zambios::fn::kPassThrough, al);
  // Points into this call's own copy of the CDB, so ds_di in the returned request must not be
  // followed.
  r.ds_di = cdb.data();
  r.dx = static_cast<uint16_t>(cdb.size());
  r.es_bx = buffer;
  r.cx = cx;
  zambios::CallDriver(machine_, r);
  return r;
}

std::vector<uint8_t> Calls::Sense(uint8_t al) {
  uint8_t sense[18] = {};
  const DriverRequest r = Pass(al & 0x3F, {0x03, 0, 0, 0, 18, 0}, sense, sizeof(sense));
  if (r.carry) return {};
  // Sense key, ASC and ASCQ; a failed call gives an empty vector, so check the size before
  // indexing.
  return {static_cast<uint8_t>(sense[2] & 0x0F), sense[12], sense[13]};
}

void Calls::Select(uint8_t channel) {
  DriverRequest r = Request(zambios::fn::kSelectChannel, channel);
  r.cx = 1;
  zambios::CallDriver(machine_, r);
}

}  // namespace zamiscsi
