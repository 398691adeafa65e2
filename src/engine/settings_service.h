// The settings service: the live settings (library/settings.h), their file, and the switches as
// the window's controls set them.
//
// A change returns what it sets off (SettingsEffects) instead of setting it off: the engine
// carries the effects out, in one fixed order (the login before a start), so that the service
// calls nothing outside itself and a start never comes before the login switch it belongs with.
//
// Threads: the owner's (main) thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "library/activity_log.h"
#include "library/settings.h"

namespace vidoria {

struct SettingsEffects {
  std::optional<bool> login;         // the web login required or not
  std::optional<int> rescanMinutes;  // the periodic rescan's interval
  std::optional<bool> rescan;        // the periodic rescan on or off
  std::optional<bool> autostart;     // create (true) or delete (false) the start-up shortcut
  bool startServer = false;          // "Start server when program starts" was ticked
};

class SettingsService {
 public:
  using Report = std::function<void(const std::string& message)>;

  SettingsService(ActivityLog& activity, Report report)
      : activity_(activity), report_(std::move(report)) {}

  const Settings& Current() const { return settings_; }

  // Reads settings.kavra from the data folder and applies it as the window's controls would. No
  // file: a first start (the result's `firstStart`), nothing applied. A file that cannot be read
  // or is damaged is set aside and reported, and the defaults stay.
  struct Loaded {
    bool firstStart = false;
    SettingsEffects effects;
  };
  Loaded Load(const std::string& dataFolder);
  // Writes the settings file (a value that cannot be stored keeps the file's own line).
  void Store();

  SettingsEffects SetAutorun(bool on);
  SettingsEffects SetAutostart(bool on);
  SettingsEffects SetAutoscan(bool on);
  SettingsEffects SetScanMinutes(int minutes);
  SettingsEffects SetLoginRequired(bool on);
  // The credential fields as typed. Returns why they cannot be stored (then nothing changes).
  std::optional<std::string> SetCredentials(std::string username, std::string password);
  // The port field as typed; used at the next start. Returns why it cannot be stored.
  std::optional<std::string> SetPortText(std::string text);

 private:
  // Hooks that note what a switch sets off into `effects`.
  static SettingsHooks Recording(SettingsEffects& effects);
  // Runs one of the switches (library/settings_switches.h) and returns what it set off.
  template <typename Value>
  SettingsEffects Switch(void (*change)(Settings&, Value, const SettingsHooks&), Value value);

  ActivityLog& activity_;
  const Report report_;
  std::string path_;  // "" until Load: nothing is stored
  Settings settings_;
};

}  // namespace vidoria
