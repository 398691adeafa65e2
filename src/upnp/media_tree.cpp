/*
 * Builds the container tree a TV browses from the library rows and playlists, and answers lookups
 * of containers and items by id. The default constructor lays down the fixed containers. The full
 * constructor runs it first, then copies items made by ItemMaker into the collections and adds one
 * container per listed playlist that has items, and calls Seal again. Seal must follow any change
 * to the containers: it gives each item its key within its container, rebuilds itemByKey and
 * recomputes the fingerprint. ItemMaker caches each row's item and each path's size, so a file
 * listed many times is checked once.
 */
#include "upnp/media_tree.h"

#include <unordered_map>

#include "platform/file_names.h"
#include "site/item_line.h"
#include "site/library_pages.h"
#include "site/names.h"
#include "site/playlist_pages.h"
#include "site/playlists_page.h"
#include "upnp/object_ids.h"

namespace vidoria {

namespace {

constexpr std::string_view kRootId = "0";
constexpr std::string_view kLibraryId = "library";
constexpr std::string_view kPlaylistsId = "playlists";

// The items of library rows, each made once however many containers list it, and every file
// asked about once.
class ItemMaker {
 public:
  // byName_ is built once here from the whole library, then shared by every ItemOf call and by the
  // playlist lookups through ByName.
  ItemMaker(const LibraryEntries& library, const FileSizeCheck& sizeOf)
      : library_(library), byName_(library), sizeOf_(sizeOf) {}

  const LibraryByName& ByName() const { return byName_; }
  bool Exists(const std::string& path) { return SizeOf(path).has_value(); }

  // Fills a row's item on its first request; later requests from other containers or playlists
  // return the same cached entry, which the callers copy.
  const MediaItem& ItemOf(int row) {
    auto [at, fresh] = items_.try_emplace(row);
    if (!fresh) return at->second;
    // References into an unordered_map stay valid when it rehashes, so the returned reference
    // outlives later insertions.
    MediaItem& item = at->second;
    const std::string& name = library_[static_cast<size_t>(row)].name;
    item.title = std::string(ItemTitle(name));
    item.videoHref = VideoHref(name);
    // The server sends the file of the last row with this name, whichever row the page listed.
    const auto rows = byName_.rows.Rows(name);
    // The folder is taken from the last row sharing the name, so for rows in /t and /t2 both named
    // "Tom & Jerry <1>.mp4", size, path, cover and subtitles all come from /t2/.
    const std::string folder =
        rows.empty() ? std::string() : FolderOf(library_[static_cast<size_t>(rows.back())].path);
    // -1 marks a name with no file; with no rows the folder is empty and the bare name is asked
    // about.
    item.size = SizeOf(folder + name).value_or(-1);
    if (!rows.empty()) item.path = folder + name;
    // The picture lookup's own order; its last resort, the blank picture, is no cover.
    const std::string picture = CoverPictureName(name);
    // An empty picture name or an unknown folder gives no cover even when cover.jpg or folder.jpg
    // is present.
    if (!picture.empty() && !folder.empty() &&
        (Exists(folder + picture) || Exists(folder + "cover.jpg") ||
         Exists(folder + "folder.jpg"))) {
      item.coverHref = CoverHref(name);
    }
    if (const std::string subtitles = SubtitlesName(name);
        !subtitles.empty() && !folder.empty() && Exists(folder + subtitles)) {
      item.subtitlesHref = SubtitlesHref(name);
    }
    return item;
  }

 private:
  // The first question about a path calls sizeOf_ and stores its answer, nullopt included, so a
  // missing file is not asked about again.
  std::optional<int64_t> SizeOf(const std::string& path) {
    auto [at, fresh] = sizes_.try_emplace(path);
    if (fresh) at->second = sizeOf_(path);
    return at->second;
  }

  const LibraryEntries& library_;
  LibraryByName byName_;
  const FileSizeCheck& sizeOf_;
  std::unordered_map<int, MediaItem> items_;
  std::unordered_map<std::string, std::optional<int64_t>> sizes_;
};

}  // namespace

MediaTree::MediaTree() {
  Add(std::string(kRootId), "-1", "Vidoria").containers = {std::string(kLibraryId),
                                                           std::string(kPlaylistsId)};
  MediaContainer& library = Add(std::string(kLibraryId), std::string(kRootId), "Library");
  library.containers = {"library/all", "library/movies", "library/tvshows"};
  Add("library/all", std::string(kLibraryId), "Entire collection");
  Add("library/movies", std::string(kLibraryId), "Movies");
  Add("library/tvshows", std::string(kLibraryId), "TV Shows");
  Add(std::string(kPlaylistsId), std::string(kRootId), "Playlists");
  Seal();
}

MediaTree::MediaTree(const LibraryEntries& library, const Playlists& playlists,
                     const FileSizeCheck& sizeOf)
    : MediaTree() {
  ItemMaker maker(library, sizeOf);
  auto exists = [&maker](const std::string& path) { return maker.Exists(path); };
  // These finds cannot miss because the delegated constructor added all four ids, and the
  // references stay valid while Add inserts playlists, since std::map insertion never moves
  // existing nodes.
  auto& all = containers_.find("library/all")->second;
  auto& movies = containers_.find("library/movies")->second;
  auto& tvShows = containers_.find("library/tvshows")->second;
  // Items keep the order the collection page lists; a row goes into movies or TV shows only on an
  // exact class match, so a row with class "" appears in library/all alone.
  for (int row : ListedLibraryRows(library, exists)) {
    const MediaItem& item = maker.ItemOf(row);
    all.items.push_back(item);
    const std::string& className = library[static_cast<size_t>(row)].cls;
    if (className == "MOVIE") movies.items.push_back(item);
    if (className == "TV") tvShows.items.push_back(item);
  }

  UniqueKeys playlistKeys;
  for (size_t row = 0; row < playlists.Count(); ++row) {
    if (!ListedOnPlaylistsPage(playlists[row])) continue;
    std::vector<MediaItem> items;
    for (int libraryRow : PlaylistRows(playlists, row, maker.ByName())) {
      // Checks the row's own path, not the last-row folder that ItemOf uses for the size.
      if (exists(library[static_cast<size_t>(libraryRow)].path)) {
        items.push_back(maker.ItemOf(libraryRow));
      }
    }
    // A playlist with nothing to play would only be an empty folder on the TV.
    if (items.empty()) continue;
    const std::string& name = playlists[row].name;
    // UniqueKeys keeps a repeated playlist name from reusing an id already given.
    std::string id = std::string(kPlaylistsId) + "/" + playlistKeys.Next(name);
    containers_.find(kPlaylistsId)->second.containers.push_back(id);
    Add(std::move(id), std::string(kPlaylistsId), name).items = std::move(items);
  }
  // Sealed again because the first Seal, in the default constructor, covered only empty
  // containers.
  Seal();
}

void MediaTree::Seal() {
  uint64_t print = StableHash("");
  // For the texts "ab","c" against "a","bc" the hashed bytes are "2:ab1:c" and "1:a2:bc", so the
  // two differ.
  const auto mix = [&print](std::string_view text) {
    // The length first, so that no two sequences of texts mix to the same bytes.
    print = StableHash(std::to_string(text.size()) + ":", print);
    print = StableHash(text, print);
  };
  // std::map iterates in id order, so equal trees always mix their containers in the same order.
  for (auto& [id, container] : containers_) {
    UniqueKeys keys;
    // Cleared because the full constructor seals a second time.
    container.itemByKey.clear();
    for (size_t i = 0; i < container.items.size(); ++i) {
      MediaItem& item = container.items[i];
      item.key = keys.Next(item.path.empty() ? item.videoHref : item.path);
      container.itemByKey.emplace(item.key, i);
    }
    mix(id);
    mix(container.parentId);
    mix(container.title);
    for (const std::string& child : container.containers) mix(child);
    for (const MediaItem& item : container.items) {
      for (const std::string* text :
           {&item.key, &item.title, &item.videoHref, &item.coverHref, &item.subtitlesHref}) {
        mix(*text);
      }
      // Mixed as decimal text, so a size going from 100 to 101 moves the fingerprint; the path
      // reaches the fingerprint only through the key.
      mix(std::to_string(item.size));
    }
  }
  fingerprint_ = print;
}

MediaContainer& MediaTree::Add(std::string id, std::string parentId, std::string title) {
  // id is copied into the container before it is moved into the map key.
  MediaContainer container{id, std::move(parentId), std::move(title), {}, {}};
  // insert_or_assign replaces a container already under this id, dropping its items and children.
  return containers_.insert_or_assign(std::move(id), std::move(container)).first->second;
}

const MediaContainer* MediaTree::Container(std::string_view id) const {
  // The std::less<> comparator lets a string_view search the map without building a string.
  const auto at = containers_.find(id);
  return at == containers_.end() ? nullptr : &at->second;
}

std::optional<MediaTree::FoundItem> MediaTree::Item(std::string_view id) const {
  // The last slash splits off the item key, so "playlists/<key>/<item>" resolves in container
  // "playlists/<key>"; an id with no slash, such as "", names no item.
  const size_t slash = id.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const MediaContainer* container = Container(id.substr(0, slash));
  if (!container) return std::nullopt;
  const auto at = container->itemByKey.find(std::string(id.substr(slash + 1)));
  if (at == container->itemByKey.end()) return std::nullopt;
  return FoundItem{container, at->second};
}

std::string MediaTree::ItemId(const MediaContainer& container, size_t index) {
  // at() throws std::out_of_range for an index past the container's items.
  return container.id + "/" + container.items.at(index).key;
}

}  // namespace vidoria
