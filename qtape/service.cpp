#include "qtape/service.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace qtape {

namespace {

constexpr uint16_t kRefused = st::kDone | st::kFailure;

bool MovesData(const RequestBlock& block) {
  return block.function() == fn::kRead || block.function() == fn::kWrite;
}

void Refuse(RequestBlock& block) {
  block.set_status(kRefused);
  block.set_byte_count(0);
}

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Pre: recvmsg has just answered 0, which is an empty packet or the end of the connection.
bool PeerHungUp(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

PacketKind ClassifyPacket(const RequestBlock& block, size_t packet_bytes, bool truncated,
                          size_t shared_bytes) {
  if (packet_bytes < kRequestBytes) return PacketKind::kShort;
  if (shared_bytes == 0) {
    if (truncated || packet_bytes != kRequestBytes + RequestDataBytes(block)) {
      return PacketKind::kMalformed;
    }
    return PacketKind::kRequest;
  }
  // A shared connection carries no data on the socket.
  if (truncated || packet_bytes != kRequestBytes) return PacketKind::kMalformed;
  // 64 KB or more goes to the module, which refuses it itself (as without a shared buffer).
  if (MovesData(block) && block.byte_count() < kTransferLimitBytes &&
      !SharedOffset(block, shared_bytes)) {
    return PacketKind::kOutsideBuffer;
  }
  return PacketKind::kRequest;
}

TapeService::TapeService(pc::InterruptTable& vectors, uint8_t vector, int listen_fd)
    : vectors_(vectors), vector_(vector), listen_fd_(listen_fd), data_(kTransferLimitBytes) {}

size_t TapeService::Serve(RequestBlock& block, size_t packet_bytes, bool truncated,
                          std::span<uint8_t> shared) {
  const PacketKind kind = ClassifyPacket(block, packet_bytes, truncated, shared.size());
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
  if (!shared.empty()) {
    // The module moves at most the byte count, and the whole count lies inside the buffer.
    if (MovesData(block) && block.byte_count() < kTransferLimitBytes) {
      call.buffer = shared.data() + *SharedOffset(block, shared.size());
      call.buffer_bytes = block.byte_count();
    }
  } else {
    call.buffer = data_.data();
    // Function 4 may write only the bytes that came; function 3 may fill the whole buffer.
    call.buffer_bytes = block.function() == fn::kWrite
                            ? static_cast<uint32_t>(RequestDataBytes(block))
                            : static_cast<uint32_t>(data_.size() - 1);
  }
  pc::Registers regs;
  regs.es_bx = &call;
  vectors_.Call(vector_, regs);
  const bool read = block.function() == fn::kRead;
  block = call.block;
  if (!read || !shared.empty()) return 0;
  return std::min<size_t>(block.byte_count(), call.buffer_bytes);
}

RequestBlock TapeService::AnswerOffer(Host& host, const RequestBlock& received, size_t packet_bytes,
                                      std::span<const int> fds, bool fds_cut) {
  RequestBlock answer;
  Refuse(answer);
  // One buffer per connection, offered with exactly one descriptor.
  if (host.shared.mapped() || fds.size() != 1 || fds_cut) return answer;
  if (packet_bytes != kOfferBytes) return answer;
  const std::optional<uint32_t> bytes = ParseOffer({received.bytes.data(), kOfferBytes});
  if (!bytes) return answer;
  Outcome<SharedBuffer> adopted = SharedBuffer::Adopt(fds[0], *bytes);
  if (!adopted.ok()) return answer;
  host.shared = std::move(adopted.value);
  answer.set_status(st::kDone);
  answer.set_byte_count(*bytes);
  return answer;
}

void TapeService::ServeShared(Host& host, RequestBlock& block, size_t packet_bytes,
                              bool truncated) {
  if (packet_bytes == kOfferBytes && IsResume({block.bytes.data(), kOfferBytes})) {
    host.halted = false;
    block = RequestBlock{};
    block.set_status(st::kDone);
    return;
  }
  if (host.halted) {
    // Not carried out: it was sent before the host could know of the failure.
    if (packet_bytes < kRequestBytes) {
      std::fill(block.bytes.begin() + static_cast<long>(packet_bytes), block.bytes.end(), 0);
    }
    Refuse(block);
    return;
  }
  const RequestBlock sent = block;
  Serve(block, packet_bytes, truncated, host.shared.bytes());
  host.halted = HaltsConnection(sent, block);
}

TapeService::HostTurn TapeService::ServeHost(Host& host, bool wait) {
  RequestBlock block;
  iovec parts[2] = {{block.bytes.data(), block.bytes.size()}, {data_.data(), data_.size()}};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxOfferedFds)];
  msghdr msg{};
  msg.msg_iov = parts;
  msg.msg_iovlen = 2;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = recvmsg(host.fd, &msg, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  } while (n < 0 && errno == EINTR);
  if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return HostTurn::kIdle;
  if (n < 0) return HostTurn::kGone;
  // An empty packet is malformed, and answered as such; 0 also comes when the host has gone.
  if (n == 0 && msg.msg_controllen == 0 && PeerHungUp(host.fd)) return HostTurn::kGone;
  const auto received = static_cast<size_t>(n);
  host.last_active = ++steps_;

  // Descriptors that came along are closed here whatever the packet was: the mapping of an
  // accepted buffer keeps it alive, and no other use of them exists.
  int fds[kMaxOfferedFds];
  size_t fd_count = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      if (fd_count < kMaxOfferedFds) {
        fds[fd_count++] = fd;
      } else {
        close(fd);
      }
    }
  }
  const bool fds_cut = (msg.msg_flags & MSG_CTRUNC) != 0;
  size_t answer_data = 0;
  if (fd_count > 0 || fds_cut) {
    block = AnswerOffer(host, block, received, {fds, fd_count}, fds_cut);
    for (size_t i = 0; i < fd_count; ++i) close(fds[i]);
  } else {
    // A packet that filled the buffer is one byte beyond the largest request: oversized.
    const bool truncated =
        (msg.msg_flags & MSG_TRUNC) != 0 || received == kRequestBytes + data_.size();
    if (host.shared.mapped()) {
      ServeShared(host, block, received, truncated);
    } else {
      answer_data = Serve(block, received, truncated);
    }
  }

  const bool last = before_last_answer_ && finished_ && finished_();
  if (answer_data == 0) {
    answers_.push_back(block);
    if (!last) return HostTurn::kServed;
  }
  if (last) {
    before_last_answer_();
    before_last_answer_ = nullptr;
  }
  if (!SendQueued(host)) return HostTurn::kGone;
  if (answer_data == 0) return HostTurn::kServed;
  iovec out[2] = {{block.bytes.data(), block.bytes.size()}, {data_.data(), answer_data}};
  msghdr reply{};
  reply.msg_iov = out;
  reply.msg_iovlen = 2;
  do {
    n = sendmsg(host.fd, &reply, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // A host that left before its answer loses only the answer: the request was carried out whole.
  return n == static_cast<ssize_t>(kRequestBytes + answer_data) ? HostTurn::kServed
                                                                : HostTurn::kGone;
}

bool TapeService::SendQueued(Host& host) {
  std::array<mmsghdr, kBurst> messages{};
  std::array<iovec, kBurst> parts{};
  size_t sent = 0;
  bool ok = true;
  while (ok && sent < answers_.size()) {
    const size_t count = std::min(answers_.size() - sent, messages.size());
    for (size_t i = 0; i < count; ++i) {
      parts[i] = {answers_[sent + i].bytes.data(), kRequestBytes};
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int n = sendmmsg(host.fd, messages.data(), static_cast<unsigned>(count), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;  // the host has gone (or stopped reading for the send timeout)
    if (n > 0) sent += static_cast<size_t>(n);
  }
  answers_.clear();
  return ok;
}

TapeService::HostTurn TapeService::ServeBurst(Host& host) {
  HostTurn turn = HostTurn::kServed;
  for (int i = 0; i < kBurst && turn == HostTurn::kServed; ++i) {
    turn = ServeHost(host, i == 0);
    if (finished_()) break;  // the last answer went out: serve nothing more
  }
  // A host that went after its last packets still gets their answers if it can take them.
  if (!SendQueued(host)) turn = HostTurn::kGone;
  return turn;
}

void TapeService::Admit(std::vector<Host>& hosts, int fd) {
  if (!SameUser(fd)) {
    close(fd);
    return;
  }
  if (static_cast<int>(hosts.size()) >= kMaxHosts) {
    // The longest idle host with nothing queued gives way.
    std::vector<pollfd> waiting;
    for (const Host& h : hosts) waiting.push_back({h.fd, POLLIN, 0});
    poll(waiting.data(), waiting.size(), 0);
    auto victim = hosts.end();
    for (size_t i = 0; i < hosts.size(); ++i) {
      if (waiting[i].revents != 0) continue;
      if (victim == hosts.end() || hosts[i].last_active < victim->last_active) {
        victim = hosts.begin() + static_cast<long>(i);
      }
    }
    if (victim == hosts.end()) {
      close(fd);
      return;
    }
    close(victim->fd);
    hosts.erase(victim);
  }
  timeval timeout{kSendTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  Host host;
  host.fd = fd;
  host.last_active = ++steps_;
  hosts.push_back(std::move(host));
}

void TapeService::Run(int stop_fd, const std::function<bool()>& finished,
                      const std::function<void()>& before_last_answer) {
  finished_ = finished;
  before_last_answer_ = before_last_answer;
  std::vector<Host> hosts;
  std::vector<pollfd> fds;
  const auto close_all = [this, &hosts] {
    for (Host& h : hosts) close(h.fd);
    hosts.clear();
    finished_ = nullptr;
    before_last_answer_ = nullptr;
  };
  for (;;) {
    fds.clear();
    fds.push_back({stop_fd, POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});
    for (const Host& h : hosts) fds.push_back({h.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    // A few packets per ready host and round, so no host can starve another. fds[i + 2] is the
    // descriptor of hosts[i] (a host accepted below comes after them).
    std::vector<size_t> gone;
    for (size_t i = 0; i + 2 < fds.size(); ++i) {
      if (fds[i + 2].revents == 0) continue;
      const HostTurn served = ServeBurst(hosts[i]);
      if (finished()) {
        close_all();
        return;
      }
      if (served == HostTurn::kGone) gone.push_back(i);
    }
    for (auto i = gone.rbegin(); i != gone.rend(); ++i) {
      close(hosts[*i].fd);
      hosts.erase(hosts.begin() + static_cast<long>(*i));
    }
    if ((fds[1].revents & POLLIN) != 0) {
      const int h = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (h >= 0) Admit(hosts, h);
    }
  }
  close_all();
}

}  // namespace qtape
