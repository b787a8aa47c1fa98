#include "qtape/service.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qtape {

namespace {

constexpr uint16_t kRefused = st::kDone | st::kFailure;

void Refuse(RequestBlock& block) {
  block.set_status(kRefused);
  block.set_byte_count(0);
}

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

}  // namespace

PacketKind ClassifyPacket(const RequestBlock& block, size_t packet_bytes, bool truncated) {
  if (packet_bytes < kRequestBytes) return PacketKind::kShort;
  if (truncated || packet_bytes != kRequestBytes + RequestDataBytes(block)) {
    return PacketKind::kMalformed;
  }
  return PacketKind::kRequest;
}

TapeService::TapeService(pc::InterruptTable& vectors, uint8_t vector, int listen_fd)
    : vectors_(vectors), vector_(vector), listen_fd_(listen_fd), data_(kTransferLimitBytes) {}

size_t TapeService::Serve(RequestBlock& block, size_t packet_bytes, bool truncated) {
  const PacketKind kind = ClassifyPacket(block, packet_bytes, truncated);
  if (kind == PacketKind::kShort) {
    // Only what arrived is kept; the rest of the answered block is zero.
    std::fill(block.bytes.begin() + static_cast<long>(packet_bytes), block.bytes.end(), 0);
  }
  if (kind != PacketKind::kRequest) {
    Refuse(block);
    return 0;
  }
  TapeCall call;
  call.block = block;
  call.buffer = data_.data();
  // Function 4 may write only the bytes that came; function 3 may fill the whole buffer.
  call.buffer_bytes = block.function() == fn::kWrite
                          ? static_cast<uint32_t>(RequestDataBytes(block))
                          : static_cast<uint32_t>(data_.size() - 1);
  pc::Registers regs;
  regs.es_bx = &call;
  vectors_.Call(vector_, regs);
  const bool read = block.function() == fn::kRead;
  block = call.block;
  if (!read) return 0;
  return std::min<size_t>(block.byte_count(), call.buffer_bytes);
}

bool TapeService::ServeHost(int fd) {
  RequestBlock block;
  iovec parts[2] = {{block.bytes.data(), block.bytes.size()}, {data_.data(), data_.size()}};
  msghdr msg{};
  msg.msg_iov = parts;
  msg.msg_iovlen = 2;
  ssize_t n;
  do {
    n = recvmsg(fd, &msg, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;  // the host closed its end (or the socket failed)
  const auto received = static_cast<size_t>(n);
  // A packet that filled the buffer is one byte beyond the largest request: oversized.
  const bool truncated =
      (msg.msg_flags & MSG_TRUNC) != 0 || received == kRequestBytes + data_.size();
  const size_t answer_data = Serve(block, received, truncated);

  iovec out[2] = {{block.bytes.data(), block.bytes.size()}, {data_.data(), answer_data}};
  msghdr reply{};
  reply.msg_iov = out;
  reply.msg_iovlen = answer_data > 0 ? 2 : 1;
  do {
    n = sendmsg(fd, &reply, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // A host that left before its answer loses only the answer: the request was carried out whole.
  return n == static_cast<ssize_t>(kRequestBytes + answer_data);
}

void TapeService::Run(int stop_fd, const std::function<bool()>& finished) {
  std::vector<int> hosts;
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({stop_fd, POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});
    for (int h : hosts) fds.push_back({h, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    if ((fds[1].revents & POLLIN) != 0) {
      const int h = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (h >= 0) {
        if (!SameUser(h) || static_cast<int>(hosts.size()) >= kMaxHosts) {
          close(h);
        } else {
          timeval timeout{kSendTimeoutMs / 1000, 0};
          setsockopt(h, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
          hosts.push_back(h);
        }
      }
    }
    // One packet per ready host and round, so no host can starve another.
    std::vector<int> gone;
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if (!ServeHost(fds[i].fd)) gone.push_back(fds[i].fd);
      if (finished()) {
        for (int h : hosts) close(h);
        return;
      }
    }
    for (int h : gone) {
      close(h);
      hosts.erase(std::find(hosts.begin(), hosts.end(), h));
    }
  }
  for (int h : hosts) close(h);
}

}  // namespace qtape
