// One playlist's page and list file.
//
// A playlist (library/catalog.h) holds a name and item slots, each a library file name, blank
// slots allowed anywhere. Its generated page and list file are kept beside the playlists, row for
// row (PlaylistPages), not in them: they are the site's, made again whenever the playlist is.
#pragma once

#include <string>
#include <vector>

#include "library/catalog.h"
#include "site/file_exists.h"
#include "site/name_join.h"
#include "site/page_buffers.h"

namespace vidoria {

// The library and its rows ordered by file name, built once for generating many playlists.
// Refers to the library: valid while it lives unchanged.
struct LibraryByName {
  explicit LibraryByName(const LibraryEntries& library) : library(library), rows(library) {}
  const LibraryEntries& library;
  RowsByName rows;
};

// The library rows of the playlist in `row`, in the order of its list file: for each entry of the
// sorted name list of its non-empty item slots (duplicates kept), the library rows with exactly
// that file name in library order. Its page lists those of them whose full path names an existing
// file. Empty for a row outside the playlists.
std::vector<int> PlaylistRows(const Playlists& playlists, size_t row, const LibraryByName& library);

struct PlaylistPage {
  std::string page;      // header block, title box, item lines, Back box, footer block
  std::string listFile;  // "/" + name + "*" + file name per line
};
// The generated texts of the playlists, row for row; a row never generated has empty texts.
using PlaylistPages = std::vector<PlaylistPage>;

// The page and list file of the playlist in `row`. The sorted name list holds every non-empty
// item slot of the row (slots of blanks too; duplicates kept); for each entry in order and each
// library row with exactly that file name in library order, the list file gets a line and the page
// gets an ItemLine when the row's full path names an existing file. The title box reads
// Home - Playlists - name. A row outside the playlists gives the page of an empty playlist with
// an empty name. No effects beyond calling `exists`.
PlaylistPage PlaylistPageOf(const Playlists& playlists, size_t row, const LibraryByName& library,
                            const FileExists& exists);

// Stores PlaylistPageOf into `texts[row]`, after giving `texts` one entry per playlist (new ones
// empty), and the list of lists into page::kListList. A playlist's texts always go into its own
// row, also when its name is "library", "movies", "music" or "tvshows" or when other playlists
// share its name. A row outside the playlists changes nothing but the count of `texts` and the
// list of lists. Main thread; status texts are the caller's part.
void GeneratePlayList(size_t row, const Playlists& playlists, PlaylistPages& texts,
                      const LibraryByName& library, const FileExists& exists, PageBuffers& pages);
// The same, ordering the library first (O(n log n) in its entries).
void GeneratePlayList(size_t row, const Playlists& playlists, PlaylistPages& texts,
                      const LibraryEntries& library, const FileExists& exists, PageBuffers& pages);
// GeneratePlayList for every row in order, the library ordered once.
void GenerateEveryPlayList(const Playlists& playlists, PlaylistPages& texts,
                           const LibraryEntries& library, const FileExists& exists,
                           PageBuffers& pages);
// What deleting playlists (DeletePlaylist's rows, bottom up) does to their texts: row 0 is
// emptied, any other row removed; rows never generated are ignored.
void DeletePlaylistTexts(PlaylistPages& texts, const std::vector<size_t>& deletedRows);

}  // namespace vidoria
