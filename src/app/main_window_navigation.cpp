// The navigation tree's actions and the playlist operations behind the window's buttons and
// drops.
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/main_window.h"
#include "playlists/playlist_rename.h"

namespace vidoria {

// Tree signals reach five handlers: a double click renames, and a drop takes one of two routes.
// List entries dragged onto a node go to DropEntries. Paths dropped from outside the window go
// straight to QueuePaths, which queues them in the engine.
void MainWindow::ConnectNavigation() {
  connect(tree_, &NavTree::SelectionChanged, this, &MainWindow::SelectionChanged);
  connect(tree_, &NavTree::Clicked, this, &MainWindow::ClickAction);
  connect(tree_, &NavTree::DoubleClicked, this, &MainWindow::Rename);
  connect(tree_, &NavTree::EntriesDropped, this, &MainWindow::DropEntries);
  connect(tree_, &NavTree::PathsDropped, this, &MainWindow::QueuePaths);
}

void MainWindow::ConnectPlaylists() {
  // All three Create buttons run the same handler, which builds the playlist from the selection in
  // both lists.
  for (QToolButton* button :
       {library_->createPlaylist, playlist_->createPlaylist, status_->createPlaylist}) {
    connect(button, &QToolButton::clicked, this, &MainWindow::CreatePlaylist);
  }
  connect(status_->removePlaylist, &QToolButton::clicked, this,
          &MainWindow::DeleteSelectedPlaylist);
  connect(playlist_->remove, &QToolButton::clicked, this, &MainWindow::RemoveFromPlaylist);
}

// Runs the click handler after expanding the sections, so moving the selection behaves the same as
// clicking the title.
void MainWindow::SelectionChanged() {
  tree_->ExpandSections();
  ClickAction();
}

// Resets the titles, the status and both playlist buttons, then shows again only what the chosen
// title needs. The checks run in order: library filter, panel, the PLAYLISTS node, then a playlist
// name. For example, "Movies" sets the filter to "MOVIE" and rebuilds the library list. Any other
// title leaves the filter empty, and the empty filter is still passed to the engine.
void MainWindow::ClickAction() {
  const QString title = tree_->SelectedTitle();
  engine_->Status().Clear();
  library_->title->setText(title);
  playlist_->title->setText(title);
  status_->createPlaylist->hide();
  status_->removePlaylist->hide();

  std::string filter;
  if (title == QStringLiteral("LIBRARY")) filter = "_";
  if (title == QStringLiteral("Movies")) filter = "MOVIE";
  if (title == QStringLiteral("TV Shows")) filter = "TV";
  engine_->SetLibraryFilter(filter);

  // Panels a title opens; tested before the playlists, so a playlist named like one opens it.
  const std::pair<QString, QWidget*> panels[] = {{QStringLiteral("Folder scan"), folders_},
                                                 {QStringLiteral("ADVANCED"), folders_},
                                                 {QStringLiteral("Streaming"), streaming_},
                                                 {QStringLiteral("Log"), log_},
                                                 {QStringLiteral("Users"), accounts_}};
  const auto panel = std::find_if(std::begin(panels), std::end(panels),
                                  [&](const auto& entry) { return entry.first == title; });

  // Every click on a library title also stores the library through UpdateLibraryList.
  if (!filter.empty()) {
    views_->setCurrentWidget(library_);
    status_->createPlaylist->show();
    UpdateLibraryList(/*store=*/true);
  } else if (panel != std::end(panels)) {
    views_->setCurrentWidget(panel->second);
    engine_->Status().Clear();
  } else if (title == QStringLiteral("PLAYLISTS")) {
    status_->createPlaylist->show();
    views_->setCurrentWidget(playlist_);
    UpdatePlaylistList("");
  } else {
    const std::string name = title.toStdString();
    // Every playlist of the name lists the same items: the listing takes all of them.
    if (engine_->HasPlaylist(name)) {
      views_->setCurrentWidget(playlist_);
      status_->createPlaylist->show();
      status_->removePlaylist->show();
      UpdatePlaylistList(name);
    }
  }
  RefreshStatus();
}

// Only playlist items that RenamablePlaylist accepts can be renamed. Cancelling the dialog sends
// the old name as the new one. The tree item and the title change only on kRenamed. kNotRenamable
// and kReserved pass silently, and for kLineBreak the engine also writes a note to its activity
// log.
void MainWindow::Rename(QTreeWidgetItem* item) {
  if (!tree_->IsPlaylist(item)) return;
  const QString oldName = item->text(0);
  if (!RenamablePlaylist(oldName.toStdString())) return;
  QString newName = oldName;
  if (!dialogs_.AskText(QStringLiteral("Rename playlist"), QString(), newName)) newName = oldName;
  switch (engine_->RenamePlaylist(oldName.toStdString(), newName.toStdString())) {
    case RenameOutcome::kRenamed:
      item->setText(0, newName);
      playlist_->title->setText(newName);
      break;
    case RenameOutcome::kEmpty:
      dialogs_.ShowError(QStringLiteral("A playlist needs a name."));
      break;
    case RenameOutcome::kTaken:
      dialogs_.ShowError(QStringLiteral("Another playlist is already named \"%1\".").arg(newName));
      break;
    case RenameOutcome::kLineBreak:
      dialogs_.ShowError(QStringLiteral("A playlist name cannot contain a line break."));
      break;
    case RenameOutcome::kNotRenamable:
    case RenameOutcome::kReserved:
      break;
  }
  RefreshStatus();
}

// Library entries come first, then playlist entries. Each list rebuild clears the other list, so
// usually only one of them contributes.
std::vector<std::string> MainWindow::SelectedEntries() const {
  std::vector<std::string> selected = library_->list->Selected();
  for (std::string& item : playlist_->list->Selected()) selected.push_back(std::move(item));
  return selected;
}

// A drop can create a playlist, and only then does the tree get a new item; the refresh after it
// runs in every case.
void MainWindow::DropEntries(DropNode node, const QString& nodeText) {
  if (auto created = engine_->DropOnTree(node, nodeText.toStdString(), SelectedEntries())) {
    tree_->AddPlaylist(QString::fromStdString(*created));
  }
  ShowEngineUpdate();
  RefreshStatus();
}

// The engine chooses the name, and the tree item is added for whatever name comes back.
void MainWindow::CreatePlaylist() {
  const std::string name = engine_->CreatePlaylist(SelectedEntries());
  tree_->AddPlaylist(QString::fromStdString(name));
  RefreshStatus();
}

// The question is asked only when the current item is a playlist, and declining leaves everything
// as it was.
void MainWindow::DeleteSelectedPlaylist() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (tree_->IsPlaylist(item) &&
      !dialogs_.AskYesNo(
          QStringLiteral("Remove the playlist \"%1\"? Its videos stay in the library.")
              .arg(item->text(0)))) {
    return;
  }
  if (tree_->IsPlaylist(item) && engine_->DeletePlaylist(item->text(0).toStdString())) {
    // The Playlists node is made current before the item is deleted, so the tree's current item
    // never points at the deleted one.
    tree_->SelectQuietly(tree_->Playlists());
    delete item;
  }
  // Whatever happened, the view is rebuilt for the Playlists node by calling the click handler
  // directly.
  tree_->SelectQuietly(tree_->Playlists());
  tree_->setFocus();
  ClickAction();
}

// The scope stays empty on the PLAYLISTS node, and the engine then removes the items from every
// playlist. Any node that is neither a playlist nor PLAYLISTS does nothing.
void MainWindow::RemoveFromPlaylist() {
  QTreeWidgetItem* item = tree_->currentItem();
  std::string scope;
  if (tree_->IsPlaylist(item)) {
    scope = item->text(0).toStdString();
  } else if (item != tree_->Playlists()) {
    return;
  }
  const std::vector<std::string> items = playlist_->list->CheckedOrSelected();
  // A playlist item with empty text would otherwise be taken for the PLAYLISTS node and clear the
  // items from every playlist.
  if (scope.empty() && tree_->IsPlaylist(item)) return;  // a nameless playlist holds nothing
  engine_->RemoveFromPlaylist(scope, items);
  ShowEngineUpdate();
  RefreshStatus();
}

}  // namespace vidoria
