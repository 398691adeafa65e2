/*
 * Tests the page providers against a server running on a loopback port. They cover which paths
 * reach which pages, not-found answers for unknown list names, and the login gate with per-client
 * session cookies that expire after idling. They also cover form-decoded login fields, a
 * per-address lockout after failed logins, and refusal of an oversized login body. The fixture
 * fills the page buffers with short marker texts, so each answer body shows which provider wrote
 * it. Clock offsets move the session and provider clocks forward without waiting.
 */
#include <algorithm>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "web/web_fixture.h"

namespace vidoria {
namespace {

using testing::HttpAnswer;

class PageProvidersTest : public testing::WebFixture {
 protected:
  PageProvidersTest() {
    pages_.Set(page::kIndex, "HOME");
    pages_.Set(page::kLibraryMenu, "MENU");
    pages_.Set(page::kPlaylists, "LISTS");
    pages_.Set(page::kMovies, "MOVIES");
    pages_.Set(page::kLibrary, "ALL");
    // These two are list-file texts, which the list.txt and KAVRA_LIST.TXT requests return as they
    // are.
    pages_.Set(page::kMoviesList, "/movies*a.mp4\r\n");
    pages_.Set(page::kListList, "/list.txt&library\r\n");
    pages_.Set(page::kLogin, "LOGIN Please login");
    view_.playlists = MakePlaylists({{"Favorites"}, {"My Playlist"}, {"xy"}});
    // Each pair is page text then list text, in playlist order. The "xy" playlist is expected to
    // answer /list&x/y.
    view_.playlistTexts = {
        {"FAV PAGE", "FAV LIST"}, {"MINE", "MINE LIST"}, {"XY PAGE", "FAV LIST 2"}};
    library_.Publish(view_);
    // A real file on disk, so /library.htm comes from the folder while /library.html stays the
    // menu page.
    WriteFile(programFolder_ + "library.htm", "A FILE");
  }
};

TEST_F(PageProvidersTest, PathsReachTheirProviders) {
  Start();
  struct Case {
    const char* request;
    const char* body;
  };
  // Neither a query nor letter case changes the library.html answer, POST / still gives the home
  // page, and %20 in a list name is decoded to match "My Playlist".
  const Case cases[] = {
      {"GET / HTTP/1.1", "HOME"},
      {"POST / HTTP/1.1", "HOME"},
      {"GET /Library.html HTTP/1.1", "MENU"},
      {"GET /library.html?x=1 HTTP/1.1", "MENU"},
      {"GET /LIBRARY.HTML HTTP/1.1", "MENU"},
      {"GET /library.htm HTTP/1.1", "A FILE"},
      {"GET /playlists.html HTTP/1.1", "LISTS"},
      {"GET /list&movies HTTP/1.1", "MOVIES"},
      {"GET /list&library HTTP/1.1", "ALL"},
      {"GET /list&My%20Playlist HTTP/1.1", "MINE"},
      {"GET /list&Favorites HTTP/1.1", "FAV PAGE"},
      {"GET /list&x/y HTTP/1.1", "XY PAGE"},
      {"GET /list.txt&movies HTTP/1.1", "/movies*a.mp4\r\n"},
      {"GET /list.txt&Favorites HTTP/1.1", "FAV LIST"},
      {"GET /KAVRA_LIST.TXT HTTP/1.1", "/list.txt&library\r\n"},
      {"GET /anything_KAVRA_LIST.TXT& HTTP/1.1", "/list.txt&library\r\n"},
      {"GET /login.html HTTP/1.1", "LOGIN Please login"},
      {"GET /LOGIN.HTML HTTP/1.1", "LOGIN Please login"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const HttpAnswer answer = Request(std::string(c.request) + "\r\n\r\n");
    EXPECT_EQ(answer.StatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.body, c.body);
  }
}

TEST_F(PageProvidersTest, UnknownListNameAnswersNotFoundAtOnce) {
  Start();
  // Unlike /LOGIN.HTML, the list prefix must be in lower case for a name to be found.
  for (const char* path : {"/list&Nobody", "/LIST&movies", "/list.txt&Nobody"}) {
    SCOPED_TRACE(path);
    const HttpAnswer answer = Get(path);
    EXPECT_EQ(answer.StatusLine(), "HTTP/1.1 404 File not found");
    EXPECT_EQ(answer.body, "Status 404: File not found");
  }
  // Only the first failure's line is waited for. "0 REF" starts the client part, and "test" is the
  // Host that Get sends.
  EXPECT_NE(WaitForLogLine("FAIL 127.0.0.1 > test \"GET /list&Nobody\" 0 REF"), "");
}

TEST_F(PageProvidersTest, GatedPagesOpenOnlyToTheClientThatLoggedIn) {
  access_.loginRequired = true;
  access_.SetCredentials("kim", "s3cret");
  Start();
  const HttpAnswer redirected = Get("/");
  // 18 is the length of "LOGIN Please login", the body written after the redirect.
  EXPECT_EQ(redirected.head, "HTTP/1.1 302 Redirect\r\nLocation: login.html\r\nCONTENT-LENGTH: 18");
  EXPECT_EQ(redirected.body, "LOGIN Please login");
  EXPECT_EQ(Get("/list&movies").StatusLine(), "HTTP/1.1 302 Redirect");
  EXPECT_EQ(Get("/list.txt&Favorites").body, "FAV LIST") << "list files are never gated";

  // The body "user=kim&pass=wrong!" is 20 bytes. A failed login regenerates the shared login page,
  // so a later GET shows the failure message too.
  const HttpAnswer wrong =
      Request("POST /login.html HTTP/1.1\r\nContent-Length: 20\r\n\r\nuser=kim&pass=wrong!");
  EXPECT_EQ(wrong.StatusLine(), "HTTP/1.1 200 OK");
  EXPECT_EQ(wrong.body, "LOGIN Login failed, wrong username/password.");
  EXPECT_EQ(Get("/login.html").body, "LOGIN Login failed, wrong username/password.");
  EXPECT_FALSE(access_.loggedIn);

  // The body arrives in two packets and is answered once.
  testing::TestClient client(port_);
  // 11 bytes here and 9 in the next packet make up the declared 20. The pause lets the two sends
  // arrive as separate reads.
  client.Send("POST /login.html HTTP/1.1\r\nContent-Length: 20\r\n\r\nuser=kim&pa");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  client.Send("ss=s3cret");
  const HttpAnswer right = testing::ReadAnswer(client);
  EXPECT_EQ(right.StatusLine(), "HTTP/1.1 200 OK");
  // A good login answers 200 with a Location header and the home page, not a 302.
  EXPECT_EQ(right.Header("Location"), "index.html");
  EXPECT_EQ(right.body, "HOME");
  EXPECT_TRUE(access_.loggedIn);
  const std::string setCookie = right.Header("SET-COOKIE");
  ASSERT_TRUE(
      std::regex_match(setCookie, std::regex("session=[0-9a-f]{32}; HttpOnly; SameSite=Lax")))
      << setCookie;
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));  // what browsers send back

  // Each Get opens a new client connection, so only the Cookie header ties a request to the
  // session.
  EXPECT_EQ(Get("/").StatusLine(), "HTTP/1.1 302 Redirect") << "another client without the cookie";
  EXPECT_EQ(Get("/", "Cookie: " + cookie + "\r\n").body, "HOME");
  // The session cookie is found among others in one header, and also in a second Cookie header.
  EXPECT_EQ(Get("/", "Cookie: a=1; " + cookie + "; b=2\r\n").body, "HOME");
  EXPECT_EQ(Get("/", "Cookie: a=1\r\nCookie: " + cookie + "\r\n").body, "HOME");
  // A well-formed id that no login opened still redirects.
  EXPECT_EQ(Get("/", "Cookie: session=0123456789abcdef0123456789abcdef\r\n").StatusLine(),
            "HTTP/1.1 302 Redirect");
  clockOffsetSeconds_ = 200;
  EXPECT_EQ(Get("/", "Cookie: " + cookie + "\r\n").body, "HOME") << "use keeps it alive";
  // The last use was at 200 s, so 441 s is 241 s idle, one past the 240 s limit.
  clockOffsetSeconds_ = 200 + 241;
  EXPECT_EQ(Get("/", "Cookie: " + cookie + "\r\n").StatusLine(), "HTTP/1.1 302 Redirect")
      << "idle past 240 s";
}

// Browsers send form fields encoded: '+' for a space, %XX for '&', '%', '+' and UTF-8 bytes.
TEST_F(PageProvidersTest, LoginFieldsAreReadAsTheBrowserEncodedThem) {
  access_.loginRequired = true;
  // The name and password hold a quote, '&', spaces, '%', '+' and a two-byte UTF-8 letter.
  access_.SetCredentials("kim o'neil", "p&ss w%rd+\xC3\xA9");
  Start();
  const std::string body = "user=kim+o%27neil&pass=p%26ss+w%25rd%2B%C3%A9";
  const HttpAnswer right =
      Request("POST /login.html HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body);
  EXPECT_EQ(right.Header("Location"), "index.html");
  EXPECT_TRUE(access_.loggedIn);
}

TEST_F(PageProvidersTest, TooManyWrongLoginsLockOutOnlyThatAddressForAMinute) {
  access_.loginRequired = true;
  access_.SetCredentials("kim", "s3cret");
  Start();
  // The server closes first, so that no client port lingers in TIME_WAIT on an address other
  // tests' free-port probes on 127.0.0.1 cannot see.
  auto post = [this](const std::string& from, const std::string& body) {
    // The client connects from the given loopback address, which is what the lockout is keyed on.
    testing::TestClient client(port_, from);
    client.Send("POST /login.html HTTP/1.1\r\nHost: test\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
    const HttpAnswer answer = testing::ReadAnswer(client);
    client.WaitClosed();
    return answer;
  };
  const std::string failed = "LOGIN Login failed, wrong username/password.";
  // Four wrong passwords get the normal failure page. The fifth triggers the lockout.
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(post("127.0.0.2", "user=kim&pass=guess" + std::to_string(i)).body, failed);
  }
  const HttpAnswer fifth = post("127.0.0.2", "user=kim&pass=guess5");
  EXPECT_EQ(fifth.StatusLine(), "HTTP/1.1 200 OK");
  EXPECT_NE(fifth.body.find("Too many failed logins. Try again in a minute."), std::string::npos)
      << fifth.body;
  EXPECT_EQ(WaitForLogLine("DENY 127.0.0.2"),
            "DENY 127.0.0.2 > test \"POST /login.html\" 0 REF \"\" AGENT \"\" > Too many failed "
            "logins: locked out for 60 seconds.");

  const HttpAnswer locked = post("127.0.0.2", "user=kim&pass=s3cret");
  EXPECT_EQ(locked.body, fifth.body) << "the right password is not even checked";
  EXPECT_EQ(locked.Header("SET-COOKIE"), "");
  EXPECT_FALSE(access_.loggedIn);
  // The login page buffer is shared, so it keeps the ordinary failure text while this one address
  // is locked.
  EXPECT_EQ(Get("/login.html").body, failed) << "the shared page does not carry the lockout";

  const HttpAnswer other = post("127.0.0.1", "user=kim&pass=s3cret");
  EXPECT_EQ(other.body, "HOME") << "another address logs in";

  // At 59 s the address is still locked out. At exactly 60 s the right password is accepted.
  clockOffsetSeconds_ = 59;
  EXPECT_EQ(post("127.0.0.2", "user=kim&pass=s3cret").body, fifth.body);
  clockOffsetSeconds_ = 60;
  const HttpAnswer after = post("127.0.0.2", "user=kim&pass=s3cret");
  EXPECT_EQ(after.body, "HOME");
  EXPECT_NE(after.Header("SET-COOKIE"), "");
  const auto lines = LogLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("DENY "); }),
            1)
      << "one line for the lockout, none for the posts it refused";
}

TEST_F(PageProvidersTest, HugeLoginPostIsRefused) {
  Start();
  testing::TestClient client(port_);
  // The declared 200000 bytes exceed the 128K limit, so the server refuses on the header alone,
  // after only "user=" of the body has been sent.
  client.Send("POST /login.html HTTP/1.1\r\nContent-Length: 200000\r\n\r\nuser=");
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_TRUE(client.Received().starts_with("HTTP/1.1 400 Bad Request")) << client.Received();
}

}  // namespace
}  // namespace vidoria
