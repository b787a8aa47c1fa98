// The state file beside a drive's image: the parser must answer a state or a problem for any text,
// and a state it answers must come back unchanged through writing and reading again.
#include "zambios/unit_state.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<zambios::UnitState> state = zambios::ParseState(text, &error);
  if (!state) return 0;
  std::string again_error;
  const std::optional<zambios::UnitState> again =
      zambios::ParseState(zambios::SerializeState(*state), &again_error);
  if (!again || *again != *state) {
    std::fprintf(stderr, "unit_state: the written state reads back %s\n",
                 again ? "different" : again_error.c_str());
    std::abort();
  }
  return 0;
}
