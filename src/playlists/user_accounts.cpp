#include "playlists/user_accounts.h"

#include "library/cipher.h"

namespace vidoria {
namespace {

bool BlankName(std::string_view name) {
  return name.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::string PasswordPromptTitle(std::string_view name) {
  return "Password for " + std::string(name) + ":";
}

std::optional<std::string> AddUser(Accounts& accounts, std::string_view name,
                                   std::string_view password) {
  // The user file stores one cell per line; a line break would shift every later cell, so saving
  // it at close would fail and the session's accounts would be lost.
  if (name.find_first_of("\r\n") != std::string_view::npos) {
    return "This user name cannot be stored: it contains a line break. Please choose another "
           "name.";
  }
  if (auto problem = PasswordProblem(password)) return problem;

  if (accounts.empty() || !BlankName(accounts.back().name)) accounts.emplace_back();
  Account& account = accounts.back();
  account.name = name;
  account.password = EncodeText(kCypherKey, password);
  return std::nullopt;
}

void RemoveUsers(Accounts& accounts, const std::vector<std::string>& names) {
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    for (size_t i = accounts.size(); i-- > 0;) {
      if (accounts[i].name == *name) DeleteRecord(accounts, i);
    }
  }
}

std::vector<std::string> UserNames(const Accounts& accounts) {
  std::vector<std::string> names;
  if (accounts.empty() || accounts.front().name.empty()) return names;
  for (const Account& account : accounts) names.push_back(account.name);
  return names;
}

std::string SelectedUsersStatus(size_t count) {
  return std::to_string(count) + " users selected";
}

}  // namespace vidoria
