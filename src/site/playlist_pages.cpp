/*
 * Builds each playlist's page and list file from its item slots and the library, and keeps them in
 * PlaylistPages row for row. PlaylistRows turns a row's non-empty slots into library rows.
 * PlaylistPageOf renders both texts from those rows, and GeneratePlayList stores them in
 * texts[row] and rebuilds the list of lists. GenerateEveryPlayList orders the library once for all
 * rows, while the LibraryEntries overload orders it on every call. DeletePlaylistTexts keeps the
 * texts aligned with the playlists after rows are deleted.
 */
#include "site/playlist_pages.h"

#include <string_view>
#include <vector>

#include "site/item_line.h"
#include "site/list_files.h"
#include "site/markup.h"
#include "site/names.h"
#include "text/escape.h"

namespace vidoria {

std::vector<int> PlaylistRows(const Playlists& playlists, size_t row,
                              const LibraryByName& library) {
  // The views point into playlists[row].items and are used only within this call.
  std::vector<std::string_view> items;
  if (row < playlists.Count()) {
    for (const std::string& item : playlists[row].items) {
      // Only empty slots are skipped; a slot of blanks stays and is matched like any other name.
      if (!item.empty()) items.push_back(item);
    }
  }
  SortNames(items);
  return JoinNames(items, library.rows);
}

PlaylistPage PlaylistPageOf(const Playlists& playlists, size_t row, const LibraryByName& library,
                            const FileExists& exists) {
  // Static so that `name` can bind to it for a row outside the playlists, which then gets an empty
  // title and list prefix.
  static const std::string kNoName;
  const std::string& name = row < playlists.Count() ? playlists[row].name : kNoName;

  PlaylistPage out;
  out.page = HeaderBlock();
  out.page += TitleBox("<a href=\"/\">Home</a> - <a href=\"/playlists.html\">Playlists</a> - " +
                       HtmlText(name));
  const std::string listPrefix = ListLinePrefix(name);
  for (int libraryRow : PlaylistRows(playlists, row, library)) {
    const LibraryEntry& entry = library.library[static_cast<size_t>(libraryRow)];
    // Every matched library row gets a list line whether or not its file exists; only the page is
    // filtered by `exists`.
    AppendListLine(out.listFile, listPrefix, entry.name);
    if (exists(entry.path)) AppendItemLine(out.page, entry.cls, entry.name);
  }
  out.page += BackBox();
  out.page += FooterBlock();
  return out;
}

void GeneratePlayList(size_t row, const Playlists& playlists, PlaylistPages& texts,
                      const LibraryByName& library, const FileExists& exists, PageBuffers& pages) {
  // Resized before the store so that texts[row] is valid: new rows are empty, and rows past the
  // playlist count are dropped.
  texts.resize(playlists.Count());
  if (row < playlists.Count()) texts[row] = PlaylistPageOf(playlists, row, library, exists);
  // Rebuilt on every call, also for a row outside the playlists.
  pages.Set(page::kListList, ListOfLists(playlists));
}

void GeneratePlayList(size_t row, const Playlists& playlists, PlaylistPages& texts,
                      const LibraryEntries& library, const FileExists& exists, PageBuffers& pages) {
  // The LibraryByName temporary lives until the end of this full expression, so it covers the
  // whole call.
  GeneratePlayList(row, playlists, texts, LibraryByName(library), exists, pages);
}

void GenerateEveryPlayList(const Playlists& playlists, PlaylistPages& texts,
                           const LibraryEntries& library, const FileExists& exists,
                           PageBuffers& pages) {
  const LibraryByName byName(library);
  for (size_t row = 0; row < playlists.Count(); ++row) {
    GeneratePlayList(row, playlists, texts, byName, exists, pages);
  }
}

void DeletePlaylistTexts(PlaylistPages& texts, const std::vector<size_t>& deletedRows) {
  for (size_t row : deletedRows) {
    if (row >= texts.size()) continue;
    if (row == 0) {
      texts[0] = {};
    } else {
      // Erasing shifts later entries down by one, so rows must come bottom up to stay valid.
      // Example: {1, 0} on four texts erases entry 1, leaving three, then empties entry 0.
      texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(row));
    }
  }
}

}  // namespace vidoria
