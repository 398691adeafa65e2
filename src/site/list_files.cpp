/*
 * Builds the lines of the plain-text list files and the list of those files. ListLinePrefix makes
 * the "/" + list name + "*" part once per list, and WriteListLine adds a file name and CR LF after
 * it. The same template writes into a string or counts into a TextSize, so a size counted first
 * follows the written bytes.
 */
#include "site/list_files.h"

#include "site/markup.h"
#include "site/names.h"

namespace vidoria {

std::string ListLinePrefix(std::string_view listName) {
  std::string prefix = "/";
  prefix += ListLineListName(listName);
  prefix += '*';
  return prefix;
}

namespace {

template <typename Out>
void WriteListLine(Out& out, std::string_view prefix, std::string_view fileName) {
  out += prefix;
  AppendListLineName(out, fileName);
  out += kCrLf;
}

}  // namespace

void AppendListLine(std::string& out, std::string_view prefix, std::string_view fileName) {
  WriteListLine(out, prefix, fileName);
}

void AppendListLine(TextSize& out, std::string_view prefix, std::string_view fileName) {
  WriteListLine(out, prefix, fileName);
}

std::string ListLine(std::string_view listName, std::string_view fileName) {
  std::string line;
  AppendListLine(line, ListLinePrefix(listName), fileName);
  return line;
}

std::string ListOfLists(const Playlists& playlists) {
  std::string text;
  // The three fixed lists come first, whatever the playlists hold.
  for (std::string_view fixed : {"library", "movies", "tvshows"}) {
    text += "/list.txt&";
    text += fixed;
    text += kCrLf;
  }
  for (const Playlist& playlist : playlists.Rows()) {
    text += "/list.txt&";
    // ListLineName turns a CR or LF in a playlist name into %0D or %0A, so one name never splits
    // into two lines.
    text += ListLineName(playlist.name);
    text += kCrLf;
  }
  return text;
}

}  // namespace vidoria
