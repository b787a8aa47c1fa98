// A unit on a Linux SCSI generic device (/dev/sgN): each command is one SG_IO request with a
// timeout of its own (the long one for FORMAT UNIT and ERASE), sense from the request's sense
// buffer. The device is opened on the first command and again after a failure of the device
// itself; such failures fail the command with 02/08/00 (02/08/01 for a timeout) and a line in
// the driver's log.
//
// The ioctl sits behind SgTransport, so the building of requests and the reading of their
// answers can be tested without a device.
#pragma once
#include <scsi/sg.h>

#include <memory>
#include <string>

#include "zambios/real_unit.h"

namespace zambios {

class SgTransport {
 public:
  virtual ~SgTransport() = default;
  // False with the reason when the device cannot be used.
  virtual bool Open(const std::filesystem::path& device, std::string* why) = 0;
  // Runs one request; 0, or the errno of a failed ioctl.
  virtual int Submit(sg_io_hdr_t& request) = 0;
  virtual void Close() = 0;
};

// The real one: open(2) and ioctl(SG_IO) on the device node.
std::unique_ptr<SgTransport> DeviceSgTransport();

class SgUnit : public RealUnit {
 public:
  static constexpr size_t kSenseBytes = 64;  // room for descriptor-format sense

  SgUnit(RealUnitConfig config, LogLine log,
         std::unique_ptr<SgTransport> transport = DeviceSgTransport());
  ~SgUnit() override { Close(); }

  void Close() override;
  std::string Describe() const override { return "sg " + config_.device.string(); }

 private:
  // Opens the device when it is not open.
  bool Reach(TransportFailure* failure) override;
  ScsiResult Transport(const ScsiCommand& command, const DataPhase& phase,
                       uint32_t timeout_s) override;
  ScsiResult Failed(TransportFailure failure, const std::string& why);

  std::unique_ptr<SgTransport> transport_;
  bool open_ = false;
};

}  // namespace zambios
