#include "text/case_fold.h"

#include <glib.h>

#include <memory>

#include "text/utf8.h"

namespace vidoria {
namespace {

// Folds a run of valid UTF-8 that holds no NUL (GLib's fold would stop there). GLib folds
// Cherokee the wrong way round (capital to small and small to capital, where Unicode folds both
// to the capital), so the two cases of a Cherokee letter would never meet; lowering every folded
// character makes them meet and leaves every other folded character as it is.
void AppendUnicodeFold(std::string& out, std::string_view run) {
  const std::unique_ptr<gchar, decltype(&g_free)> folded(
      g_utf8_casefold(run.data(), static_cast<gssize>(run.size())), &g_free);
  const std::string_view text(folded.get());
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text, at);
    AppendUtf8(out, g_unichar_tolower(c.point));
    at += c.length;
  }
}

void AppendAsciiFold(std::string& out, std::string_view run) {
  for (char c : run) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    bool ascii = true;
    while (end < text.size()) {
      const Utf8Char c = DecodeUtf8(text, end);
      if (!c.valid || c.point == 0) break;
      ascii = ascii && c.length == 1;
      end += c.length;
    }
    if (end == at) {
      folded += text[at++];  // a byte that is no UTF-8, or NUL: kept
      continue;
    }
    // Most names are ASCII; their fold is plain lowering and needs no allocation of GLib's.
    if (ascii) {
      AppendAsciiFold(folded, text.substr(at, end - at));
    } else {
      AppendUnicodeFold(folded, text.substr(at, end - at));
    }
    at = end;
  }
  return folded;
}

}  // namespace vidoria
