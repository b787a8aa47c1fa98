// The device kind file: any bytes searched for a 24-character name taken from the input's
// first 24 bytes; the kind found must be one a letter gives, and a file that is the name and a
// letter must give that letter's kind (for names without blanks: the window starts as blanks, so
// a name that begins with some can match before its place). The file as the program reads it,
// through DOS in pieces, must give the kind the bytes in memory give.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drive/units.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const std::string_view name = in.Take(drive::kMoNameChars);
  const std::string_view rest = in.Rest();
  // A copy of exactly the size given, so a read past it is seen by the sanitizer.
  const std::vector<uint8_t> file(rest.begin(), rest.end());
  const drive::MoKind kind = drive::LookupMoKind(file, name);
  if (drive::KindNumber(kind) > 4) {
    std::fprintf(stderr, "mo_kind_file: kind %u\n", drive::KindNumber(kind));
    std::abort();
  }
  if (name.size() == drive::kMoNameChars && name.find(' ') == std::string_view::npos &&
      !file.empty()) {
    std::vector<uint8_t> exact(name.begin(), name.end());
    exact.push_back(file[0]);
    if (drive::LookupMoKind(exact, name) != drive::MoKindOfLetter(static_cast<char>(file[0]))) {
      std::fprintf(stderr, "mo_kind_file: the name and a letter gave another kind\n");
      std::abort();
    }
  }
  zamtest::TestMachine rig;
  fuzz::WriteHostFile(rig.DriveC() / "ZAMPREP.MO", rest);
  pc::Pc& machine = rig.PowerOn("ZAMPREP.EXE");
  if (drive::LookupMoKindInFile(machine.dos(), "ZAMPREP.MO", name) != kind) {
    std::fprintf(stderr, "mo_kind_file: the file read through DOS gave another kind\n");
    std::abort();
  }
  rig.PowerOff();
  return 0;
}
