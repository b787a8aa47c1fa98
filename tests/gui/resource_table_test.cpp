// The resource file's line table and section look-ups, and the small text helpers.
#include "gui/resource/resource_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/resource/text_utils.h"
#include "platform/heap.h"

namespace gui {
namespace {

// The heap is declared before the table because the table is built on it: members are made in this
// order and destroyed in reverse, so the heap outlives the table that keeps its lines there.
class ResourceTableTest : public ::testing::Test {
 protected:
  void Load(const std::vector<std::string>& lines) {
    for (const auto& l : lines) table.Add(l);
  }
  pc::Heap heap{100000};
  ResourceTable table{heap};
};

TEST_F(ResourceTableTest, StoresTrimmedNonEmptyLinesOnTheHeapUpToSixHundred) {
  EXPECT_EQ(table.Add("  \t  "), ResourceTable::AddResult::kSkipped);
  EXPECT_EQ(table.Add(""), ResourceTable::AddResult::kSkipped);
  // The leading blanks and tab go and 10 characters stay, "MENU_END" and its two trailing blanks.
  // With one more byte per line that is 11, which takes 16 bytes of heap.
  EXPECT_EQ(table.Add(" \t MENU_END  "), ResourceTable::AddResult::kStored);
  EXPECT_EQ(table.Line(1), "MENU_END  ");  // trailing blanks are kept
  EXPECT_EQ(heap.used(), 16u);             // 11 bytes rounded up to 8
  // The line above is entry 1, so this loop fills entries 2 to 600. A blank line is still reported
  // as skipped once the table is full: the blank test comes before the size test, and only a line
  // with text gets kFull.
  for (int i = 2; i <= 600; ++i) ASSERT_EQ(table.Add("x"), ResourceTable::AddResult::kStored);
  EXPECT_EQ(table.Add(""), ResourceTable::AddResult::kSkipped);
  EXPECT_EQ(table.Add("one too many"), ResourceTable::AddResult::kFull);
  EXPECT_EQ(table.size(), 600u);
  table.Clear();
  EXPECT_EQ(heap.used(), 0u);
}

// Of the 16 bytes, "short" takes 8 (5 characters and one byte more, rounded up), so 100 characters
// cannot fit in the rest. The line still gets an entry, which keeps the numbers of later lines in
// step with the order in which they were added.
TEST(ResourceTableHeap, LineThatDoesNotFitIsAnEmptyEntry) {
  pc::Heap heap{16};
  ResourceTable table{heap};
  table.Add("short");
  table.Add(std::string(100, 'y'));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Line(1), "short");
  EXPECT_EQ(table.Line(2), "");
}

TEST_F(ResourceTableTest, LongLinesAreCutTo255) {
  table.Add(std::string(300, 'a'));
  EXPECT_EQ(table.Line(1).size(), 255u);
}

// The section "other" comes first, so a look-up that ignored the name would return "no". An item
// keeps the blank before its closing quote, and one without a closing quote becomes an empty item
// instead of being dropped. Lines that are neither an item nor a known setting are passed over, as
// "comment line" is.
TEST_F(ResourceTableTest, MenuSection) {
  Load({"MENU_BEGIN \"other\"", "\"no\"", "MENU_END", "\t  MENU_BEGIN \"drives\"", "\"First \"",
        "\"unclosed", "comment line", "KEYS=\"A\"", "MESG=\"Pick one\"", "ROWS=2", "ROWS=x",
        "COLS=3", "FORE=YELLOW", "BACK=BLUE", "MENU_END"});
  const auto menu = table.FindMenu("drives");
  ASSERT_TRUE(menu.ok()) << menu.error;
  EXPECT_EQ(menu.value.items, (std::vector<std::string>{"First ", ""}));
  EXPECT_EQ(menu.value.keys, "A");
  EXPECT_EQ(menu.value.mesg, "Pick one");
  EXPECT_EQ(menu.value.rows, 2);  // "x" is no number and changes nothing
  EXPECT_EQ(menu.value.cols, 3);
  EXPECT_EQ(menu.value.fore, "YELLOW");
  EXPECT_EQ(menu.value.back, "BLUE");
}

// Without ROWS= the row count is the number of items, here 3, in one column. A missing colour is
// reported as no value, not as some default, so a caller can tell it from a colour the file sets.
TEST_F(ResourceTableTest, MenuDefaults) {
  Load({"MENU_BEGIN \"m\"", "\"a\"", "\"b\"", "\"c\"", "MENU_END"});
  const auto menu = table.FindMenu("m");
  ASSERT_TRUE(menu.ok());
  EXPECT_EQ(menu.value.rows, 3);
  EXPECT_EQ(menu.value.cols, 1);
  EXPECT_EQ(menu.value.keys, "");
  EXPECT_EQ(menu.value.mesg, "");
  EXPECT_FALSE(menu.value.fore.has_value());
}

TEST_F(ResourceTableTest, ItemsAreCutTo80) {
  Load({"MENU_BEGIN \"m\"", "\"" + std::string(90, 'i') + "\"", "MENU_END"});
  EXPECT_EQ(table.FindMenu("m").value.items.at(0).size(), 80u);
}

// The answer is one string, [type][lines joined by a bar][buttons][keys], and each part missing
// from the section gets its default: 0, no lines, OK and 1234. OPTS= and KEYS= carry their own
// brackets in the file. In KEYS= the four characters \esc become the single byte 0x1B.
TEST_F(ResourceTableTest, DialogSection) {
  Load({"DIALOG_BEGIN \"ask\"", "TYPE=\"1\"", "\"A\"", "\"B\"", "OPTS=\"[Yes|No]\"", "DIALOG_END",
        "DIALOG_BEGIN \"keys\"", "\"Sure?\"", "KEYS=\"[1\\esc]\"", "DIALOG_END",
        "DIALOG_BEGIN \"empty\"", "DIALOG_END"});
  EXPECT_EQ(table.FindDialog("ask").value, "[1][A|B][Yes|No][1234]");
  EXPECT_EQ(table.FindDialog("keys").value, "[0][Sure?][OK][1\x1b]");
  EXPECT_EQ(table.FindDialog("empty").value, "[0][][OK][1234]");
}

// Pieces are joined with nothing between them and the text stops at 80 characters: 40 p and 40 q
// fill it, so the r piece is lost. The one-line form is found even with other words before it on
// the line, and its \n turns into CR LF. When a name has both forms the block wins, although the
// one-line form stands earlier in the table.
TEST_F(ResourceTableTest, TextForms) {
  const std::string piece(40, 'p');
  Load({"TEXT_BEGIN \"long\"", "\"" + piece + "\"", "\"" + std::string(40, 'q') + "\"",
        "\"" + std::string(40, 'r') + "\"", "TEXT_END", "x TEXT \"one\"=\"one line\\nsecond\"",
        "TEXT \"both\"=\"short form\"", "TEXT_BEGIN \"both\"", "\"long form\"", "TEXT_END",
        "TEXT \"bare\"=\""});
  EXPECT_EQ(table.FindText("long").value, piece + std::string(40, 'q'));
  EXPECT_EQ(table.FindText("one").value, "one line\r\nsecond");
  EXPECT_EQ(table.FindText("both").value, "long form");
  EXPECT_EQ(table.FindText("bare").value, "");
}

// No end marker occurs anywhere in these lines, so each search for "open" finds its header and
// then runs to the end of the table. That gives a different message from a name that was not found
// at all. The header of "blank" fails because the trailing blank is kept and the line then no
// longer matches.
TEST_F(ResourceTableTest, FailureMessages) {
  Load({"  MENU_BEGIN \"open\"", "\"item\"", "DIALOG_BEGIN \"open\"", "TEXT_BEGIN \"open\"",
        "MENU_BEGIN \"blank\" "});
  struct Case {
    std::string got, want;
  } cases[] = {
      {table.FindMenu("nope").error, "Could Not Find Menu \"nope\""},
      {table.FindMenu("blank").error, "Could Not Find Menu \"blank\""},  // trailing blank
      {table.FindDialog("nope").error, "Could Not Find Dialog \"nope\""},
      {table.FindText("nope").error, "Could Not Find Text \"nope\""},
      {table.FindMenu("open").error, "Could Not Find End of Menu \"open\""},
      {table.FindDialog("open").error, "Could Not Find End of Dialog \"open\""},
      {table.FindText("open").error, "Could Not Find End of Text \"open\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The search goes on after the inserted text, so a replacement that holds the search text is not
// replaced again: "a$x" becomes "a$x$x" and stops. An empty search text changes nothing, and the
// result is cut to 255 characters.
TEST(TextUtils, ReplaceAll) {
  struct Case {
    std::string text, find, replacement, want;
  } cases[] = {
      {"$drive and $drive", "$drive", "C:", "C: and C:"},
      {"a$x", "$x", "$x$x", "a$x$x"},  // replacement holding the search text ends
      {"abc", "", "z", "abc"},
      {"none", "$v", "1", "none"},
      {"$v", "$v", std::string(300, 'w'), std::string(255, 'w')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.want) << c.text << " / " << c.find;
  }
  // Doubling 200 characters would give 400, so here the limit is reached partway through the
  // replacements, not by one long replacement.
  const std::string many(200, 'a');
  EXPECT_EQ(ReplaceAll(many, "a", "aa").size(), 255u);
}

// Only a to z change. The characters just outside that range, { and `, and the byte 0x81 must come
// through as they are.
TEST(TextUtils, UpStrAndHex) {
  EXPECT_EQ(UpStr("abz{`AZ 09\x81"), "ABZ{`AZ 09\x81");
  EXPECT_EQ(HexDigit(0), '0');
  EXPECT_EQ(HexDigit(15), 'F');
  EXPECT_EQ(HexByte(7), "07");
  EXPECT_EQ(HexByte(0xAB), "AB");
  EXPECT_EQ(HexWord(0x1F0A), "1F0A");
}

// Random files made of the format's own words: every look-up answers a value or a message.
TEST(ResourceTableRandom, LookUpsOfRandomLinesEnd) {
  // The fixed seed gives the same files on every run, so a failure can be repeated.
  std::mt19937 random(11);
  const std::vector<std::string> words = {"MENU_BEGIN ",
                                          "DIALOG_BEGIN ",
                                          "TEXT_BEGIN ",
                                          "TEXT ",
                                          "MENU_END",
                                          "DIALOG_END",
                                          "TEXT_END",
                                          "\"",
                                          "k",
                                          "=",
                                          "KEYS=",
                                          "ROWS=",
                                          "COLS=",
                                          "FORE=",
                                          "TYPE=",
                                          "OPTS=",
                                          "\\n",
                                          "\\esc",
                                          " ",
                                          "\t",
                                          "9"};
  for (int file = 0; file < 300; ++file) {
    pc::Heap heap{50000};
    ResourceTable table{heap};
    const int lines = static_cast<int>(random() % 30);
    for (int l = 0; l < lines; ++l) {
      std::string line;
      const int parts = static_cast<int>(random() % 8);
      for (int p = 0; p < parts; ++p) line += words[random() % words.size()];
      table.Add(line);
    }
    // "kk" can match only where the word "k" was drawn twice in a row, and the empty name only
    // between two adjacent quotes. The dialog's size is checked whether or not the dialog was
    // found.
    for (const char* key : {"k", "", "kk"}) {
      const auto menu = table.FindMenu(key);
      EXPECT_TRUE(menu.ok() || !menu.error.empty());
      EXPECT_LE(table.FindDialog(key).value.size(), 255u);
      const auto text = table.FindText(key);
      if (text.ok()) {
        EXPECT_LE(text.value.size(), 160u);  // 80 before CR LF replaces each "\n"
      }
    }
  }
}

}  // namespace
}  // namespace gui
