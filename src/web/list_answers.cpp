#include "web/list_answers.h"

#include "server/http_values.h"
#include "web/provider_answers.h"

namespace vidoria {

namespace {

std::string RemoveAll(std::string text, std::string_view what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
  return text;
}

// The list name behind a path such as "/list&My%20Playlist": the fixed prefix and every slash
// dropped, then percent-decoded as UTF-8.
std::string ListName(const std::string& fileName, std::string_view prefix) {
  std::string name = RemoveAll(fileName, prefix);
  name = RemoveAll(RemoveAll(std::move(name), "/"), "\\");
  return PercentDecode(name);
}

}  // namespace

void AnswerList(const WebContext& context, Connection& c, std::string_view prefix,
                std::span<const FixedList> fixed, const PlaylistText& text) {
  const std::string name = ListName(c.Request().FileName(), prefix);
  for (const FixedList& list : fixed) {
    if (name == list.name) return WritePage(context, c, list.buffer);
  }
  // Every playlist of that name, in row order; one never generated answers with nothing.
  static const PlaylistPage kNotGenerated;
  const auto view = context.library->Current();
  bool found = false;
  for (size_t row = 0; row < view->playlists.Count(); ++row) {
    if (view->playlists[row].name != name) continue;
    c.Write(text(row < view->playlistTexts.size() ? view->playlistTexts[row] : kNotGenerated));
    found = true;
  }
  if (!found) NotFound(c, name);
}

}  // namespace vidoria
