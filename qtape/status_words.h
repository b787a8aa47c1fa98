// The module's status word put into words for a host's user: "8002h: done, end of medium
// reached". Every bit the interface defines has its phrase, in the order of the bits from the
// highest; bits it does not define are named by their value.
#pragma once
#include <cstdint>
#include <string>

namespace qtape {

// "done", "done, filemark read", ... without the hexadecimal word.
std::string StatusMeaning(uint16_t status);

// "8002h: done, end of medium reached".
std::string StatusText(uint16_t status);

}  // namespace qtape
