// The module as a background service: packets from host programs on the listening socket become
// calls of interrupt 60h + d, one at a time, and the updated block goes back to the host.
//
// A request packet is the 11-byte block, followed for function 4 only by the data to write (the
// block's byte count of bytes when that is below 64 KB, else none). The answer packet is the
// block as the module left it, followed for function 3 by exactly the bytes moved (its byte
// count). A packet of another size (an empty one too) is answered here, without reaching the
// module, with status 8010h and byte count 0; bytes 3-6 of every block travel unchanged.
//
// A host may offer a shared buffer once per connection (see shared_buffer.h); from then on its
// requests are the block alone, the data of functions 3 and 4 lies in the buffer at the block's
// buffer pointer, and answers are the block alone. A transfer below 64 KB that would run past
// the end of the buffer is answered 8010h with byte count 0 without reaching the module, and
// a request that fails halts the connection until the host resumes it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/interrupts.h"
#include "qtape/shared_buffer.h"
#include "qtape/tape_request.h"

namespace qtape {

// What a received packet is, by its size and function code.
enum class PacketKind : uint8_t {
  kRequest,        // a well-formed request: goes to the module
  kShort,          // fewer than 11 bytes
  kMalformed,      // a size the function does not allow (includes packets of 64 KB of data or more)
  kOutsideBuffer,  // on a shared connection: data that would run past the end of the buffer
};

// Pre: packet_bytes is the whole size of the packet as sent (truncated tells it was larger than
// the receive buffer); block holds its first bytes. shared_bytes is the size of the connection's
// shared buffer, 0 when it has none.
PacketKind ClassifyPacket(const RequestBlock& block, size_t packet_bytes, bool truncated,
                          size_t shared_bytes = 0);

class TapeService {
 public:
  // Hosts connected at a time. When one more connects, the connection that has been idle
  // longest (nothing queued, its last packet or its connection furthest back) is closed to make
  // room, so idle hosts never lock out one that works; when every host has packets waiting, the
  // newcomer is closed instead.
  static constexpr int kMaxHosts = 32;
  static constexpr int kSendTimeoutMs = 5000;
  // Descriptors taken from one packet; an offer carries one, more are closed unused.
  static constexpr size_t kMaxOfferedFds = 4;
  // Packets served from one host before the others get their turn. The answers of a burst that
  // carry no data go out together once it is served (one wake-up of the host, not one per
  // answer), each exactly as it would have been alone.
  static constexpr int kBurst = 8;

  TapeService(pc::InterruptTable& vectors, uint8_t vector, int listen_fd);

  // Serves until stop_fd becomes readable (a signal), or until finished() answers true after a
  // request (the module was unloaded). Connections of other users are closed unanswered. When
  // a request finishes the service, before_last_answer runs before its answer goes out, so the
  // host that unloaded the module learns of it only once the module has let go of its tapes
  // and its endpoint.
  void Run(int stop_fd, const std::function<bool()>& finished,
           const std::function<void()>& before_last_answer = {});

  // Answers one received packet into block and the data buffer (or the connection's shared
  // buffer, when shared is not empty); answers the number of data bytes that follow the block
  // in the answer. Used by Run, and by tests without a socket.
  size_t Serve(RequestBlock& block, size_t packet_bytes, bool truncated,
               std::span<uint8_t> shared = {});
  std::span<uint8_t> data() { return data_; }

 private:
  struct Host {
    int fd = -1;
    SharedBuffer shared;       // not mapped until the host offers one
    bool halted = false;       // a shared connection's request failed: serve none until resumed
    uint64_t last_active = 0;  // when it connected or last sent a packet, in service steps
  };

  enum class HostTurn : uint8_t { kServed, kIdle, kGone };
  // Serves up to kBurst packets the host has queued (at least one is).
  HostTurn ServeBurst(Host& host);
  // Receives and answers one packet of the host: waits for it when wait is set, else answers
  // kIdle when none is queued. Answers without data are queued in answers_ (sent by
  // SendQueued); those with data go out at once, behind the queued ones.
  HostTurn ServeHost(Host& host, bool wait);
  bool SendQueued(Host& host);
  // Takes a new connection, closing the longest idle one when all places are taken.
  void Admit(std::vector<Host>& hosts, int fd);
  // Answers a packet without descriptors on a connection with a shared buffer.
  void ServeShared(Host& host, RequestBlock& block, size_t packet_bytes, bool truncated);
  // The answer to a packet that came with descriptors (received holds its first bytes): takes
  // the buffer of a sound offer.
  static RequestBlock AnswerOffer(Host& host, const RequestBlock& received, size_t packet_bytes,
                                  std::span<const int> fds, bool fds_cut);

  pc::InterruptTable& vectors_;
  uint8_t vector_;
  // Set for the time of Run.
  std::function<bool()> finished_;
  std::function<void()> before_last_answer_;
  int listen_fd_;
  // One transfer buffer for every request: the module moves data directly into it.
  std::vector<uint8_t> data_;
  std::vector<RequestBlock> answers_;  // of the host being served, not sent yet
  uint64_t steps_ = 0;                 // counts connections and packets, for last_active
};

}  // namespace qtape
