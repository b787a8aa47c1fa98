// Screen assertions: they compare the whole screen as text rows (UTF-8 through the code page 437
// glyphs, as a person sees it), with optional rows of attribute characters to catch shadows and
// highlight bars. A failure prints the expected and the actual screen, each row with its number
// (0-based).
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <source_location>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "tests/support/snapshot.h"

namespace zamtest {

// Expected attributes, one character per cell; `legend` gives the attribute of each character.
// A blank cell and the cells past a row's end are not checked, and so are rows not given.
//   AttrRows{{{'n', 0x07}, {'h', 0x70}}, {"", "nnhhhhnn"}}  // row 1: a bar in columns 2-5
struct AttrRows {
  std::map<char, uint8_t> legend;
  std::vector<std::string> rows;
};

// The whole screen: row i shows rows[i] (trailing blanks of both sides do not count); the rows
// past the ones given are blank.
::testing::AssertionResult ScreenIs(const Snapshot& screen, const std::vector<std::string>& rows,
                                    const AttrRows& attrs = {});
// A band of rows from `first_row`; the other rows are not compared.
::testing::AssertionResult RowsAre(const Snapshot& screen, int first_row,
                                   const std::vector<std::string>& rows,
                                   const AttrRows& attrs = {});
::testing::AssertionResult RowsAre(const pc::Pc& machine, int first_row,
                                   const std::vector<std::string>& rows,
                                   const AttrRows& attrs = {});

// EXPECT_TRUE(ScreenIs(...)) reported at the caller's line; answers whether it passed.
bool ExpectScreen(const Snapshot& screen, const std::vector<std::string>& rows,
                  const AttrRows& attrs = {},
                  std::source_location where = std::source_location::current());
bool ExpectScreen(const pc::Pc& machine, const std::vector<std::string>& rows,
                  const AttrRows& attrs = {},
                  std::source_location where = std::source_location::current());
// EXPECT_TRUE(RowsAre(...)), likewise.
bool ExpectRows(const Snapshot& screen, int first_row, const std::vector<std::string>& rows,
                const AttrRows& attrs = {},
                std::source_location where = std::source_location::current());
bool ExpectRows(const pc::Pc& machine, int first_row, const std::vector<std::string>& rows,
                const AttrRows& attrs = {},
                std::source_location where = std::source_location::current());

// Passes when `text` stands in screen row `row` from column `col`; on failure prints the whole
// screen.
::testing::AssertionResult ScreenShows(const pc::Pc& machine, int row, int col,
                                       const std::string& text);
// Passes when the screen holds `text` anywhere; on failure prints the whole screen.
::testing::AssertionResult ScreenContains(const pc::Pc& machine, const std::string& text);

}  // namespace zamtest
