/*
 * Checks the playlist pages and the playlists page against texts built from the same markup
 * helpers. The fixture's library has three entries, and exists_ holds the paths of only two of
 * them. Each test therefore sees an existing TV item, an existing movie item and a movie whose
 * file is missing. Generate renders one row against them, and Page assembles the expected page
 * from the header, title, items, Back box and footer. Further tests cover storing texts row for
 * row, keeping them aligned through deletions, and which playlists the playlists page lists.
 */
#include "site/playlist_pages.h"

#include <string>

#include <gtest/gtest.h>

#include "library/catalog_for_tests.h"
#include "site/item_line.h"
#include "site/markup.h"
#include "site/playlists_page.h"
#include "site/site_test_helpers.h"

namespace vidoria {
namespace {

using testing::AllExist;
using testing::CrLfLines;
using testing::ExistingOnly;

class PlaylistPagesTest : public ::testing::Test {
 protected:
  // c.mp4's path is not in exists_, so it gets list lines but never a page item.
  const LibraryEntries grid_ = MakeLibrary({{"MOVIE", "/v/b.mp4", "b.mp4"},
                                            {"TV", "/v/A.mp4", "A.mp4"},
                                            {"MOVIE", "/gone/c.mp4", "c.mp4"}});
  const FileExists exists_ = ExistingOnly({"/v/b.mp4", "/v/A.mp4"});

  PlaylistPage Generate(const Playlists& playlists, size_t row) {
    // The LibraryByName temporary refers to grid_ and lasts only for this call.
    return PlaylistPageOf(playlists, row, LibraryByName(grid_), exists_);
  }
};

// `title` is taken as the page holds it, so callers pass it already HTML-escaped.
std::string Page(std::string_view title, const std::string& items) {
  return HeaderBlock() +
         TitleBox(R"(<a href="/">Home</a> - <a href="/playlists.html">Playlists</a> - )" +
                  std::string(title)) +
         items + BackBox() + FooterBlock();
}

TEST_F(PlaylistPagesTest, ListsItemsInNameOrderAndRepeatsRepeatedOnes) {
  const Playlists playlists = MakePlaylists({{"Trip", "", "b.mp4", "", "A.mp4", "b.mp4"}});
  const PlaylistPage out = Generate(playlists, 0);
  const std::string a = ItemLine("TV", "A.mp4"), b = ItemLine("MOVIE", "b.mp4");
  // A.mp4 sorts before b.mp4, and b.mp4's two slots give two item lines and two list lines.
  EXPECT_EQ(out.page, Page("Trip", a + b + b));
  EXPECT_EQ(out.listFile, CrLfLines({"/Trip*A.mp4", "/Trip*b.mp4", "/Trip*b.mp4"}));
}

// A missing file still gets its list line (lists are not checked against the disk); an item the
// library does not know gets nothing; a cell of blanks is an item that matches no file.
TEST_F(PlaylistPagesTest, MissingAndUnknownItems) {
  const Playlists playlists = MakePlaylists({{"Mix", "", "c.mp4", "unknown.mp4", "  ", "A.mp4"}});
  const PlaylistPage out = Generate(playlists, 0);
  // Only A.mp4 reaches the page, because c.mp4's path is not among the existing ones.
  EXPECT_EQ(out.page, Page("Mix", ItemLine("TV", "A.mp4")));
  EXPECT_EQ(out.listFile, CrLfLines({"/Mix*A.mp4", "/Mix*c.mp4"}));
}

TEST_F(PlaylistPagesTest, EmptyPlaylistHasABarePageAndAnEmptyListFile) {
  const Playlists playlists = MakePlaylists({{"Empty"}, {"", "old page"}});
  // An empty playlist still gets the full frame: header, title, Back box and footer.
  EXPECT_EQ(Generate(playlists, 0).page, Page("Empty", ""));
  EXPECT_EQ(Generate(playlists, 0).listFile, "");
  EXPECT_EQ(Generate(playlists, 1).page, Page("", ""));  // a row without a name
  EXPECT_EQ(Generate(playlists, 5).page, Page("", ""));  // outside the table
}

TEST_F(PlaylistPagesTest, NamesAreEscapedInTheTitleAndKeptInListLines) {
  const Playlists playlists =
      MakePlaylists({{"Tom & <Jerry>", "", "A.mp4"}, {"Best*Of", "", "A.mp4"}});
  // The title is HTML-escaped, while the list line below keeps the raw name.
  EXPECT_EQ(Generate(playlists, 0).page, Page("Tom &amp; &lt;Jerry&gt;", ItemLine("TV", "A.mp4")));
  EXPECT_EQ(Generate(playlists, 0).listFile, CrLfLines({"/Tom & <Jerry>*A.mp4"}));
  // The server looks up what follows the first '*' only.
  EXPECT_EQ(Generate(playlists, 1).listFile, CrLfLines({"/Best%2AOf*A.mp4"}));
}

TEST_F(PlaylistPagesTest, GenerateStoresPageAndListFileInTheRowsOwnTexts) {
  // Two playlists share a name, one is named like the library's list: each keeps its own.
  const Playlists playlists =
      MakePlaylists({{"Trip", "", "A.mp4"}, {"Trip", "", "b.mp4"}, {"library", "", "b.mp4"}});
  PlaylistPages texts;
  PageBuffers pages;
  pages.Set(page::kLibraryList, "library list");
  for (size_t row = 0; row < 3; ++row) {
    // This is the LibraryEntries overload, which orders the library again on each call.
    GeneratePlayList(row, playlists, texts, grid_, exists_, pages);
  }
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].listFile, CrLfLines({"/Trip*A.mp4"}));
  EXPECT_EQ(texts[1].listFile, CrLfLines({"/Trip*b.mp4"}));
  EXPECT_EQ(texts[2].listFile, CrLfLines({"/library*b.mp4"}));
  // The library list buffer is untouched: a playlist named library writes only its own texts.
  EXPECT_EQ(*pages.Get(page::kLibraryList), "library list");
  EXPECT_EQ(texts[1].page, Page("Trip", ItemLine("MOVIE", "b.mp4")));
  // The expected list of lists opens with library, movies and tvshows, followed by the playlists
  // in row order, duplicate names included.
  EXPECT_EQ(*pages.Get(page::kListList),
            CrLfLines({"/list.txt&library", "/list.txt&movies", "/list.txt&tvshows",
                       "/list.txt&Trip", "/list.txt&Trip", "/list.txt&library"}));
}

TEST_F(PlaylistPagesTest, TextsFollowTheirPlaylistsWhenRowsAreDeleted) {
  Playlists playlists = MakePlaylists(
      {{"One", "", "A.mp4"}, {"Two", "", "b.mp4"}, {"Three", "", "c.mp4"}, {"Four", "", "d.mp4"}});
  PlaylistPages texts;
  PageBuffers pages;
  GenerateEveryPlayList(playlists, texts, grid_, exists_, pages);
  // Rows 1 and 0 deleted, bottom up: row 0 is emptied, row 1 removed.
  playlists.Delete(1);
  // Row 0 is blanked in place, matching what DeletePlaylistTexts does to texts[0].
  playlists.Row(0) = Playlist{{}, std::vector<std::string>(playlists.SlotCount())};
  // Entry 1 is erased first, so entry 0 is still the entry to empty.
  DeletePlaylistTexts(texts, {1, 0});
  // Row 3 is past the three playlists left, so only the size of texts (three) and the list of
  // lists are set.
  GeneratePlayList(3, playlists, texts, grid_, exists_, pages);  // outside: shapes only
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].listFile, "");
  EXPECT_EQ(texts[0].page, "");
  EXPECT_EQ(texts[1].listFile, CrLfLines({"/Three*c.mp4"}));
  EXPECT_EQ(texts[2].listFile, "");  // d.mp4 is no library file
  // The page is still generated with the name in its title, although no item matched.
  EXPECT_NE(texts[2].page.find("Four"), std::string::npos);
}

TEST_F(PlaylistPagesTest, RowsNeverGeneratedHaveEmptyTextsAndAreNotDeletedTwice) {
  Playlists playlists = MakePlaylists({{"One", "", "A.mp4"}, {"Solo"}});
  PlaylistPages texts;
  PageBuffers pages;
  // Generating only row 1 still sizes texts for both playlists and leaves row 0 empty.
  GeneratePlayList(1, playlists, texts, grid_, exists_, pages);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].page, "");
  EXPECT_EQ(texts[1].page, Page("Solo", ""));
  DeletePlaylistTexts(texts, {5});  // never generated: nothing to delete
  EXPECT_EQ(texts.size(), 2u);
}

// The expected title box of the playlists page, whose Home link points to /.
constexpr std::string_view kPlaylistsTitle =
    R"(<div class="boxtop"><div class="boxhead"><h2><a href="/">Home</a> - Playlists</h2></div></div>)";

TEST(PlaylistsPageTest, ListsNamedPlaylistsThatHaveItems) {
  // Favorites and My Trip are listed. Blanks has only space, tab and empty slots, the third row
  // has no name, and Empty has no slots.
  const Playlists playlists = MakePlaylists({{"Favorites", "page", "a.mp4"},
                                             {"Blanks", "", " ", "\t", ""},
                                             {"", "", "a.mp4"},
                                             {"Empty"},
                                             {"My Trip", "", "", "", "x"}});
  EXPECT_EQ(
      PlaylistsPage(playlists),
      HeaderBlock() +
          CrLfLines({
              kPlaylistsTitle,
              R"(<div class="obj"><table width="100%"><tr><td width="34px" align="center" valign="middle"<a href="/list&Favorites" ><img src="/kavra/playlist.png"></a></td><td><a href="/list&Favorites">Favorites</a></td></tr></table></div>)",
              R"(<div class="obj"><table width="100%"><tr><td width="34px" align="center" valign="middle"<a href="/list&My%20Trip" ><img src="/kavra/playlist.png"></a></td><td><a href="/list&My%20Trip">My Trip</a></td></tr></table></div>)",
          }) +
          BackBox() + FooterBlock());
}

TEST(PlaylistsPageTest, EscapesNamesAndKeepsTheirLinksIntact) {
  const Playlists playlists = MakePlaylists({{R"(Tom & "Jerry")", "", "a"}, {"not seen", "", "a"}});
  const std::string page = PlaylistsPage(playlists);
  // The link path is percent-encoded and the shown name HTML-escaped, so the quotes in the name
  // cannot close the attribute.
  EXPECT_NE(
      page.find(
          R"(<a href="/list&Tom%20%26%20%22Jerry%22" ><img src="/kavra/playlist.png"></a></td><td><a href="/list&Tom%20%26%20%22Jerry%22">Tom &amp; &quot;Jerry&quot;</a>)"),
      std::string::npos);
  EXPECT_NE(page.find(R"(<a href="/list&%6Eot%20seen">not seen</a>)"), std::string::npos);
}

TEST(PlaylistsPageTest, GenerateStoresThePage) {
  PageBuffers pages;
  const Playlists playlists = MakePlaylists({{"Favorites", "", "a.mp4"}});
  GeneratePlayLists(playlists, pages);
  // The stored page is exactly what PlaylistsPage returns for the same playlists.
  EXPECT_EQ(*pages.Get(page::kPlaylists), PlaylistsPage(playlists));
}

}  // namespace
}  // namespace vidoria
