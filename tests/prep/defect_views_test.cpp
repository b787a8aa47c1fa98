// The views of the last scan's results.
#include <gtest/gtest.h>

namespace preptest {
namespace {}  // namespace
}  // namespace preptest
