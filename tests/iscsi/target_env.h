// The target daemon that the ctest fixture started (tests/iscsi/tgtd.sh), and driver calls on
// a booted test machine.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "zambios/driver_request.h"

namespace zamiscsi {

struct Target {
  std::filesystem::path dir;  // the daemon's folder: backing files, env, chap.secret
  std::string portal;         // 127.0.0.1:PORT
  int control = 0;            // the daemon's control port
  std::string disk;           // target names
  std::string chap;
  std::string tape;  // empty when the daemon took no tape
  std::string Url(const std::string& iqn, int lun = 1) const {
    return "iscsi://" + portal + "/" + iqn + "/" + std::to_string(lun);
  }
  std::filesystem::path DiskImage() const { return dir / "disk.img"; }
  int PortalPort() const { return std::stoi(portal.substr(portal.rfind(':') + 1)); }
};

// The fixture's daemon, or another folder's (a second daemon a test starts itself).
std::optional<Target> LoadTarget(const std::filesystem::path& dir = ZAM_ISCSI_STATE);

// Runs the start/stop script; true when it succeeded.
bool StartDaemon(const std::filesystem::path& dir, int portal_port, int control_port);
bool StopDaemon(const std::filesystem::path& dir, int control_port);

std::string ReadText(const std::filesystem::path& file);
std::string ReadBytes(const std::filesystem::path& file, uint64_t offset, size_t count);

// Driver calls by register, as the programs make them.
class Calls {
 public:
  explicit Calls(pc::Pc& machine) : machine_(machine) {}
  zambios::DriverRequest Info(uint8_t unit, uint8_t selector = 0);
  zambios::DriverRequest Blocks(uint8_t function, uint8_t unit, uint32_t first, uint8_t count,
                                void* buffer);
  zambios::DriverRequest Control(uint8_t function, uint8_t unit, uint8_t bl, uint8_t cl = 0);
  // Pass-through on the selected channel; al = target << 3 | LUN (+ 80h for data out).
  zambios::DriverRequest Pass(uint8_t al, std::vector<uint8_t> cdb, void* buffer, uint16_t cx);
  // REQUEST SENSE after a pass-through that answered 02h: key, ASC, ASCQ.
  std::vector<uint8_t> Sense(uint8_t al);
  void Select(uint8_t channel);

 private:
  pc::Pc& machine_;
};

}  // namespace zamiscsi
