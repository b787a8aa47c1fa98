/*
 * Compares the emulated PC's screen with expected rows of text and attributes and builds a gtest
 * result that can be read without rerunning the test. Calls on a machine first take a Snapshot, so
 * the verdict and the printed screens come from one moment. ScreenIs and RowsAre both go through
 * Compare and differ only in whether the remaining rows must be blank. The Expect forms pass that
 * result to Report, which records a failure at the caller's line. ScreenShows and ScreenContains
 * bypass Compare and search the machine's UTF-8 text directly.
 */
#include "tests/support/screen.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/headless.h"

namespace zamtest {
namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Pads to two places so that rows 0 to 24 line up in the printed screens: 3 becomes " 3" and 24
// stays "24".
std::string Number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d", n);
  return text;
}

// The attribute row as the legend writes it: '?' for an attribute the legend has no character
// for, ' ' where the expected row checks nothing.
std::string AttrText(const Snapshot& s, int row, const std::string& expected,
                     const std::map<char, uint8_t>& legend) {
  std::string out;
  for (int col = 0; col < s.cols; ++col) {
    // The size test must come first: a short expected row would otherwise be read past its end.
    if (col >= static_cast<int>(expected.size()) || expected[col] == ' ') {
      out += ' ';
      continue;
    }
    char shown = '?';
    for (const auto& [c, attr] : legend) {
      // There is no break, so when several legend characters share an attribute the last in key
      // order is shown: with 'a' and 'n' both 0x07, the cell prints as 'n'.
      if (attr == s.Attr(row, col)) shown = c;
    }
    out += shown;
  }
  return TrimRight(out);
}

::testing::AssertionResult Compare(const Snapshot& s, int first_row,
                                   const std::vector<std::string>& rows, const AttrRows& attrs,
                                   bool whole) {
  const int given = static_cast<int>(rows.size());
  // Guards the indexing below: `first_row` and every given text row must lie on the screen. On 25
  // rows, 2 rows from row 24 are refused because 26 > 25.
  if (first_row < 0 || first_row + given > s.rows) {
    return ::testing::AssertionFailure() << given << " rows from row " << first_row
                                         << " do not fit a screen of " << s.rows << " rows";
  }
  // `last` is exclusive. A whole-screen comparison runs on to the bottom, a band stops after the
  // rows given: 3 rows from row 2 give 5.
  const int last = whole ? s.rows : first_row + given;
  std::vector<bool> text_differs(s.rows, false);
  bool any = false;
  for (int row = first_row; row < last; ++row) {
    const int i = row - first_row;
    // Past the given rows the expected text is empty, which is what makes a row left out of
    // ScreenIs fail unless it is blank.
    const std::string expected = i < given ? TrimRight(rows[i]) : "";
    text_differs[row] = TrimRight(s.Row(row)) != expected;
    any = any || text_differs[row];
  }
  std::ostringstream cells;
  int attr_faults = 0;
  // Kept apart from `text_differs`, since a row may have the right text in the wrong colours; the
  // '*' marks speak of text only.
  std::vector<bool> attr_differs(s.rows, false);
  for (int i = 0; i < static_cast<int>(attrs.rows.size()); ++i) {
    const int row = first_row + i;
    // Attribute rows are counted from `first_row` too, but their number is not covered by the
    // check at the top, so the screen's end is tested here.
    if (row >= s.rows) break;
    const std::string& expected = attrs.rows[i];
    // `col` is both the index into the string and the screen column, so attribute rows need one
    // byte per cell, unlike the UTF-8 text rows.
    for (int col = 0; col < s.cols && col < static_cast<int>(expected.size()); ++col) {
      if (expected[col] == ' ') continue;
      const auto it = attrs.legend.find(expected[col]);
      if (it == attrs.legend.end()) {
        // An unknown legend character is a mistake in the test itself, so it fails at once instead
        // of counting as a difference on the screen.
        return ::testing::AssertionFailure() << "the legend has no attribute for '" << expected[col]
                                             << "' (row " << row << ", column " << col << ")";
      }
      if (it->second == s.Attr(row, col)) continue;
      attr_differs[row] = true;
      // Every fault is counted but only the first 8 are written out; with 11 faults the message
      // ends in "and 3 more cells".
      if (++attr_faults <= 8) {
        char text[64];
        std::snprintf(text, sizeof text, "  row %d, column %d: attribute %02X, expected %02X\n",
                      row, col, s.Attr(row, col), it->second);
        cells << text;
      }
    }
  }
  if (!any && attr_faults == 0) return ::testing::AssertionSuccess();

  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the screen differs (rows marked *)\nexpected:\n";
  for (int row = first_row; row < last; ++row) {
    const int i = row - first_row;
    failure << (text_differs[row] ? "* " : "  ") << Number(row) << " |"
            << (i < given ? TrimRight(rows[i]) : "") << "\n";
  }
  failure << "actual:\n";
  // Prints all rows, even for a band, to show where misplaced text went; rows outside the band get
  // no mark.
  for (int row = 0; row < s.rows; ++row) {
    const bool compared = row >= first_row && row < last;
    failure << (compared && text_differs[row] ? "* " : "  ") << Number(row) << " |"
            << TrimRight(s.Row(row)) << "\n";
  }
  if (attr_faults > 0) {
    failure << "attributes (expected, then actual; ? = not in the legend):\n";
    for (int i = 0; i < static_cast<int>(attrs.rows.size()); ++i) {
      const int row = first_row + i;
      // The bounds test guards `attr_differs`, which has one entry per screen row.
      if (row >= s.rows || !attr_differs[row]) continue;
      failure << "  " << Number(row) << " |" << TrimRight(attrs.rows[i]) << "\n"
              << "  " << Number(row) << " |" << AttrText(s, row, attrs.rows[i], attrs.legend)
              << "\n";
    }
    failure << cells.str();
    if (attr_faults > 8) failure << "  and " << attr_faults - 8 << " more cells\n";
  }
  return failure;
}

bool Report(const ::testing::AssertionResult& result, const std::source_location& where) {
  // ADD_FAILURE_AT is non-fatal, so the test goes on; a caller that cannot continue has to act on
  // the returned bool.
  if (!result) ADD_FAILURE_AT(where.file_name(), where.line()) << result.message();
  return static_cast<bool>(result);
}

}  // namespace

::testing::AssertionResult ScreenIs(const Snapshot& screen, const std::vector<std::string>& rows,
                                    const AttrRows& attrs) {
  return Compare(screen, 0, rows, attrs, true);
}

::testing::AssertionResult RowsAre(const Snapshot& screen, int first_row,
                                   const std::vector<std::string>& rows, const AttrRows& attrs) {
  return Compare(screen, first_row, rows, attrs, false);
}

::testing::AssertionResult RowsAre(const pc::Pc& machine, int first_row,
                                   const std::vector<std::string>& rows, const AttrRows& attrs) {
  return RowsAre(Snapshot::Of(machine), first_row, rows, attrs);
}

bool ExpectScreen(const Snapshot& screen, const std::vector<std::string>& rows,
                  const AttrRows& attrs, std::source_location where) {
  // `where` is handed on because its default argument is evaluated at the caller; taking the
  // location here would report this line for every failure.
  return Report(ScreenIs(screen, rows, attrs), where);
}

bool ExpectScreen(const pc::Pc& machine, const std::vector<std::string>& rows,
                  const AttrRows& attrs, std::source_location where) {
  return Report(ScreenIs(Snapshot::Of(machine), rows, attrs), where);
}

bool ExpectRows(const Snapshot& screen, int first_row, const std::vector<std::string>& rows,
                const AttrRows& attrs, std::source_location where) {
  return Report(RowsAre(screen, first_row, rows, attrs), where);
}

bool ExpectRows(const pc::Pc& machine, int first_row, const std::vector<std::string>& rows,
                const AttrRows& attrs, std::source_location where) {
  return Report(RowsAre(machine, first_row, rows, attrs), where);
}

::testing::AssertionResult ScreenShows(const pc::Pc& machine, int row, int col,
                                       const std::string& text) {
  // The row is UTF-8: step over col characters, then compare the text that follows.
  const std::string line = pc::ScreenRow(machine, row);
  size_t at = 0;
  // Each pass skips a lead byte and then its continuation bytes (10xxxxxx). For "╔═╗ Title" and
  // col 4 it skips three glyphs of 3 bytes and a space, leaving `at` at 10, on the "T".
  for (int c = 0; c < col && at < line.size(); ++c) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  // `at` never exceeds the line's size, so compare cannot throw; when the row ends before `text`
  // does, the strings differ and the check fails.
  if (line.compare(at, text.size(), text) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << ", column " << col << " should show \"" << text << "\"; the screen:\n"
         << pc::ScreenText(machine);
}

::testing::AssertionResult ScreenContains(const pc::Pc& machine, const std::string& text) {
  // One copy serves both the search and the message, so the text printed is the text that was
  // searched.
  const std::string screen = pc::ScreenText(machine);
  if (screen.find(text) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen should show \"" << text << "\"; the screen:\n"
                                       << screen;
}

}  // namespace zamtest
