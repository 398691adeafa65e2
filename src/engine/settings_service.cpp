#include "engine/settings_service.h"

#include "engine/stored_saves.h"
#include "library/line_breaks.h"
#include "library/settings_switches.h"
#include "library/stored_files.h"
#include "platform/fs.h"

namespace vidoria {

SettingsHooks SettingsService::Recording(SettingsEffects& effects) {
  SettingsHooks hooks;
  hooks.autorun = [&effects](bool checked) {
    effects.startServer = effects.startServer || checked;
  };
  hooks.autostart = [&effects](bool checked) { effects.autostart = checked; };
  hooks.autoscan = [&effects](bool checked) { effects.rescan = checked; };
  hooks.scanInterval = [&effects](int minutes) { effects.rescanMinutes = minutes; };
  hooks.login = [&effects](bool checked) { effects.login = checked; };
  return hooks;
}

SettingsService::Loaded SettingsService::Load(const std::string& dataFolder) {
  path_ = dataFolder + std::string(kSettingsFileName);
  Loaded loaded;
  // Only a settings file that is not there makes a first start. One the disk cannot even
  // examine is read below like any other, so that its failure is reported and the file set
  // aside before a save at close could put the defaults in its place.
  if (const OsResult<PathFacts> stored = Stat(path_); stored && stored->kind == PathKind::kNone) {
    loaded.firstStart = true;
    return loaded;
  }
  // A damaged settings file is treated as the damaged tables are: kept aside, reported, and the
  // program goes on with the first start's settings, so that saving at close cannot overwrite
  // the stored user name, password and login switch with nothing left to recover them from.
  std::vector<std::string> lines;
  std::optional<std::string> problem = ReadLineFileOrSetAside(lines, path_);
  if (!problem) {
    if (auto damage = SettingsFileProblem(lines)) problem = SetAsideDamaged(path_, *damage);
  }
  if (problem) {
    report_(*problem + "; starting with the default settings.");
    return loaded;
  }
  LoadSettings(settings_, lines, Recording(loaded.effects));
  return loaded;
}

void SettingsService::Store() {
  if (path_.empty()) return;
  std::vector<std::string> current;
  std::vector<std::string> notices;
  try {
    // Only a value that cannot be stored needs the file's own lines.
    if (SettingsProblem(settings_)) current = ReadLineFile(path_);
  } catch (const StoreError&) {
  }
  const std::vector<std::string> lines = SettingsLinesToStore(settings_, current, notices);
  for (const std::string& notice : notices) report_(notice);
  SaveReported([&] { return WriteLineFile(path_, lines); }, report_);
}

template <typename Value>
SettingsEffects SettingsService::Switch(void (*change)(Settings&, Value, const SettingsHooks&),
                                        Value value) {
  SettingsEffects effects;
  change(settings_, value, Recording(effects));
  return effects;
}

SettingsEffects SettingsService::SetAutorun(bool on) {
  return Switch(&vidoria::SetAutorun, on);
}

SettingsEffects SettingsService::SetAutostart(bool on) {
  return Switch(&vidoria::SetAutostart, on);
}

SettingsEffects SettingsService::SetAutoscan(bool on) {
  return Switch(&vidoria::SetAutoscan, on);
}

SettingsEffects SettingsService::SetScanMinutes(int minutes) {
  return Switch(&vidoria::SetScanMinutes, minutes);
}

SettingsEffects SettingsService::SetLoginRequired(bool on) {
  return Switch(&vidoria::SetLogin, on);
}

std::optional<std::string> SettingsService::SetCredentials(std::string username,
                                                           std::string password) {
  Settings changed = settings_;
  changed.username = std::move(username);
  changed.password = std::move(password);
  if (auto problem = SettingsProblem(changed)) {
    // The password stays out of the log.
    activity_.Add(HasLineBreak(changed.username)
                      ? "Login not changed: the user name " + Printable(changed.username) +
                            " has a line break, which the settings file cannot store."
                      : "Login not changed: the new password cannot be stored.");
    return problem;
  }
  settings_ = std::move(changed);
  return std::nullopt;
}

std::optional<std::string> SettingsService::SetPortText(std::string text) {
  Settings changed = settings_;
  changed.port = std::move(text);
  if (auto problem = SettingsProblem(changed)) {
    activity_.Add("Port not changed: " + Printable(changed.port) +
                  " has a line break, which the settings file cannot store.");
    return problem;
  }
  settings_ = std::move(changed);
  return std::nullopt;
}

}  // namespace vidoria
