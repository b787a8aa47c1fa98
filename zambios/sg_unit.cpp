/*
 * Carries SCSI commands to a Linux generic device through the SG_IO ioctl. Reach opens the device
 * when needed, and Transport then builds one request, submits it and translates the kernel's
 * answer. Failures below SCSI go through Failed, which closes the device so that the next Reach
 * opens it anew; a CHECK CONDITION is an ordinary answer and leaves it open.
 */
#include "zambios/sg_unit.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zambios/sense.h"

namespace zambios {
namespace {

// Host and driver codes of the SG_IO answer (the kernel's DID_* and DRIVER_* values).
constexpr uint16_t kHostOk = 0x00;
constexpr uint16_t kHostTimeout = 0x03;
constexpr uint16_t kDriverTimeout = 0x06;
// The driver code is in the low four bits; 16h still counts as a timeout (06h).
constexpr uint16_t kDriverMask = 0x0F;
constexpr int kMinSgVersion = 30000;

class DeviceTransport : public SgTransport {
 public:
  ~DeviceTransport() override { Close(); }

  bool Open(const std::filesystem::path& device, std::string* why) override {
    Close();
    // O_NONBLOCK keeps the open from waiting while another process holds the device exclusively.
    fd_ = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      *why = "cannot open: " + std::string(std::strerror(errno));
      return false;
    }
    struct stat st {};
    int version = 0;
    // The file type is checked as well as the version because block device nodes can answer the
    // version ioctl too.
    if (::fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode) ||
        ::ioctl(fd_, SG_GET_VERSION_NUM, &version) != 0 || version < kMinSgVersion) {
      Close();
      *why = "not a SCSI generic device";
      return false;
    }
    return true;
  }

  int Submit(sg_io_hdr_t& request) override {
    if (fd_ < 0) return EBADF;
    while (::ioctl(fd_, SG_IO, &request) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    // Makes a repeated Close harmless; Open and the destructor both call it regardless of state.
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<SgTransport> DeviceSgTransport() { return std::make_unique<DeviceTransport>(); }

SgUnit::SgUnit(RealUnitConfig config, LogLine log, std::unique_ptr<SgTransport> transport)
    : RealUnit(std::move(config), std::move(log)), transport_(std::move(transport)) {}

void SgUnit::Close() {
  if (open_) transport_->Close();
  open_ = false;
  answers_.Clear();  // the device may hold another medium when it is opened again
}

ScsiResult SgUnit::Failed(TransportFailure failure, const std::string& why) {
  Log(why + "; the next call opens the device again");
  Close();
  return TransportFailed(failure);
}

// A failed open leaves open_ false, so the next call tries again. *failure is set only when the
// result is false.
bool SgUnit::Reach(TransportFailure* failure) {
  if (open_) return true;
  std::string why;
  if (!transport_->Open(config_.device, &why)) {
    Log(why);
    *failure = TransportFailure::kConnection;
    return false;
  }
  open_ = true;
  return true;
}

ScsiResult SgUnit::Transport(const ScsiCommand& command, const DataPhase& phase, uint32_t seconds) {
  const size_t length = phase.length;
  const int direction = phase.direction == DataDirection::kToDevice     ? SG_DXFER_TO_DEV
                        : phase.direction == DataDirection::kFromDevice ? SG_DXFER_FROM_DEV
                                                                        : SG_DXFER_NONE;

  // Pre: the CDB has at most 16 bytes; the copy relies on it.
  uint8_t cdb[16] = {};
  std::copy(command.cdb.begin(), command.cdb.end(), cdb);
  uint8_t sense[kSenseBytes] = {};
  sg_io_hdr_t request{};
  request.interface_id = 'S';
  request.dxfer_direction = direction;
  request.cmd_len = static_cast<unsigned char>(command.cdb.size());
  request.mx_sb_len = sizeof(sense);
  request.dxfer_len = static_cast<unsigned int>(length);
  request.dxferp = length > 0 ? command.data : nullptr;
  request.cmdp = cdb;
  request.sbp = sense;
  // SG_IO counts in milliseconds. The longest configurable timeout, 604800 s, becomes 604,800,000
  // and fits the 32-bit field.
  request.timeout = seconds * 1000;

  const std::string opcode = OpcodeText(command.cdb);
  if (const int error = transport_->Submit(request); error != 0) {
    return Failed(TransportFailure::kConnection,
                  "command " + opcode + " failed: " + std::strerror(error));
  }
  // Either layer may report the timeout. This test must precede the general host status test,
  // which would turn 03h into a connection failure.
  if (request.host_status == kHostTimeout ||
      (request.driver_status & kDriverMask) == kDriverTimeout) {
    return Failed(TransportFailure::kTimeout, "command " + opcode + " timed out");
  }
  if (request.host_status != kHostOk) {
    char code[8];
    std::snprintf(code, sizeof(code), "%02Xh", request.host_status);
    return Failed(TransportFailure::kConnection,
                  "command " + opcode + ": host adapter status " + code);
  }

  ScsiResult result;
  // Bit 0 is dropped so that it cannot upset the comparison with kStatusCheckCondition.
  result.status = request.status & 0xFE;
  // The residue is clamped to 0..length so that the unsigned subtraction cannot wrap: length 512
  // with residue 500 gives 12 bytes moved, and a negative residue counts as a full transfer.
  const size_t residue = std::min<size_t>(static_cast<size_t>(std::max(request.resid, 0)), length);
  result.transferred = length - residue;
  if (result.status == kStatusCheckCondition) {
    // With no sense bytes written the span is empty, and FixedSense supplies a hardware error
    // instead of blank sense.
    const size_t n = std::min<size_t>(request.sb_len_wr, sizeof(sense));
    result.sense = FixedSense(std::span<const uint8_t>(sense, n));
  }
  return result;
}

}  // namespace zambios
