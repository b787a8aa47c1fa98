/*
 * Turns the DOS command tail into the interrupt digit and the print flag. The digit is checked at
 * fixed positions first; NextWord then cuts the remainder into words, and the first unknown word
 * stops the scan with an error. Callers must test that error before using the other fields, which
 * may already be set.
 */
#include "qtape/command_line.h"

#include <cctype>

namespace qtape {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Cuts the word off the front of rest, so repeated calls walk the tail; an empty word means the
// end. Just blanks separate words, so a tab stays part of one.
std::string_view NextWord(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  size_t end = rest.find(' ');
  if (end == std::string_view::npos) end = rest.size();
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

}  // namespace

CommandLine ParseCommandTail(std::string_view tail) {
  CommandLine line;
  // The digit is the first character behind the blank that follows the program name; any other
  // character there is refused rather than turned into some other interrupt.
  if (tail.size() < 2 || tail[0] != ' ' || tail[1] < '0' || tail[1] > '9' ||
      (tail.size() > 2 && tail[2] != ' ')) {
    line.error = "give the interrupt as one decimal digit d (interrupt 60h + d), as in: qtape 3";
    return line;
  }
  line.digit = static_cast<uint8_t>(tail[1] - '0');
  std::string_view rest = tail.substr(2);
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    if (word == "/P" || word == "/p") {
      line.print_flag = 0xFF;
      continue;
    }
    // The length is tested first, which keeps the indexing up to word[3] in range; /P: without a
    // digit falls through to the error.
    if (word.size() >= 4 && word.size() <= 5 && (word[1] == 'P' || word[1] == 'p') &&
        word[0] == '/' && word[2] == ':') {
      const int high = HexValue(word[3]);
      const int low = word.size() == 5 ? HexValue(word[4]) : 0;
      if (high >= 0 && low >= 0) {
        // /P:1F gives 1 * 16 + 15 = 31 and /P:7 gives 7; a later switch replaces the value of an
        // earlier one.
        line.print_flag = static_cast<uint8_t>(word.size() == 5 ? high * 16 + low : high);
        continue;
      }
    }
    line.error = "unknown switch " + std::string(word) + " (known: /P, /P:hh)";
    return line;
  }
  return line;
}

}  // namespace qtape
