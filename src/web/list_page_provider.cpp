/*
 * Serves the list pages. A request is claimed when its upper-cased file name contains "LIST&".
 * Once the request is complete, it is answered through AnswerList with the fixed pages, or
 * redirected to the login page when the gate refuses it.
 */
#include "web/list_page_provider.h"

#include "server/connection.h"
#include "web/list_answers.h"
#include "web/provider_answers.h"

namespace vidoria {

ListPageProvider::ListPageProvider(const WebContext& context) : context_(context) {
  onCheckRequest =
      ClaimWhen([](const std::string& name) { return name.find("LIST&") != std::string::npos; });
  onDataReceived = [this](Connection& c) {
    if (!c.Request().complete) return;
    if (GatePasses(context_, c)) {
      Answer(c);
    } else {
      LoginRedirect(context_, c);
    }
  };
}

void ListPageProvider::Answer(Connection& c) const {
  // These names map straight to page buffers. For a playlist, the lambda hands AnswerList its page
  // text rather than its list text.
  static const FixedList kPages[] = {{"library", page::kLibrary},
                                     {"music", page::kMusic},
                                     {"movies", page::kMovies},
                                     {"tvshows", page::kTvShows}};
  AnswerList(context_, c, "/list&", kPages,
             [](const PlaylistPage& texts) -> const std::string& { return texts.page; });
}

}  // namespace vidoria
