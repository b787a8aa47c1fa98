#include "zambios/iscsi_unit.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
}

#include "zambios/sense.h"

namespace zambios {
namespace {

// Filled in by the transport's completion callbacks.
struct Completion {
  bool done = false;
  int status = 0;
};

void OnDone(iscsi_context*, int status, void*, void* private_data) {
  auto* c = static_cast<Completion*>(private_data);
  c->status = status;
  c->done = true;
}

bool IsResetReport(const ScsiResult& r) {
  return r.status == kStatusCheckCondition && r.sense_key() == key::kUnitAttention &&
         r.asc() == 0x29;
}

}  // namespace

IscsiUnit::IscsiUnit(RealUnitConfig config, LogLine log)
    : RealUnit(std::move(config), std::move(log)) {}

IscsiUnit::~IscsiUnit() { Close(); }

std::string IscsiUnit::ErrorText() const {
  std::string text = context_ ? iscsi_get_error(context_) : "";
  const std::string& secret = config_.chap.password;
  for (size_t at; !secret.empty() && (at = text.find(secret)) != std::string::npos;) {
    text.replace(at, secret.size(), "***");
  }
  // One log line per event: the transport ends some texts with a line break.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.empty() ? "no reason given" : text;
}

void IscsiUnit::Drop() {
  if (!context_) return;
  // Commands still in flight are completed as cancelled from inside this call, while their
  // completion records are still alive on the caller's stack.
  iscsi_destroy_context(context_);
  context_ = nullptr;
  answers_.Clear();  // a new session may find another medium
}

void IscsiUnit::Close() {
  if (!context_) return;
  Completion done;
  if (iscsi_logout_async(context_, OnDone, &done) == 0) {
    Serve(done.done, Clock::now() + std::chrono::seconds(1));
  }
  Drop();
}

IscsiUnit::Wait IscsiUnit::Serve(const bool& done, Clock::time_point deadline) {
  while (!done) {
    const auto now = Clock::now();
    if (now >= deadline) return Wait::kTimeout;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pollfd pfd{};
    pfd.fd = iscsi_get_fd(context_);
    pfd.events = static_cast<short>(iscsi_which_events(context_));
    if (pfd.fd < 0) return Wait::kBroken;
    // At most a second per poll, so the transport's own timers run too.
    const int n = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::kBroken;
    }
    if (iscsi_service(context_, n == 0 ? 0 : pfd.revents) < 0)
      return done ? Wait::kDone : Wait::kBroken;
  }
  return Wait::kDone;
}

bool IscsiUnit::Connect(TransportFailure* failure) {
  context_ = iscsi_create_context(config_.initiator.c_str());
  if (!context_) {
    Log("cannot set up a session");
    *failure = TransportFailure::kConnection;
    return false;
  }
  iscsi_set_targetname(context_, config_.address.target.c_str());
  iscsi_set_session_type(context_, ISCSI_SESSION_NORMAL);
  iscsi_set_header_digest(context_, ISCSI_HEADER_DIGEST_NONE);
  // Reconnecting is ours to do, on the next call: the transport's own retries would wait
  // without bound for a target that has gone.
  iscsi_set_noautoreconnect(context_, 1);
  if (config_.chap.given()) {
    iscsi_set_initiator_username_pwd(context_, config_.chap.user.c_str(),
                                     config_.chap.password.c_str());
  }
  Completion done;
  const std::string portal = config_.address.Portal();
  Wait wait = Wait::kBroken;
  if (iscsi_full_connect_async(context_, portal.c_str(), config_.address.lun, OnDone, &done) == 0) {
    wait = Serve(done.done, Clock::now() + std::chrono::seconds(config_.timeout_s));
  }
  if (wait != Wait::kDone || done.status != 0) {
    *failure = wait == Wait::kTimeout ? TransportFailure::kTimeout : TransportFailure::kConnection;
    Log(std::string(wait == Wait::kTimeout ? "no login within the timeout" : "cannot log in") +
        " (" + ErrorText() + ")");
    Drop();
    return false;
  }
  // A new session starts with the target's power-on/reset report; it is no news to the
  // driver, which took it at its own bus scan.
  for (int i = 0; i < 3 && context_; ++i) {
    const scsi::Cdb6 tur = scsi::TestUnitReady();
    const ScsiResult r =
        Send(ScsiCommand{tur, nullptr, 0, DataDirection::kNone, Origin::kDriverFunction});
    if (!IsResetReport(r)) break;
  }
  return context_ != nullptr;
}

bool IscsiUnit::Reach(TransportFailure* failure) { return context_ != nullptr || Connect(failure); }

ScsiResult IscsiUnit::Transport(const ScsiCommand& command, const DataPhase& phase,
                                uint32_t seconds) {
  const size_t length = phase.length;
  const int direction = phase.direction == DataDirection::kToDevice     ? SCSI_XFER_WRITE
                        : phase.direction == DataDirection::kFromDevice ? SCSI_XFER_READ
                                                                        : SCSI_XFER_NONE;

  uint8_t cdb[16] = {};
  std::copy(command.cdb.begin(), command.cdb.end(), cdb);
  scsi_task* task = scsi_create_task(static_cast<int>(command.cdb.size()), cdb, direction,
                                     static_cast<int>(length));
  if (!task) {
    Log("out of memory for a command");
    return TransportFailed(TransportFailure::kConnection);
  }
  if (direction == SCSI_XFER_READ) {
    // Data lands in the caller's buffer directly; nothing beyond `length` is written.
    scsi_task_add_data_in_buffer(task, static_cast<int>(length), command.data);
  }
  iscsi_data out{length, command.data};
  Completion done;
  Wait wait = Wait::kBroken;
  if (iscsi_scsi_command_async(context_, config_.address.lun, task, OnDone,
                               direction == SCSI_XFER_WRITE ? &out : nullptr, &done) == 0) {
    wait = Serve(done.done, Clock::now() + std::chrono::seconds(seconds));
  }
  if (wait != Wait::kDone || done.status == SCSI_STATUS_CANCELLED ||
      done.status == SCSI_STATUS_ERROR || done.status == SCSI_STATUS_TIMEOUT) {
    const bool timeout = wait == Wait::kTimeout || done.status == SCSI_STATUS_TIMEOUT;
    const std::string opcode = OpcodeText(command.cdb);
    // The transport's error text of a timeout is whatever failed before it: not quoted.
    Log(timeout ? "command " + opcode + " timed out after " + std::to_string(seconds) +
                      " s; the next call connects again"
                : "connection lost at command " + opcode + " (" + ErrorText() +
                      "); the next call connects again");
    Drop();  // completes the task as cancelled if it is still in flight
    scsi_free_scsi_task(task);
    return TransportFailed(timeout ? TransportFailure::kTimeout : TransportFailure::kConnection);
  }

  ScsiResult result;
  result.status = static_cast<uint8_t>(done.status & 0xFF);
  if (done.status == SCSI_STATUS_GOOD) {
    if (direction == SCSI_XFER_READ) {
      if (task->residual_status == SCSI_RESIDUAL_OVERFLOW) {
        // The target had more to send than the buffer holds.
        scsi_free_scsi_task(task);
        return ScsiResult{HostStatus::kOverrun};
      }
      result.transferred = task->residual_status == SCSI_RESIDUAL_UNDERFLOW
                               ? length - std::min(length, task->residual)
                               : length;
    } else {
      result.transferred = length;
    }
  } else if (done.status == SCSI_STATUS_CHECK_CONDITION) {
    // The response carries the sense with a two-byte length in front.
    std::span<const uint8_t> raw;
    if (task->datain.data != nullptr && task->datain.size >= 2) {
      const size_t n = std::min<size_t>(scsi::GetBe16(task->datain.data), task->datain.size - 2);
      raw = std::span<const uint8_t>(task->datain.data + 2, n);
    }
    result.sense = FixedSense(raw);
  }
  scsi_free_scsi_task(task);
  return result;
}

}  // namespace zambios
