/*
 * Carries request blocks to a module and its answers back, one packet each. Call, SendTransfer and
 * ReceiveTransfer rest on Send and ReceiveInto, which use two-part vectors so that block and data
 * form a single packet without being copied together first. Whether shared_ is mapped decides
 * where the slots lie and whether data travels with the block. Answers carry no tag here, so the
 * caller must receive them in the order it sent the requests.
 */
#include "qtape/host_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// When sending fails nothing is awaited and the block keeps the caller's contents.
std::string HostLink::Call(RequestBlock& block, std::span<const uint8_t> write_data) {
  std::string error = Send(block, write_data);
  return error.empty() ? Receive(block) : error;
}

std::string HostLink::Send(const RequestBlock& block, std::span<const uint8_t> write_data) {
  // iovec has no const form; sendmsg only reads these bytes, so casting const away changes
  // nothing.
  iovec out[2] = {{const_cast<uint8_t*>(block.bytes.data()), block.bytes.size()},
                  {const_cast<uint8_t*>(write_data.data()), write_data.size()}};
  msghdr msg{};
  msg.msg_iov = out;
  msg.msg_iovlen = write_data.empty() ? 1 : 2;
  ssize_t n;
  do {
    // MSG_NOSIGNAL makes a vanished module show up as an error here instead of a SIGPIPE that
    // would end the host program.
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
  // The packet's head fills the block and the remainder lands in data. On the error paths
  // data_bytes stays 0, but the block may already be overwritten.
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

// Passes the buffer's descriptor to the module as SCM_RIGHTS data and waits for its consent. No
// answer may be outstanding, or Receive would take that one for the reply to the offer.
std::string HostLink::ShareBuffer() {
  if (shared()) return {};
  int fd = -1;
  Outcome<SharedBuffer> made = SharedBuffer::Create(kSlots * kSlotBytes, fd);
  if (!made.ok()) return made.error;
  const std::array<uint8_t, kOfferBytes> offer = OfferPacket(kSlots * kSlotBytes);
  iovec part{const_cast<uint8_t*>(offer.data()), offer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  ssize_t n;
  do {
    n = sendmsg(fd_, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // Kept before close, which may change errno.
  const int e = errno;
  close(fd);  // the module maps its own copy; ours stays mapped here
  if (n < 0) return std::string("cannot offer the shared buffer: ") + std::strerror(e);
  RequestBlock answer;
  if (std::string error = Receive(answer); !error.empty()) return error;
  // Consent means the done status and the full size echoed back: 16 slots of 65536 bytes, 1048576.
  if (answer.status() != st::kDone || answer.byte_count() != kSlots * kSlotBytes) {
    return "the module did not take the shared buffer";
  }
  // Done last, so any failure above leaves shared() false and the local slots in use. Spans
  // obtained from Slot before this still point to the local memory.
  shared_ = std::move(made.value);
  return {};
}

// Outstanding answers must be received first, since the next packet read is taken as the reply to
// the resume.
std::string HostLink::Resume() {
  const std::array<uint8_t, kOfferBytes> packet = ResumePacket();
  ssize_t n;
  do {
    n = send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::string("cannot send the request: ") + std::strerror(errno);
  RequestBlock answer;
  if (std::string error = Receive(answer); !error.empty()) return error;
  return answer.status() == st::kDone ? std::string() : "the module did not resume";
}

// The slot must lie in 0 to 15; slot 3 begins at byte 3 * 65536 = 196608.
std::span<uint8_t> HostLink::Slot(int slot) {
  std::span<uint8_t> all = shared() ? shared_.bytes() : std::span<uint8_t>(local_slots_);
  return all.subspan(static_cast<size_t>(slot) * kSlotBytes, kSlotBytes);
}

// Overwrites the block's buffer pointer: slot 2 gives segment 2 * 4096 = 2000h, which is linear
// address 20000h.
std::string HostLink::SendTransfer(RequestBlock& block, int slot, size_t write_bytes) {
  // Slot k starts at linear address k * 64 KB: segment k * 1000h, offset 0.
  block.set_buffer(static_cast<uint16_t>(slot * (kSlotBytes / 16)), 0);
  if (shared() || block.function() != fn::kWrite) return Send(block);
  return Send(block, Slot(slot).first(std::min<size_t>(write_bytes, kSlotBytes)));
}

std::string HostLink::ReceiveTransfer(RequestBlock& block, int slot, size_t& data_bytes) {
  if (!shared()) return ReceiveInto(block, Slot(slot), data_bytes);
  data_bytes = 0;
  if (std::string error = Receive(block); !error.empty()) return error;
  // With a shared buffer the data is already in the slot, so the length comes from the answer's
  // byte count, capped at the slot's size.
  if (block.function() == fn::kRead) data_bytes = std::min<size_t>(block.byte_count(), kSlotBytes);
  return {};
}

}  // namespace qtape
