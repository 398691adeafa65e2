#include "engine/stored_settings.h"

#include "library/stored_files.h"
#include "platform/fs.h"

namespace vidoria {

namespace {

// Only a file that is not there counts as none; one that cannot be examined is read, so that
// its failure is reported as damage (and, for a change, the file set aside) rather than taken
// for a first start whose defaults a change would then write over it.
bool Exists(const std::string& path) {
  const OsResult<PathFacts> facts = Stat(path);
  return !facts || facts->kind != PathKind::kNone;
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
