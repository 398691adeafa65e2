/*
 * Checks PlaylistViewItems against one fixed set of playlists, one case per node name, comparing
 * both the listed items and the status text.
 */
#include "playlists/playlist_view.h"

#include <gtest/gtest.h>

#include "playlists/playlist_names.h"
#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

using Names = std::vector<std::string>;

TEST(PlaylistViewItemsTest, ListsTheSlotsOfANameOrOfEveryPlaylist) {
  // The second cell of a row is not an item slot, so "PAGE" appears in no result; a slot holding
  // one space is not empty and is listed.
  const Playlists playlists = MakePlaylists({{"Favorites", "PAGE", "b.mp4", "", "a.mp4"},
                                             {"Mine", "", "", "a.mp4"},
                                             {"Mine", "", "c.mp4", " "},
                                             {"Empty"}});
  struct Case {
    const char* name;
    Names items;
    const char* status;
  };
  for (const Case& c : {
           Case{"", {"b.mp4", "a.mp4", "a.mp4", "c.mp4", " "}, "5 items"},
           Case{"Favorites", {"b.mp4", "a.mp4"}, "2 items"},
           Case{"Mine", {"a.mp4", "c.mp4", " "}, "3 items"},
           Case{"Empty", {}, "0 items"},
           Case{"mine", {}, "0 items"},
       }) {
    const ListResult result = PlaylistViewItems(playlists, c.name);
    EXPECT_EQ(result.items, c.items) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
  // The singular form: one item gives "1 item", not "1 items".
  EXPECT_EQ(PlaylistViewItems(MakePlaylists({{"One", "", "x.mp4"}}), "One").status, "1 item");
}

}  // namespace
}  // namespace vidoria
