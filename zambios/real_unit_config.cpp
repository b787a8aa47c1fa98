/*
 * Turns one unit section of the machine file into a checked RealUnitConfig. ReadRealUnit walks the
 * section's entries and hands the url to ParseIscsiUrl and the credentials path to
 * LoadCredentials. Both helpers report a refusal through their return value and a reason text, and
 * ReadRealUnit ties that reason to the line of the entry. Missing keys and defaults are settled
 * only after the walk, because entries may come in any order. Apart from reading the credentials
 * file and the environment, the functions work on their arguments alone.
 */
#include "zambios/real_unit_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/nearest_name.h"
#include "zambios/config_reader.h"

namespace zambios {
namespace {

constexpr size_t kMaxCredentialsBytes = 4096;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 7Fh can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Takes plain digits only: from_chars accepts no leading blank or plus sign, and the end check
// refuses trailing text such as "12a". A value too large for 64 bits comes back as an error in ec.
// *out is written only on success, so a caller's default survives a refusal.
bool ParseDecimal(const std::string& text, uint64_t max, uint64_t* out) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > max) {
    return false;
  }
  *out = v;
  return true;
}

// True for an empty string, so callers that need a value test for emptiness themselves. A blank
// (20h) is refused, and so are bytes from 80h up, whether char is signed (they compare below 20h)
// or unsigned (above 7Eh).
bool Printable(const std::string& s) {
  for (char c : s) {
    if (c <= 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::string IscsiAddress::Portal() const {
  // The host is kept without brackets, so a colon in it is what marks an IPv6 address: "::1" with
  // port 3260 gives "[::1]:3260".
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsRealUnitType(const std::string& type) {
  // Trims and lowers just as ReadRealUnit does; the two must agree, since ReadRealUnit takes
  // whatever is not "iscsi" for sg.
  const std::string t = Lower(Trim(type));
  return t == "iscsi" || t == "sg";
}

std::optional<IscsiAddress> ParseIscsiUrl(const std::string& text, std::string* why) {
  const std::string scheme = "iscsi://";
  if (Lower(text.substr(0, scheme.size())) != scheme) {
    *why = "an iscsi://HOST[:PORT]/TARGET/LUN address";
    return std::nullopt;
  }
  const std::string rest = text.substr(scheme.size());
  const auto slash = rest.find('/');
  // Without a slash the authority is the whole rest; the missing target is reported further down,
  // after host and port have been checked.
  const std::string authority = rest.substr(0, slash);
  // Tested before the port is parsed, because the port message quotes its text: "user:word@host"
  // would otherwise put "word@host" into an error.
  if (authority.find('@') != std::string::npos) {
    *why = "no user or password in the url: name a credentials file";
    return std::nullopt;
  }
  IscsiAddress a;
  std::string port_text;
  if (!authority.empty() && authority[0] == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) {
      *why = "an IPv6 address needs its closing ]";
      return std::nullopt;
    }
    a.host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') {
        *why = "':PORT' after the ]";
        return std::nullopt;
      }
      port_text = after.substr(1);
    }
  } else {
    // Splits at the first colon, so an IPv6 address without brackets is refused: "fe80::1" gives
    // host "fe80" and port text ":1", which is not a number.
    const auto colon = authority.find(':');
    a.host = authority.substr(0, colon);
    if (colon != std::string::npos) port_text = authority.substr(colon + 1);
  }
  if (a.host.empty() || !Printable(a.host)) {
    *why = "the url names no host";
    return std::nullopt;
  }
  uint64_t port = kIscsiDefaultPort;
  // An empty port text, as in "host" or "host:", keeps the default port. Zero passes ParseDecimal
  // and is therefore refused separately.
  if (!port_text.empty() && (!ParseDecimal(port_text, 65535, &port) || port == 0)) {
    *why = "'" + port_text + "' is not a port";
    return std::nullopt;
  }
  a.port = static_cast<uint16_t>(port);
  if (slash == std::string::npos) {
    *why = "the url names no target";
    return std::nullopt;
  }
  const std::string path = rest.substr(slash + 1);
  // The LUN is what follows the last slash: "iqn.x/3" gives target "iqn.x" and LUN 3. A slash at
  // position 0 would mean an empty target.
  const auto last = path.rfind('/');
  if (last == std::string::npos || last == 0) {
    *why = "the url needs /TARGET/LUN";
    return std::nullopt;
  }
  a.target = path.substr(0, last);
  uint64_t lun = 0;
  if (!ParseDecimal(path.substr(last + 1), 255, &lun)) {
    *why = "'" + path.substr(last + 1) + "' is not a LUN (0-255)";
    return std::nullopt;
  }
  // Since the split was at the last slash, a path with an extra part, such as "a/b/1", leaves
  // "a/b" as the target and is refused here.
  if (!Printable(a.target) || a.target.find('/') != std::string::npos) {
    *why = "'" + a.target + "' is not a target name";
    return std::nullopt;
  }
  a.lun = static_cast<int>(lun);
  return a;
}

bool LoadCredentials(const std::filesystem::path& file, ChapCredentials* out, std::string* why) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; O_CLOEXEC
  // keeps the descriptor out of programs started later.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *why = file.string() + " cannot be opened";
    return false;
  }
  struct stat st {};
  // The checks are made on the open file, so a file swapped in between cannot pass them.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = file.string() + " is not a regular file";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    *why = file.string() + " belongs to another user";
    return false;
  }
  // A single group or other bit is enough to refuse, execute included: modes 0600 and 0400 pass,
  // 0640 does not.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(fd);
    *why = file.string() + " may be read or changed by others (chmod 600 it)";
    return false;
  }
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      ::close(fd);
      *why = file.string() + " cannot be read";
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // Checked after each block, so at most one 512-byte buffer beyond the limit is held before the
    // file is refused.
    if (text.size() > kMaxCredentialsBytes) {
      ::close(fd);
      *why = file.string() + " is too large for a credentials file";
      return false;
    }
  }
  ::close(fd);

  // Filled locally and moved to *out at the end, so a refused file leaves the caller's credentials
  // as they were.
  ChapCredentials c;
  size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    // A last line without a newline ends at text.size(); start then becomes size + 1 and the loop
    // stops.
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string row = Trim(text.substr(start, end - start));
    start = end + 1;
    ++line;
    if (row.empty() || row[0] == '#' || row[0] == ';') continue;
    // Only the first '=' separates, so a password may contain more of them. A row without one gets
    // an empty key and falls through to the error. When a key is repeated, the last value counts.
    const auto eq = row.find('=');
    const std::string key = eq == std::string::npos ? "" : Lower(Trim(row.substr(0, eq)));
    const std::string value = eq == std::string::npos ? "" : Trim(row.substr(eq + 1));
    if (key == "user") {
      c.user = value;
    } else if (key == "password") {
      c.password = value;
    } else {
      // The line itself is not quoted: it may hold the secret.
      *why = file.string() + " line " + std::to_string(line) + ": user = or password = expected";
      return false;
    }
  }
  if (c.user.empty() || c.password.empty()) {
    *why = file.string() + " needs both user and password";
    return false;
  }
  *out = std::move(c);
  return true;
}

ChapCredentials CredentialsFromEnvironment() {
  const char* user = std::getenv("ZAM_ISCSI_USER");
  const char* password = std::getenv("ZAM_ISCSI_PASSWORD");
  // Half a pair counts as none: ChapCredentials::given() looks at the user alone and would report
  // a user without a password as given.
  if (!user || !password || !*user || !*password) return {};
  return ChapCredentials{user, password};
}

RealUnitConfig ReadRealUnit(const pc::IniFile& ini, const pc::IniSection& section) {
  const pc::IniValues values{ini, section};
  // Dereferenced below without a test; the precondition that IsRealUnitType accepted this
  // section's type guarantees the entry.
  const pc::IniEntry* type = section.Find("type");
  RealUnitConfig u;
  u.kind = Lower(Trim(type->value)) == "iscsi" ? RealUnitKind::kIscsi : RealUnitKind::kSg;
  const bool iscsi = u.kind == RealUnitKind::kIscsi;
  const std::string where = "[" + section.name + "]: ";
  // The code after a call relies on Fail throwing: the url branch, for one, dereferences its
  // address right behind it. The message holds the key and the reason, not the value.
  auto fail = [&](const pc::IniEntry& e, const std::string& why) {
    ini.Fail(e.line, e.key + ": " + why);
  };
  auto only = [&](const pc::IniEntry& e, bool allowed, const char* which) {
    if (!allowed) fail(e, std::string("only for type ") + which);
  };
  std::optional<std::filesystem::path> credentials;
  for (const pc::IniEntry& e : section.entries) {
    if (e.key == "type") continue;
    if (e.key == "url") {
      only(e, iscsi, "iscsi");
      std::string why;
      const auto address = ParseIscsiUrl(e.value, &why);
      if (!address) fail(e, why);
      u.url = e.value;
      u.address = *address;
    } else if (e.key == "initiator") {
      only(e, iscsi, "iscsi");
      // The empty value needs its own test, as Printable accepts it.
      if (e.value.empty() || e.value.size() > 223 || !Printable(e.value)) {
        fail(e, "an iSCSI name (printable, without blanks, at most 223 characters)");
      }
      u.initiator = e.value;
    } else if (e.key == "credentials") {
      only(e, iscsi, "iscsi");
      credentials = values.Path(e);
      std::string why;
      if (!LoadCredentials(*credentials, &u.chap, &why)) fail(e, why);
    } else if (e.key == "device") {
      only(e, !iscsi, "sg");
      if (e.value.empty()) fail(e, "a device such as /dev/sg0 is needed");
      u.device = values.Path(e);
    } else if (e.key == "timeout") {
      // The lower bound of 1 leaves 0 free to mean "not given", which the defaults after the loop
      // test for.
      u.timeout_s = static_cast<uint32_t>(values.Number(e, 1, 86400));
    } else if (e.key == "format_timeout") {
      u.format_timeout_s = static_cast<uint32_t>(values.Number(e, 1, 7 * 86400));
    } else if (e.key == "password" || e.key == "user" || e.key == "secret") {
      // Kept apart from the unknown keys so that the message can say where credentials belong.
      fail(e, "credentials never stand in the machine file: name a credentials file");
    } else {
      static constexpr std::string_view kKeys[] = {
          "type", "url", "initiator", "credentials", "device", "timeout", "format_timeout"};
      fail(e, "unknown key for a real unit" + pc::DidYouMean(e.key, kKeys));
    }
  }
  if (iscsi) {
    if (u.url.empty()) ini.Fail(section.line, where + "url is missing");
    // The environment is consulted only when the section has no credentials key, so a named file
    // takes precedence.
    if (!credentials) u.chap = CredentialsFromEnvironment();
    if (u.timeout_s == 0) u.timeout_s = kIscsiDefaultTimeoutS;
  } else {
    if (u.device.empty()) ini.Fail(section.line, where + "device is missing");
    if (u.timeout_s == 0) u.timeout_s = kSgDefaultTimeoutS;
  }
  if (u.format_timeout_s == 0) u.format_timeout_s = kDefaultFormatTimeoutS;
  return u;
}

}  // namespace zambios
