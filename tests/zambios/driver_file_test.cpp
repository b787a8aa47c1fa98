// The bus times in the driver file: found behind the first "ASC_INIT" marker, the defaults
// when no marker leaves room for both bytes.
#include "zambios/driver_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zambios::testing {
namespace {

TEST(DriverFile, MarkerRules) {
  std::vector<uint8_t> bytes(40, 0);
  std::memcpy(bytes.data() + 4, "ASC_INIT", 8);
  bytes[14] = 50;
  bytes[15] = 7;
  std::memcpy(bytes.data() + 20, "ASC_INIT", 8);  // the first one counts
  bytes[30] = 99;
  BusTimes t = FindBusTimes(bytes);
  EXPECT_TRUE(t.from_file);
  EXPECT_EQ(t.bus_on, 50);
  EXPECT_EQ(t.bus_off, 7);
  bytes.resize(15);  // the Bus Off byte falls outside: no marker
  t = FindBusTimes(bytes);
  EXPECT_FALSE(t.from_file);
  EXPECT_EQ(t.bus_on, 64);
  EXPECT_EQ(t.bus_off, 15);
}

}  // namespace
}  // namespace zambios::testing
