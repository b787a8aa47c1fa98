// Configuration of iSCSI and SG_IO units: addresses, credentials and their file's permissions,
// and the keys the machine file must not hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "tests/support/test_machine.h"
#include "zambios/unit_config.h"

namespace zambios {
namespace {

// The accepted rows show that the scheme ignores case, a missing port becomes 3260, and the
// brackets of an IPv6 host are removed. The refused ones mark the limits: port 0 and 70000, LUN
// 256 where 255 still passes, an empty host or LUN, an unclosed bracket, a blank in the target
// name, and a user with a secret before the host.
TEST(IscsiUrl, AcceptsHostPortTargetAndLunAndRefusesTheRest) {
  struct Case {
    const char* url;
    const char* host;  // nullptr: refused
    uint16_t port;
    const char* target;
    int lun;
  };
  const Case cases[] = {
      {"iscsi://127.0.0.1:3261/iqn.2026-12.zam.test:disk/1", "127.0.0.1", 3261,
       "iqn.2026-12.zam.test:disk", 1},
      {"ISCSI://san.example/iqn.2001-04.com.example:storage/0", "san.example", 3260,
       "iqn.2001-04.com.example:storage", 0},
      {"iscsi://[::1]:4000/iqn.x:y/255", "::1", 4000, "iqn.x:y", 255},
      {"iscsi://[::1]/iqn.x:y/2", "::1", 3260, "iqn.x:y", 2},
      {"iscsi://user%secret@host/iqn.x:y/1", nullptr, 0, nullptr, 0},
      {"iscsi://host:0/iqn.x:y/1", nullptr, 0, nullptr, 0},
      {"iscsi://host:70000/iqn.x:y/1", nullptr, 0, nullptr, 0},
      {"iscsi://host/iqn.x:y/256", nullptr, 0, nullptr, 0},
      {"iscsi://host/iqn.x:y", nullptr, 0, nullptr, 0},
      {"iscsi://host/iqn.x:y/", nullptr, 0, nullptr, 0},
      {"iscsi:///iqn.x:y/1", nullptr, 0, nullptr, 0},
      {"iscsi://host", nullptr, 0, nullptr, 0},
      {"iscsi://[::1/iqn.x:y/1", nullptr, 0, nullptr, 0},
      {"http://host/iqn.x:y/1", nullptr, 0, nullptr, 0},
      {"iscsi://host/iqn.x y/1", nullptr, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto a = ParseIscsiUrl(c.url, &why);
    if (!c.host) {
      EXPECT_FALSE(a) << c.url;
      EXPECT_FALSE(why.empty()) << c.url;
      // Refused rows hold null pointers for the expected host and target, so the comparisons below
      // must not be reached.
      continue;
    }
    ASSERT_TRUE(a) << c.url << ": " << why;
    EXPECT_EQ(a->host, c.host) << c.url;
    EXPECT_EQ(a->port, c.port) << c.url;
    EXPECT_EQ(a->target, c.target) << c.url;
    EXPECT_EQ(a->lun, c.lun) << c.url;
  }
  IscsiAddress v6;
  v6.host = "::1";
  v6.port = 4000;
  // Portal() puts the brackets back; without them the port could not be told from the last group
  // of the address.
  EXPECT_EQ(v6.Portal(), "[::1]:4000");
}

TEST(IscsiUrl, ArbitraryTextIsAnAddressOrARefusalWithAReason) {
  // Mostly characters with a meaning in the URL, so random text often comes near a valid address;
  // the blank, the tab and the FFh byte stand for input that does not belong there.
  const std::string alphabet = "iscsi:/[]@%.:0123456789qn-x \t\xFF";
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    // About half of the texts start with the scheme, since the others would nearly all be refused
    // before host, port and target are looked at.
    std::string text = random() % 2 ? "iscsi://" : "";
    for (int i = static_cast<int>(random() % 40); i > 0; --i) {
      text += alphabet[random() % alphabet.size()];
    }
    std::string why;
    const auto a = ParseIscsiUrl(text, &why);
    // The right answer for random text is not known, so only the rules for any result are checked:
    // an accepted address has a host, a target and a port above 0, and a refusal has a reason.
    if (a) {
      ASSERT_FALSE(a->host.empty()) << text;
      ASSERT_FALSE(a->target.empty()) << text;
      ASSERT_GT(a->port, 0) << text;
    } else {
      ASSERT_FALSE(why.empty()) << text;
    }
  }
}

class CredentialsFile : public ::testing::Test {
 protected:
  std::string Config(const std::string& extra) {
    return "[unit 0.1]\ntype = iscsi\nurl = iscsi://127.0.0.1/iqn.x:y/1\n" + extra;
  }
  // The message of the configuration error, or "" when the configuration is accepted.
  std::string Problem(zamtest::TestMachine& m) {
    // Boot() reads the configuration, so a mistake in it or in the credentials file surfaces here
    // as a ConfigError; any other exception passes through and fails the test.
    try {
      m.Boot();
      return "";
    } catch (const pc::ConfigError& e) {
      return e.what();
    }
  }
  // The mode is set after writing, so the umask of whoever runs the tests has no influence on the
  // permissions under test.
  void Write(zamtest::TestMachine& m, const std::string& text, mode_t mode) {
    m.WriteFile("chap", text);
    ::chmod(m.Path("chap").c_str(), mode);
  }
};

// The process owns the file and can open it at 0640, 0604 and 0620 too, so those refusals must
// come from the mode bits and not from a failed open. Write permission for the group (0620) counts
// as much as read permission.
TEST_F(CredentialsFile, IsReadOnlyWhenOnlyItsOwnerCanReadIt) {
  const std::string secret = "s3cret-Pa55";
  struct Case {
    std::string text;
    mode_t mode;
    const char* problem;  // nullptr: accepted
  };
  const std::string good = "user = zamtest\npassword = " + secret + "\n";
  const Case cases[] = {
      {good, 0600, nullptr},
      {good, 0400, nullptr},
      {good, 0640, "may be read or changed by others"},
      {good, 0604, "may be read or changed by others"},
      {good, 0620, "may be read or changed by others"},
      {"user = zamtest\n", 0600, "needs both user and password"},
      {"# CHAP\nuser=zamtest\npass " + secret + "\n", 0600, "line 3"},
  };
  for (const Case& c : cases) {
    // The mode appears in decimal in the trace: 0600 reads as 384 and 0640 as 416.
    SCOPED_TRACE(c.text + " mode " + std::to_string(c.mode));
    zamtest::TestMachine m(Config("credentials = chap\n"));
    Write(m, c.text, c.mode);
    const std::string problem = Problem(m);
    if (c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, "");
    }
    // Checked for each row: the message for the malformed third line may give its number, but not
    // its text, which holds the secret.
    EXPECT_EQ(problem.find(secret), std::string::npos) << problem;
  }
  zamtest::TestMachine missing(Config("credentials = nowhere\n"));
  EXPECT_NE(Problem(missing).find("cannot be opened"), std::string::npos);
}

// The file behind the link has valid content and mode 0600, and it exists, so the link itself is
// the only cause left for the refusal.
TEST_F(CredentialsFile, ASymbolicLinkIsNotFollowed) {
  zamtest::TestMachine m(Config("credentials = link\n"));
  Write(m, "user = a\npassword = b\n", 0600);
  std::filesystem::create_symlink(m.Path("chap"), m.Path("link"));
  EXPECT_NE(Problem(m).find("cannot be opened"), std::string::npos);
}

// Acceptance means that Boot() raises no ConfigError, not that the host or device was reached.
// Each kind refuses the other's address key, while timeout and format_timeout are good for both.
TEST(RealUnitConfig, KeysOfTheirKindOnlyAndNoSecretsInTheMachineFile) {
  struct Case {
    const char* section;
    const char* problem;  // nullptr: accepted
  };
  const Case cases[] = {
      {"type = iscsi\nurl = iscsi://h/iqn.x:y/1\ninitiator = iqn.1994-06.zam:me\ntimeout = 3\n",
       nullptr},
      {"type = ISCSI\nurl = iscsi://h/iqn.x:y/1\n", nullptr},
      {"type = sg\ndevice = /dev/sg3\ntimeout = 60\nformat_timeout = 36000\n", nullptr},
      {"type = iscsi\n", "url is missing"},
      {"type = sg\n", "device is missing"},
      {"type = iscsi\nurl = iscsi://h/iqn.x:y/1\npassword = hunter2\n", "never stand"},
      {"type = iscsi\nurl = iscsi://me%hunter2@h/iqn.x:y/1\n", "no user or password"},
      {"type = iscsi\nurl = iscsi://h/iqn.x:y/1\ndevice = /dev/sg0\n", "only for type sg"},
      {"type = sg\ndevice = /dev/sg0\nurl = iscsi://h/iqn.x:y/1\n", "only for type iscsi"},
      {"type = iscsi\nurl = iscsi://h/iqn.x:y/1\nformat_timeout = 9000\n", nullptr},
      {"type = iscsi\nurl = iscsi://h/iqn.x:y/1\nimage = d.img\n", "unknown key"},
      {"type = iscsi\nurl = iscsi://h/iqn.x:y/1\ninitiator = two words\n", "iSCSI name"},
      {"type = sg\ndevice = /dev/sg0\ntimeout = 0\n", "timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    zamtest::TestMachine m(std::string("[unit 0.2]\n") + c.section);
    // Stays empty when Boot() accepts the section, which is what rows without a problem expect.
    std::string problem;
    try {
      m.Boot();
    } catch (const pc::ConfigError& e) {
      problem = e.what();
    }
    if (c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, "");
    }
    // Two rows carry this password, one as a key and one inside the URL; neither message may
    // repeat it.
    EXPECT_EQ(problem.find("hunter2"), std::string::npos) << problem;
  }
}

TEST(RealUnitConfig, CredentialsComeFromTheEnvironmentWithoutAFile) {
  ::setenv("ZAM_ISCSI_USER", "envuser", 1);
  ::setenv("ZAM_ISCSI_PASSWORD", "envpass", 1);
  ChapCredentials c = CredentialsFromEnvironment();
  EXPECT_EQ(c.user, "envuser");
  EXPECT_EQ(c.password, "envpass");
  ::unsetenv("ZAM_ISCSI_PASSWORD");
  // Only the user is still set here. An EXPECT lets the test run on after a failure and remove
  // that variable too, which matters because the environment is shared by all tests of the
  // process.
  EXPECT_FALSE(CredentialsFromEnvironment().given());  // half a pair is none
  ::unsetenv("ZAM_ISCSI_USER");
}

TEST(RealUnitConfig, TwoRealUnitsNeedNoImagesAndKeepTheirAddresses) {
  const pc::IniFile ini = pc::IniFile::ParseText(
      "[unit 0.1]\ntype = iscsi\nurl = iscsi://h/iqn.x:y/1\n"
      "[unit 2.3]\ntype = sg\ndevice = /dev/sg1\n",
      "/tmp/zam.ini");
  pc::MachineConfig machine = pc::MachineConfig::FromIni(ini);
  const DriverConfig config = ReadDriverConfig(machine);
  // An ASSERT, because the lines below index both units.
  ASSERT_EQ(config.units.size(), 2u);
  EXPECT_EQ(config.units[0].real.kind, RealUnitKind::kIscsi);
  // Neither section sets a timeout, an initiator or a format timeout, so these fields must hold
  // the defaults.
  EXPECT_EQ(config.units[0].real.timeout_s, kIscsiDefaultTimeoutS);
  EXPECT_EQ(config.units[0].real.initiator, kDefaultInitiator);
  EXPECT_EQ(config.units[1].real.kind, RealUnitKind::kSg);
  EXPECT_EQ(config.units[1].real.format_timeout_s, kDefaultFormatTimeoutS);
  // The address is channel * 64 + target * 8, so unit 2.3 gets 152 (98h).
  EXPECT_EQ(config.units[1].address(), 2 * 64 + 3 * 8);
  // Two units sit on channels 0 and 2, yet the count is 3: the unused channel 1 between them
  // counts as well.
  EXPECT_EQ(config.adapters, 3);
}

}  // namespace
}  // namespace zambios
