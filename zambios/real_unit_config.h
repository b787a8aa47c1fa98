// Configuration of units that are real SCSI targets rather than image-backed emulations:
//
// [unit C.T]
//   type = iscsi
//   url = iscsi://HOST[:PORT]/TARGET-IQN/LUN   ; port 3260 when absent
//   initiator = IQN                            ; default kDefaultInitiator
//   credentials = FILE     ; CHAP "user = NAME" and "password = SECRET" lines; the file must
//                          ; belong to the user running the suite and be readable by nobody else
//   timeout = 10           ; seconds for connecting and for each command
//   format_timeout = 7200  ; seconds for FORMAT UNIT and a tape ERASE
//
// [unit C.T]
//   type = sg
//   device = /dev/sgN
//   timeout = 30           ; seconds per command
//   format_timeout = 7200  ; seconds for FORMAT UNIT and a tape ERASE
//
// Without a credentials file an iSCSI unit takes CHAP credentials from ZAM_ISCSI_USER and
// ZAM_ISCSI_PASSWORD when both are set. Credentials are never accepted from the machine file
// itself (a url with a user part is refused) and never written to a log or the screen.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/machine_config.h"

namespace zambios {

enum class RealUnitKind : uint8_t { kNone, kIscsi, kSg };

constexpr const char* kDefaultInitiator = "iqn.1994-06.zam.suite:initiator";
constexpr uint16_t kIscsiDefaultPort = 3260;

struct IscsiAddress {
  std::string host;  // name, IPv4 address, or IPv6 address without its brackets
  uint16_t port = kIscsiDefaultPort;
  std::string target;  // the target's IQN
  int lun = 0;

  // "HOST:PORT", with brackets around an IPv6 address, as the transport wants it.
  std::string Portal() const;
};

struct ChapCredentials {
  std::string user;
  std::string password;
  bool given() const { return !user.empty(); }
};

struct RealUnitConfig {
  RealUnitKind kind = RealUnitKind::kNone;
  // iSCSI
  std::string url;  // as written, for messages and the log (it carries no secret)
  IscsiAddress address;
  std::string initiator = kDefaultInitiator;
  ChapCredentials chap;
  // SG_IO
  std::filesystem::path device;
  // Both
  uint32_t timeout_s = 0;         // 0: the kind's default, set by ReadRealUnit
  uint32_t format_timeout_s = 0;  // FORMAT UNIT and ERASE
};

constexpr uint32_t kIscsiDefaultTimeoutS = 10;
constexpr uint32_t kSgDefaultTimeoutS = 30;
constexpr uint32_t kDefaultFormatTimeoutS = 7200;

// Whether a unit's type names a real target ("iscsi", "sg"; any case).
bool IsRealUnitType(const std::string& type);

// Pre: IsRealUnitType(the section's type). Reads and checks the keys of the section; loads the
// credentials. Throws pc::ConfigError naming the line.
RealUnitConfig ReadRealUnit(const pc::IniFile& ini, const pc::IniSection& section);

// Pre: text is the url value. nullopt (with the reason) when it is not
// iscsi://HOST[:PORT]/TARGET/LUN.
std::optional<IscsiAddress> ParseIscsiUrl(const std::string& text, std::string* why);

// Reads "user = ..." and "password = ..." from a file that belongs to the current user and that
// neither its group nor others may read or write. False with the reason otherwise; the reason
// never holds the file's contents.
bool LoadCredentials(const std::filesystem::path& file, ChapCredentials* out, std::string* why);

// ZAM_ISCSI_USER and ZAM_ISCSI_PASSWORD when both are set (empty credentials otherwise).
ChapCredentials CredentialsFromEnvironment();

}  // namespace zambios
