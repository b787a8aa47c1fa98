// A host program's side of the module's socket: one request packet out, one answer packet in.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qtape/endpoint.h"
#include "qtape/tape_request.h"

namespace qtape {

class HostLink {
 public:
  // Connects to the module on interrupt 60h + digit.
  static Outcome<std::unique_ptr<HostLink>> Open(uint8_t digit);
  explicit HostLink(int fd) : fd_(fd), answer_data_(kTransferLimitBytes) {}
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

 private:
  int fd_ = -1;
  std::vector<uint8_t> answer_data_;
  size_t answer_bytes_ = 0;
};

}  // namespace qtape
