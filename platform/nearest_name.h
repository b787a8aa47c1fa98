// Suggestions for a name that is not known, such as a misspelt key of the machine file:
// "block_sise: unknown key; did you mean block_size?".
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace pc {

// "; did you mean NAME?" (or "NAME or NAME", at most three, in the order of known) for the
// known names nearest to unknown: as few typing mistakes away as any (a letter missing, extra,
// wrong, or two letters swapped), at most one for names of up to four letters and two for
// longer ones. A name made of the leading words of a known one ("early" of "early_warning")
// counts as one mistake. Empty when no known name is that near.
std::string DidYouMean(std::string_view unknown, std::span<const std::string_view> known);

}  // namespace pc
