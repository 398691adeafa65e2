/*
 * Tests the account functions: adding with the prompt defaults, removal by exact name, reuse of a
 * blank last row, refusal of names and passwords the user file cannot hold, and the names the list
 * starts with.
 */
#include "playlists/user_accounts.h"

#include <gtest/gtest.h>

#include "library/cipher.h"
#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

using Names = std::vector<std::string>;

Names NamesOf(const Accounts& accounts) {
  Names names;
  for (const Account& account : accounts) names.push_back(account.name);
  return names;
}

// A refused account is recorded as a failure that shows its name.
void Add(Accounts& userTable, std::string_view name, std::string_view password = "pw") {
  ASSERT_EQ(AddUser(userTable, name, password), std::nullopt) << name;
}

TEST(UserAccountsTest, CancelledPromptsAddKavraWithAnEncipheredPleximor) {
  // One empty row, the form that no accounts takes; the add fills it rather than appending, as the
  // single name shows.
  Accounts userTable{1};
  Add(userTable, kNewUserDefault, kNewPasswordDefault);
  EXPECT_EQ(NamesOf(userTable), (Names{"Kavra"}));
  EXPECT_NE(userTable[0].password, "Pleximor");
  // The stored password is enciphered, yet decodes back with the same key.
  EXPECT_EQ(DecodeText(kCypherKey, userTable[0].password), "Pleximor");
  EXPECT_EQ(PasswordPromptTitle("Kavra"), "Password for Kavra:");
}

TEST(UserAccountsTest, RemovingANameRemovesEveryAccountOfIt) {
  Accounts userTable{1};
  // Matching is exact: "Ann" survives the removal of "ann", while all three "ann" rows go.
  for (const char* name : {"ann", "bob", "ann", "Ann", "ann"}) Add(userTable, name);
  RemoveUsers(userTable, {"ann"});
  EXPECT_EQ(NamesOf(userTable), (Names{"bob", "Ann"}));
  RemoveUsers(userTable, {"bob", "Ann", "nobody"});
  // The last removals leave a single empty row, and "nobody" matches none.
  EXPECT_EQ(CellsOf(userTable), (Cells{{"", ""}}));
}

TEST(UserAccountsTest, TheEmptyAccountLeftByRemovingEveryOneIsFilledNext) {
  Accounts userTable{1};
  Add(userTable, "ann");
  RemoveUsers(userTable, {"ann"});
  EXPECT_EQ(UserNames(userTable), Names{});  // what a restart would list
  Add(userTable, "bob");
  EXPECT_EQ(NamesOf(userTable), (Names{"bob"}));
}

TEST(UserAccountsTest, NamesAreStoredAsTypedAndABlankOneIsOverwrittenByTheNext) {
  Accounts userTable{1};
  Add(userTable, "  ann ");
  // The row of spaces counts as blank, so "bob" overwrites it; the empty name then gets a new row,
  // which "carl" fills, and the empty password is stored as empty.
  Add(userTable, "   ");
  Add(userTable, "bob");
  Add(userTable, "");
  Add(userTable, "carl", "");
  EXPECT_EQ(NamesOf(userTable), (Names{"  ann ", "bob", "carl"}));
  EXPECT_EQ(userTable[2].password, "");
}

TEST(UserAccountsTest, AccountsTheUserFileCannotHoldAreRefusedUnchanged) {
  struct Case {
    std::string name;
    std::string password;
  };
  for (const Case& c : {
           Case{"two\nlines", "pw"}, Case{"two\rlines", "pw"},
           Case{"ann", "\xF3\xA0\x80\x80"},      // its lead byte enciphers to NUL
           Case{"ann", "a\xFD"},                 // enciphers to LF
           Case{"ann", std::string("a\0b", 3)},  // NUL enciphers to CR
       }) {
    // A fresh table for each case, compared whole afterwards, shows that a refused account changes
    // no row.
    Accounts userTable = MakeAccounts({{"kept", "x"}});
    const Accounts before = userTable;
    const std::optional<std::string> problem = AddUser(userTable, c.name, c.password);
    ASSERT_TRUE(problem.has_value()) << c.name;
    EXPECT_NE(problem->find("cannot be stored"), std::string::npos) << *problem;
    EXPECT_EQ(userTable, before) << c.name;
  }
}

TEST(UserAccountsTest, TheListStartsEmptyWhenTheFirstNameIsEmpty) {
  EXPECT_EQ(UserNames(MakeAccounts({{"ann", "x"}, {"", "y"}, {"bob", "z"}})),
            (Names{"ann", "", "bob"}));
  EXPECT_EQ(UserNames(MakeAccounts({{"", "x"}, {"bob", "z"}})), Names{});
}

}  // namespace
}  // namespace vidoria
