/*
 * Builds the playlists page and stores it in the page buffers. The page holds the header, a title
 * box, one linked entry per playlist with a name and at least one non-blank slot, the Back box and
 * the footer. ListedOnPlaylistsPage holds that listing rule.
 */
#include "site/playlists_page.h"

#include <string_view>

#include "site/markup.h"
#include "site/names.h"
#include "text/escape.h"

namespace vidoria {

namespace {

// Blanks are spaces and control characters, as the desktop side trims names.
bool Blank(std::string_view text) {
  for (char c : text) {
    // Any byte above space counts as text, including every byte of a multibyte UTF-8 character and
    // DEL. Only spaces and lower control bytes are blank, so "\t" is blank and "x" is not.
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

bool HasItems(const Playlist& playlist) {
  for (const std::string& slot : playlist.items) {
    if (!Blank(slot)) return true;
  }
  return false;
}

std::string Entry(std::string_view name) {
  // Computed once and used for both the icon link and the name link.
  const std::string href = ListHref(name);
  std::string line(kEntryStart);
  line += "/list&";
  line += href;
  line += "\" ><img src=\"/kavra/playlist.png\"></a></td><td><a href=\"/list&";
  line += href;
  line += "\">";
  line += HtmlText(name);
  line += "</a>";
  line += kEntryEnd;
  // Each entry ends with CR LF, like the other page lines.
  line += kCrLf;
  return line;
}

}  // namespace

std::string PlaylistsPage(const Playlists& playlists) {
  std::string page = HeaderBlock();
  page += TitleBox("<a href=\"/\">Home</a> - Playlists");
  for (const Playlist& playlist : playlists.Rows()) {
    if (ListedOnPlaylistsPage(playlist)) page += Entry(playlist.name);
  }
  page += BackBox();
  page += FooterBlock();
  return page;
}

bool ListedOnPlaylistsPage(const Playlist& playlist) {
  return !playlist.name.empty() && HasItems(playlist);
}

void GeneratePlayLists(const Playlists& playlists, PageBuffers& pages) {
  pages.Set(page::kPlaylists, PlaylistsPage(playlists));
}

}  // namespace vidoria
