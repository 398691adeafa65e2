/*
 * Answers the SOAP actions of the three services the device offers: ContentDirectory,
 * ConnectionManager and the media receiver registrar. ContentDirectory keeps one MediaTree built
 * from the library snapshot, and rebuilds it only when the site generation count moves. Each
 * rebuild hands the tree's fingerprint to the update counter, so SystemUpdateID rises only when
 * the listing itself differs. Browse, Search, GetSystemUpdateID, X_SetBookmark and the evented
 * variables all read the tree and the id through Current, under one lock. ConnectionManager and
 * the registrar keep no state and return fixed answers.
 */
#include "upnp/device_actions.h"

#include <array>
#include <optional>

#include "upnp/browse.h"
#include "upnp/descriptions.h"
#include "upnp/didl.h"
#include "web/host_roots.h"

namespace vidoria {

namespace {

// UPnP's error code for an action the service does not have.
constexpr unsigned kInvalidAction = 401;

// A failed answer that carries only the error code and its text; no output variables.
ActionAnswer Fault(unsigned code, std::string text) {
  ActionAnswer answer;
  answer.error = code;
  answer.errorText = std::move(text);
  return answer;
}

// A successful answer with the output variables `out`; with the default it returns none, as
// RegisterDevice-style actions expect.
ActionAnswer Success(Variables out = {}) {
  ActionAnswer answer;
  answer.out = std::move(out);
  return answer;
}

ActionAnswer InvalidAction() {
  return Fault(kInvalidAction, "Invalid Action");
}

ActionAnswer InvalidArgs() {
  return Fault(kInvalidArgs, "Invalid Args");
}

// The call's four text arguments `names`, or nullopt when one is missing. Numbers stay text:
// the listing reads them strictly.
std::optional<std::array<std::string, 4>> TextArguments(const SoapCall& call,
                                                        const std::array<const char*, 4>& names) {
  // Stops at the first absent name, so a call missing any one of the four yields nullopt, not a
  // partly filled array.
  std::array<std::string, 4> texts;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string* value = call.Argument(names[i]);
    if (!value) return std::nullopt;
    texts[i] = *value;
  }
  return texts;
}

// The answer of Browse and Search.
ActionAnswer Listing(const BrowseAnswer& answer, uint32_t updateId) {
  // A fault from the browse or search code is passed on with its own code and text; only a success
  // gets the four outputs, with the counts and the id as decimal text.
  if (answer.error != 0) return Fault(answer.error, answer.errorText);
  return Success({{"Result", answer.result},
                  {"NumberReturned", std::to_string(answer.numberReturned)},
                  {"TotalMatches", std::to_string(answer.totalMatches)},
                  {"UpdateID", std::to_string(updateId)}});
}

}  // namespace

ContentDirectory::ContentDirectory(ContentSources sources) : sources_(std::move(sources)) {}

// The tree and the update id together, taken under one lock so they belong to the same build.
// `changed`, when given, becomes true only when this call rebuilt the tree and the new fingerprint
// moved the counter.
ContentDirectory::Shown ContentDirectory::Current(bool* changed) {
  std::lock_guard hold(treeLock_);
  // The count first, then the snapshot: the engine publishes before it counts, so the snapshot
  // is at least as new as the count the tree is kept for.
  const uint32_t generation = sources_.siteGeneration ? sources_.siteGeneration->load() : 0;
  if (changed) *changed = false;
  // Without a siteGeneration source the generation is always 0, so the tree is built on the first
  // call and never again.
  if (!tree_ || generation != treeGeneration_) {
    const std::shared_ptr<const LibraryView> view = sources_.library();
    // Item sizes come from the file system at build time; a negative FileSizeOf result becomes
    // nullopt, so an unreadable file is listed without a size.
    tree_ = std::make_shared<const MediaTree>(
        view->library, view->playlists, [](const std::string& path) -> std::optional<int64_t> {
          const int64_t size = FileSizeOf(path);
          if (size < 0) return std::nullopt;
          return size;
        });
    treeGeneration_ = generation;
    // Republishing the same tables with the generation at 2 rebuilds the tree, but the fingerprint
    // is unchanged and the id stays put; an empty library gives a new fingerprint and the id goes
    // up by one.
    const bool moved = updateCounter_.Observe(tree_->Fingerprint());
    if (changed) *changed = moved;
  }
  // The tree is shared, so a caller keeps a whole tree to read even if a later call replaces
  // tree_.
  return Shown{tree_, updateCounter_.Value()};
}

// Rebuilds if the generation moved; the result tells whether subscribers need a new
// SystemUpdateID.
bool ContentDirectory::Refresh() {
  bool changed = false;
  Current(&changed);
  return changed;
}

std::shared_ptr<const MediaTree> ContentDirectory::Tree() {
  return Current().tree;
}

// The only evented ContentDirectory variable, read from the same counter that GetSystemUpdateID
// reports.
Variables ContentDirectory::Evented() {
  return {{"SystemUpdateID", std::to_string(Current().updateId)}};
}

ActionAnswer ContentDirectory::Act(const SoapCall& call, const std::string& localAddress) {
  const std::string& action = call.action;
  const std::string mediaBase = "http://" + localAddress + ":" + std::to_string(sources_.mediaPort);
  // A missing listingAllowed callback means listing is always allowed.
  const bool allowed = !sources_.listingAllowed || sources_.listingAllowed();
  // Browse and Search take four text arguments alike and answer alike; only their names differ.
  if (action == "Browse" || action == "Search") {
    const bool browse = action == "Browse";
    const auto texts = TextArguments(
        call, browse
                  ? std::array{"ObjectID", "BrowseFlag", "StartingIndex", "RequestedCount"}
                  : std::array{"ContainerID", "SearchCriteria", "StartingIndex", "RequestedCount"});
    // Arguments are checked before the permission, so a malformed call is refused with InvalidArgs
    // even while listing is protected.
    if (!texts) return InvalidArgs();
    const Shown shown = Current();
    // While protected, the answer is still a success, with an empty listing and the real update
    // id.
    if (!allowed) return Listing(NothingToBrowse(), shown.updateId);
    // Positional: for Browse these are ObjectID and BrowseFlag, for Search ContainerID and
    // SearchCriteria, then the two counts as text.
    const auto& [first, second, start, count] = *texts;
    return Listing(browse ? Browse(*shown.tree, BrowseArguments{first, second, start, count},
                                   mediaBase, sources_.facts, sources_.bookmarks)
                          : Search(*shown.tree, SearchArguments{first, second, start, count},
                                   mediaBase, sources_.facts, sources_.bookmarks),
                   shown.updateId);
  }
  if (action == "GetSystemUpdateID") return Success({{"Id", std::to_string(Current().updateId)}});
  // Searching by title and class; no sorting: the order is the phone site's.
  if (action == "GetSearchCapabilities") {
    return Success({{"SearchCaps", std::string(kSearchCapabilities)}});
  }
  if (action == "GetSortCapabilities") return Success({{"SortCaps", ""}});
  if (action == "X_GetFeatureList") return Success({{"FeatureList", std::string(FeatureList())}});
  // Looks the object up in the current tree, rebuilding it first if the generation has moved.
  if (action == "X_SetBookmark") return SetBookmark(call, *Current().tree);
  // Every other name, including actions the description does not list, gets error 401.
  return InvalidAction();
}

// Stores where a TV stopped in a video. A missing ObjectID, or a PosSecond that is not an unsigned
// 32-bit number such as "soon", is InvalidArgs.
ActionAnswer ContentDirectory::SetBookmark(const SoapCall& call, const MediaTree& tree) {
  const std::string* id = call.Argument("ObjectID");
  const std::string* position = call.Argument("PosSecond");
  const std::optional<uint32_t> seconds = position ? ParseUi4(*position) : std::nullopt;
  if (!id || !seconds) return InvalidArgs();
  const auto item = tree.Item(*id);
  // Only items backed by a file path can hold a bookmark; anything else counts as no such object.
  if (!item || item->container->items[item->index].path.empty()) {
    return Fault(kNoSuchObject, "No such object");
  }
  // A storage failure is only reported, and the TV still gets a success, because it cannot do
  // anything about it.
  if (auto problem = sources_.bookmarks->Set(item->container->items[item->index].path, *seconds)) {
    if (sources_.report) sources_.report("A TV's bookmark was not stored: " + *problem);
  }
  return Success();
}

// Describes one permanent output connection, numbered 0, that offers MP4 video over HTTP.
ActionAnswer ConnectionManagerAct(const SoapCall& call) {
  const std::string& action = call.action;
  if (action == "GetProtocolInfo") {
    return Success({{"Source", std::string(kVideoProtocolInfo)}, {"Sink", ""}});
  }
  if (action == "GetCurrentConnectionIDs") return Success({{"ConnectionIDs", "0"}});
  if (action == "GetCurrentConnectionInfo") {
    const std::string* id = call.Argument("ConnectionID");
    // Any connection ID other than the text "0", or none at all, gets error 706.
    if (!id || *id != "0") return Fault(706, "Invalid connection reference");
    return Success({{"RcsID", "-1"},
                    {"AVTransportID", "-1"},
                    {"ProtocolInfo", ""},
                    {"PeerConnectionManager", ""},
                    {"PeerConnectionID", "-1"},
                    {"Direction", "Output"},
                    {"Status", "OK"}});
  }
  return InvalidAction();
}

Variables ConnectionManagerEvented() {
  return {{"SourceProtocolInfo", std::string(kVideoProtocolInfo)},
          {"SinkProtocolInfo", ""},
          {"CurrentConnectionIDs", "0"}};
}

// Answers every action with success and stores nothing.
ActionAnswer RegistrarAct(const SoapCall& call) {
  // Every device is authorised and valid: the login, not the registrar, protects the listing.
  if (call.action == "IsAuthorized" || call.action == "IsValidated") {
    return Success({{"Result", "1"}});
  }
  if (call.action == "RegisterDevice") return Success({{"RegistrationRespMsg", ""}});
  return InvalidAction();
}

Variables RegistrarEvented() {
  // No authorisation ever changes.
  return {{"AuthorizationGrantedUpdateID", "0"},
          {"AuthorizationDeniedUpdateID", "0"},
          {"ValidationSucceededUpdateID", "0"},
          {"ValidationRevokedUpdateID", "0"}};
}

}  // namespace vidoria
