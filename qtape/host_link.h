// A host program's side of the module's socket: one request packet out, one answer packet in.
// Transfers go through slots of 64 KB, so a host can fill or empty one while the module works
// on others; once the module has taken the connection's shared buffer the slots lie in it, no
// data travels over the socket, and up to InFlight() transfers may be sent ahead of their
// answers (a failure halts the connection, see shared_buffer.h). Without it the slots are the
// link's own memory, the data travels inline, and one request at a time is answered.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qtape/endpoint.h"
#include "qtape/shared_buffer.h"
#include "qtape/tape_request.h"

namespace qtape {

class HostLink {
 public:
  // Connects to the module on interrupt 60h + digit.
  static Outcome<std::unique_ptr<HostLink>> Open(uint8_t digit);
  static constexpr int kSlots = 16;
  static constexpr uint32_t kSlotBytes = kTransferLimitBytes;

  explicit HostLink(int fd)
      : fd_(fd), answer_data_(kTransferLimitBytes), local_slots_(kSlots * kSlotBytes) {}
  ~HostLink();
  HostLink(const HostLink&) = delete;
  HostLink& operator=(const HostLink&) = delete;

  // Sends the block, with write_data behind it (function 4), and waits for the answer, which
  // replaces the block. Answers an empty string, or why no answer came.
  std::string Call(RequestBlock& block, std::span<const uint8_t> write_data = {});
  // The two halves of Call, for a host that keeps a request queued behind the one being served
  // (answers come back in the order of the requests).
  std::string Send(const RequestBlock& block, std::span<const uint8_t> write_data = {});
  std::string Receive(RequestBlock& block);
  // Receive with the answer's data landing in the caller's buffer (at most 64 KB - 1 bytes
  // come); data_bytes tells how many did.
  std::string ReceiveInto(RequestBlock& block, std::span<uint8_t> data, size_t& data_bytes);
  // The data of the last answer (function 3: the bytes moved).
  std::span<const uint8_t> answer_data() const { return {answer_data_.data(), answer_bytes_}; }

  // Offers the module a shared buffer for the slots; answers why it was not taken, or empty.
  // Call it before any transfer is under way: the slots move into the buffer.
  std::string ShareBuffer();
  bool shared() const { return shared_.mapped(); }
  // How many transfers may await their answers at once; one slot stays free for the host.
  int InFlight() const { return shared() ? kSlots - 1 : 1; }
  // Lets a halted shared connection serve requests again.
  std::string Resume();
  std::span<uint8_t> Slot(int slot);
  // Sends a request of function 3 or 4 on the slot: the block's buffer pointer names the slot,
  // and a write's first write_bytes bytes of the slot go along when nothing is shared.
  std::string SendTransfer(RequestBlock& block, int slot, size_t write_bytes = 0);
  // Receives the answer of a transfer sent on the slot; data_bytes tells how many bytes at the
  // start of the slot a read brought.
  std::string ReceiveTransfer(RequestBlock& block, int slot, size_t& data_bytes);

 private:
  int fd_ = -1;
  std::vector<uint8_t> answer_data_;
  size_t answer_bytes_ = 0;
  std::vector<uint8_t> local_slots_;
  SharedBuffer shared_;
};

}  // namespace qtape
