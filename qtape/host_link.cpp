#include "qtape/host_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qtape {

Outcome<std::unique_ptr<HostLink>> HostLink::Open(uint8_t digit) {
  Outcome<int> fd = Connect(static_cast<uint8_t>(0x60 + digit));
  if (!fd.ok()) return {nullptr, fd.error};
  return {std::make_unique<HostLink>(fd.value), {}};
}

HostLink::~HostLink() {
  if (fd_ >= 0) close(fd_);
}

std::string HostLink::Call(RequestBlock& block, std::span<const uint8_t> write_data) {
  std::string error = Send(block, write_data);
  return error.empty() ? Receive(block) : error;
}

std::string HostLink::Send(const RequestBlock& block, std::span<const uint8_t> write_data) {
  iovec out[2] = {{const_cast<uint8_t*>(block.bytes.data()), block.bytes.size()},
                  {const_cast<uint8_t*>(write_data.data()), write_data.size()}};
  msghdr msg{};
  msg.msg_iov = out;
  msg.msg_iovlen = write_data.empty() ? 1 : 2;
  ssize_t n;
  do {
    n = sendmsg(fd_, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::string("cannot send the request: ") + std::strerror(errno);
  return {};
}

std::string HostLink::Receive(RequestBlock& block) {
  return ReceiveInto(block, answer_data_, answer_bytes_);
}

std::string HostLink::ReceiveInto(RequestBlock& block, std::span<uint8_t> data,
                                  size_t& data_bytes) {
  data_bytes = 0;
  ssize_t n;
  iovec in[2] = {{block.bytes.data(), block.bytes.size()}, {data.data(), data.size()}};
  msghdr reply{};
  reply.msg_iov = in;
  reply.msg_iovlen = 2;
  do {
    n = recvmsg(fd_, &reply, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::string("no answer: ") + std::strerror(errno);
  if (n == 0) return "the module closed the connection without an answer";
  if (static_cast<size_t>(n) < kRequestBytes) return "the module's answer is too short";
  if ((reply.msg_flags & MSG_TRUNC) != 0) return "the module's answer is too long";
  data_bytes = static_cast<size_t>(n) - kRequestBytes;
  return {};
}

}  // namespace qtape
