#include "engine/settings_service.h"

#include <gtest/gtest.h>

#include "library/cipher.h"
#include "platform/temp_folder_for_tests.h"

namespace vidoria {
namespace {

std::string SettingsFile(const std::string& autorun, const std::string& autostart,
                         const std::string& autoscan, const std::string& minutes,
                         const std::string& login) {
  std::string text;
  for (const std::string& line : {autorun, autostart, autoscan, minutes, std::string("ann"),
                                  EncodeText(kCypherKey, "pw"), login, std::string("8080")}) {
    text += line + "\r\n";
  }
  return text;
}

class SettingsServiceTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  ActivityLog log_{[] { return "t"; }};
  std::vector<std::string> reports_;
  SettingsService service_{log_, [this](const std::string& m) { reports_.push_back(m); }};
};

// The stored switches come back as what they set off, for the engine to carry out: nothing has
// been started or changed outside the service when Load returns.
TEST_F(SettingsServiceTest, LoadingReturnsWhatTheStoredSwitchesSetOff) {
  folder_.Write("settings.kavra",
                SettingsFile("Autorun ON", "Autostart OFF", "Autoscan ON", "7", "login ON"));
  const SettingsService::Loaded loaded = service_.Load(folder_.Path());
  EXPECT_FALSE(loaded.firstStart);
  EXPECT_TRUE(loaded.effects.startServer);
  EXPECT_EQ(loaded.effects.login, true);
  EXPECT_EQ(loaded.effects.rescan, true);
  EXPECT_EQ(loaded.effects.rescanMinutes, 7);
  EXPECT_EQ(service_.Current().username, "ann");
  EXPECT_EQ(reports_, std::vector<std::string>{});
}

TEST_F(SettingsServiceTest, NoFileIsAFirstStartAndADamagedOneKeepsTheDefaults) {
  EXPECT_TRUE(service_.Load(folder_.Path()).firstStart);

  folder_.Write("settings.kavra", "Autorun ON\r\n");
  const SettingsService::Loaded damaged = service_.Load(folder_.Path());
  EXPECT_FALSE(damaged.firstStart);
  EXPECT_FALSE(damaged.effects.startServer);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("starting with the default settings"), std::string::npos);
}

// Unticking "start when the program starts" also unticks the start with the session, whose
// shortcut then goes; setting a switch to what it is sets nothing off.
TEST_F(SettingsServiceTest, SwitchesReturnWhatTheirChangeSetsOff) {
  EXPECT_TRUE(service_.SetAutorun(true).startServer);
  EXPECT_EQ(service_.SetAutostart(true).autostart, true);
  const SettingsEffects off = service_.SetAutorun(false);
  EXPECT_FALSE(off.startServer);
  EXPECT_EQ(off.autostart, false);
  const SettingsEffects again = service_.SetAutorun(false);
  EXPECT_FALSE(again.autostart.has_value());
  EXPECT_EQ(service_.SetLoginRequired(true).login, true);
  EXPECT_EQ(service_.SetScanMinutes(0).rescanMinutes, kMinScanMinutes);
}

}  // namespace
}  // namespace vidoria
