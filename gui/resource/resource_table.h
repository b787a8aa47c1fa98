// The line table of a resource file and the look-up of its menu, dialog and text sections.
// Lines are stored as heap copies (a length byte and the characters), as the library keeps
// them for the whole run; look-ups answer the section's values or the error message that the
// caller shows through FileTextError.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Heap;
}

namespace gui {

// Answer of a look-up: the value, or the message of the failure (error not empty).
template <class T>
struct ResourceLookup {
  T value{};
  std::string error;
  bool ok() const { return error.empty(); }
};

// A menu section as read. fore/back hold the colour word after FORE=/BACK= (the caller
// turns it into a colour number); they are empty when the section has no such line.
struct MenuResource {
  std::vector<std::string> items;
  std::string keys;
  std::string mesg;
  int rows = 0;
  int cols = 0;
  std::optional<std::string> fore;
  std::optional<std::string> back;
};

class ResourceTable {
 public:
  static constexpr size_t kMaxLines = 600;
  static constexpr size_t kMaxValue = 80;
  static constexpr size_t kMaxDialogKeys = 10;

  explicit ResourceTable(pc::Heap& heap) : heap_(heap) {}
  ~ResourceTable() { Clear(); }
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;

  enum class AddResult { kStored, kSkipped, kFull };
  // Takes one line of the file: leading blanks and tabs are removed, an empty line is skipped,
  // the 601st non-empty line is refused (kFull) and not stored.
  AddResult Add(std::string_view line);
  void Clear();
  size_t size() const { return lines_.size(); }
  // Line n (from 1); an entry whose copy did not fit into the heap is empty.
  std::string_view Line(size_t n) const;

  ResourceLookup<MenuResource> FindMenu(std::string_view key) const;
  // The dialog string, at most 255 characters.
  ResourceLookup<std::string> FindDialog(std::string_view key) const;
  // The text with "\n" already turned into CR LF.
  ResourceLookup<std::string> FindText(std::string_view key) const;

 private:
  // Line index (from 0) after the opening line, or npos.
  size_t FindOpening(std::string_view opening) const;

  pc::Heap& heap_;
  std::vector<unsigned char*> lines_;  // heap blocks: length byte, characters; null = empty
};

// The value in double quotes that starts at the first quote at or after from: up to the next
// quote, cut to 80 characters; empty without a closing quote (or without any quote).
std::string QuotedValue(std::string_view line, size_t from);

}  // namespace gui
