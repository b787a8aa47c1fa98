// The terminal key decoder. The first byte of the input chooses where the rest is cut into reads;
// the events must not depend on the cuts (all reads arrive at one moment), every waiting prefix
// must be decided by the idle call, and mouse cells are never negative.
#include "platform/term_keys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "term_keys: %s\n", what);
  std::abort();
}

std::vector<pc::InputEvent> Decode(const std::vector<std::string_view>& reads) {
  pc::TermKeyDecoder decoder;
  std::vector<pc::InputEvent> events;
  for (std::string_view read : reads) decoder.Feed(read, 100, events);
  decoder.Idle(100 + pc::TermKeyDecoder::kEscIdleMs, events);
  Check(!decoder.IdleDeadline().has_value(), "a prefix is left after the idle call");
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  uint32_t cut_seed = in.Byte();
  const std::string_view bytes = in.Rest();

  std::vector<std::string_view> whole{bytes};
  std::vector<std::string_view> pieces;
  for (size_t pos = 0; pos < bytes.size();) {
    cut_seed = cut_seed * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(1 + (cut_seed >> 16) % 8, bytes.size() - pos);
    pieces.push_back(bytes.substr(pos, n));
    pos += n;
  }
  const std::vector<pc::InputEvent> at_once = Decode(whole);
  Check(at_once == Decode(pieces), "the events depend on where the reads were cut");
  for (const pc::InputEvent& e : at_once) {
    if (e.kind == pc::InputEvent::Kind::Mouse) {
      Check(e.mouse.col >= 0 && e.mouse.row >= 0, "a mouse cell is negative");
    }
  }

  // The same bytes with time passing between reads: an idle decision may split a sequence, which
  // changes the events but must still leave nothing undecided.
  pc::TermKeyDecoder decoder;
  std::vector<pc::InputEvent> events;
  uint64_t now = 0;
  for (std::string_view read : pieces) {
    decoder.Feed(read, now, events);
    now += (read[0] & 1) ? pc::TermKeyDecoder::kEscIdleMs : 1;
    decoder.Idle(now, events);
  }
  decoder.Idle(now + pc::TermKeyDecoder::kEscIdleMs, events);
  Check(!decoder.IdleDeadline().has_value(), "a prefix is left after the last idle call");
  return 0;
}
