// The title style prefix of a window name: "[d]" before the title, d a digit.
#pragma once
#include <string_view>

namespace gui {

struct TitleStyle {
  int style = 1;           // 1 without a prefix; 0 for a prefix around a non-digit
  std::string_view title;  // the name without the prefix
};

TitleStyle ParseTitle(std::string_view name);

}  // namespace gui
