/*
 * Turns the library rows whose files exist into the three collection pages and their list files.
 * ListedLibraryRows chooses the rows once, and LibraryPagesOf walks them twice in the same order.
 * The first pass only measures each text with TextSize; the second reserves that much and writes,
 * copying each item line from the entire-collection page into its class's page. The music page and
 * music list are never written and stay empty.
 */
#include "site/library_pages.h"

#include <string_view>
#include <vector>

#include "site/item_line.h"
#include "site/list_files.h"
#include "site/markup.h"
#include "site/name_join.h"

namespace vidoria {

namespace {

// The page up to its entries, with room for `itemBytes` of entries and the closing blocks.
std::string PageStart(std::string_view collection, size_t itemBytes) {
  const std::string title =
      TitleBox("<a href=\"/\">Home</a> - <a href=\"/library.html\">Library</a> - " +
               std::string(collection));
  std::string page;
  // Reserving room for the back box and footer too lets ClosePage append them without growing the
  // string.
  page.reserve(HeaderBlock().size() + title.size() + itemBytes + BackBox().size() +
               FooterBlock().size());
  page += HeaderBlock();
  page += title;
  return page;
}

void ClosePage(std::string& page) {
  page += BackBox();
  page += FooterBlock();
}

}  // namespace

std::vector<int> ListedLibraryRows(const LibraryEntries& library, const FileExists& exists) {
  std::vector<std::string_view> names;
  for (const LibraryEntry& entry : library) {
    // exists is called once per entry. Only names go forward, and JoinNames maps each sorted name
    // back to every row with that exact name, whether that row's own file exists or not.
    if (exists(entry.path)) names.push_back(entry.name);
  }
  SortNames(names);
  return JoinNames(names, RowsByName(library));
}

LibraryPages LibraryPagesOf(const LibraryEntries& library, const Playlists& playlists,
                            const FileExists& exists) {
  const std::vector<int> listed = ListedLibraryRows(library, exists);

  const std::string libraryPrefix = ListLinePrefix("library");
  const std::string moviesPrefix = ListLinePrefix("movies");
  const std::string tvShowsPrefix = ListLinePrefix("tvshows");
  // These are exact, case-sensitive matches, so any other class, such as "Music", appears only on
  // the entire-collection page and its list. Both passes use these same tests, so the measured
  // sizes cover what is later written.
  auto isMovie = [](std::string_view className) { return className == "MOVIE"; };
  auto isTvShow = [](std::string_view className) { return className == "TV"; };

  // Every text is measured first and allocated once: at 100,000 rows the pages are tens of
  // megabytes, and growing them step by step would copy and fault in most of that again.
  TextSize items, movieItems, tvShowItems, libraryList, moviesList, tvShowsList;
  // This is the measuring pass: each row's item line is measured once and its size is added to
  // every page the row goes on. If it ever disagreed with the writing pass, it would cost a
  // reallocation but would not change the bytes.
  for (int row : listed) {
    const std::string& className = library[static_cast<size_t>(row)].cls;
    const std::string& name = library[static_cast<size_t>(row)].name;
    TextSize line;
    AppendItemLine(line, className, name);
    items.bytes += line.bytes;
    AppendListLine(libraryList, libraryPrefix, name);
    if (isMovie(className)) {
      movieItems.bytes += line.bytes;
      AppendListLine(moviesList, moviesPrefix, name);
    } else if (isTvShow(className)) {
      tvShowItems.bytes += line.bytes;
      AppendListLine(tvShowsList, tvShowsPrefix, name);
    }
  }

  LibraryPages out;
  out.listList = ListOfLists(playlists);
  out.library = PageStart("Entire collection", items.bytes);
  out.movies = PageStart("Movie collection", movieItems.bytes);
  out.tvShows = PageStart("TV Show collection", tvShowItems.bytes);
  out.libraryList.reserve(libraryList.bytes);
  out.moviesList.reserve(moviesList.bytes);
  out.tvShowsList.reserve(tvShowsList.bytes);
  for (int row : listed) {
    const std::string& className = library[static_cast<size_t>(row)].cls;
    const std::string& name = library[static_cast<size_t>(row)].name;
    // Each line is written once, into the entire collection, and copied to its class's page.
    const size_t lineStart = out.library.size();
    AppendItemLine(out.library, className, name);
    const size_t lineSize = out.library.size() - lineStart;
    AppendListLine(out.libraryList, libraryPrefix, name);
    if (isMovie(className)) {
      out.movies.append(out.library, lineStart, lineSize);
      AppendListLine(out.moviesList, moviesPrefix, name);
    } else if (isTvShow(className)) {
      out.tvShows.append(out.library, lineStart, lineSize);
      AppendListLine(out.tvShowsList, tvShowsPrefix, name);
    }
  }
  ClosePage(out.library);
  ClosePage(out.movies);
  ClosePage(out.tvShows);
  return out;
}

void GenerateLibrary(const LibraryEntries& library, const Playlists& playlists,
                     const FileExists& exists, PageBuffers& pages) {
  LibraryPages out = LibraryPagesOf(library, playlists, exists);
  // music and musicList are always empty here, so setting them clears whatever those buffers held
  // before.
  pages.Set(page::kLibraryList, std::move(out.libraryList));
  pages.Set(page::kMoviesList, std::move(out.moviesList));
  pages.Set(page::kTvShowsList, std::move(out.tvShowsList));
  pages.Set(page::kMusicList, std::move(out.musicList));
  pages.Set(page::kListList, std::move(out.listList));
  pages.Set(page::kLibrary, std::move(out.library));
  pages.Set(page::kMovies, std::move(out.movies));
  pages.Set(page::kTvShows, std::move(out.tvShows));
  pages.Set(page::kMusic, std::move(out.music));
}

}  // namespace vidoria
