#include "engine/stored_settings.h"

#include "library/stored_files.h"
#include "platform/fs.h"

namespace vidoria {

namespace {

// A settings file that cannot be examined is taken for none, as on a first start.
bool Exists(const std::string& path) {
  const OsResult<PathFacts> facts = Stat(path);
  return facts && facts->kind != PathKind::kNone;
}

}  // namespace

StoredSettings LookAtStoredSettings(const std::string& path) {
  StoredSettings stored;
  if (!Exists(path)) return stored;
  try {
    const std::vector<std::string> lines = ReadLineFile(path);
    if (auto problem = SettingsFileProblem(lines)) {
      stored.damage = *problem;
    } else {
      LoadSettings(stored.settings, lines, SettingsHooks{});
    }
  } catch (const LibraryError& e) {
    stored.damage = e.what();
  }
  return stored;
}

StoredSettings LoadStoredSettingsForChange(const std::string& path) {
  StoredSettings stored;
  if (!Exists(path)) return stored;
  std::vector<std::string> lines;
  stored.damage = ReadLineFileOrSetAside(lines, path);
  if (!stored.damage) {
    if (auto problem = SettingsFileProblem(lines)) stored.damage = SetAsideDamaged(path, *problem);
  }
  if (!stored.damage) LoadSettings(stored.settings, lines, SettingsHooks{});
  return stored;
}

}  // namespace vidoria
