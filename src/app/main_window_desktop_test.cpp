// The window as a desktop program: its keyboard shortcuts and context menus reach the same
// actions as its buttons, the log and accounts views have nodes of their own, and the window
// opens where it was left.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSplitter>

#include "app/window_test_rig.h"

namespace vidoria::testing {

namespace {

// A library of three movies in /v/, and a player that records what it was asked to play.
void WriteHome(const TestHome& home) {
  // Each row has four fields, the width passed to Grid below: the class, the full path under /v/,
  // the listed name and a length text; the paths are only recorded, so no file has to exist there.
  std::vector<std::vector<std::string>> rows;
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
    rows.push_back({"MOVIE", std::string("/v/") + name, name, "1:01:40"});
  }
  TestHome::Write(home.Data() + "LIBRARY.kavra", TestHome::Grid(4, rows));
  TestHome::Write(home.Data() + "settings.kavra", TestHome::Settings(80));
  // The player script appends its second argument, the path it was asked to play, to a "played"
  // file beside itself and then sleeps, so it does not end during the test.
  TestHome::Write(home.Data() + "mplayer",
                  "#!/bin/sh\necho \"$2\" >> \"$(dirname \"$0\")/played\"\nexec sleep 60\n",
                  /*executable=*/true);
}

// Searches depth first, submenus included, and returns the first action whose text matches
// exactly, or nullptr; the callers dereference the result directly, so every text they look up
// must exist.
QAction* FindAction(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
    if (action->menu()) {
      if (QAction* inner = FindAction(action->menu(), text)) return inner;
    }
  }
  return nullptr;
}

// Leaves exactly one entry selected and current, which is what the window's actions read as the
// selected entries; a missing text stops the whole run with qFatal rather than failing one test.
void Select(CheckList* list, const QString& text) {
  list->clearSelection();
  const auto found = list->findItems(text, Qt::MatchExactly);
  if (found.isEmpty()) qFatal("no item %s", qPrintable(text));
  list->setCurrentItem(found.first(), QItemSelectionModel::ClearAndSelect);
}

}  // namespace

class MainWindowDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanupTestCase() { ShutDownTestCore(); }

  // Each shortcut is checked by its visible effect: F1 opens help through openUrl, Ctrl+F fronts
  // the library and focuses its search, Delete depends on focus, Return plays, F2 renames and
  // Ctrl+Q closes and saves.
  void ShortcutsRunTheButtonsActions() {
    WindowRig rig;
    WriteHome(rig.home);
    MainWindow& window = rig.Make();
    // Key clicks reach the focused widget only once the window is active, so the test waits for
    // activation first.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    LibraryPane* library = window.GetLibraryPane();

    QTest::keyClick(&window, Qt::Key_F1);
    QCOMPARE(rig.opened.size(), 1);
    QVERIFY(rig.opened[0].path().endsWith("/help.pdf"));

    // Starting from another view proves that Ctrl+F itself switches the front view to the library.
    window.Tree()->setCurrentItem(window.Tree()->Find("Streaming"));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(window.FrontView(), library);
    QVERIFY(library->search->hasFocus());

    // Delete in the search field edits the text; in the list it removes the chosen entry.
    library->search->setText("ab");
    library->search->setCursorPosition(0);
    QTest::keyClick(library->search, Qt::Key_Delete);
    QCOMPARE(library->search->text(), QStringLiteral("b"));
    QCOMPARE(library->list->count(), 3);
    library->list->setFocus();
    Select(library->list, "b.mp4");
    // The queued yes answers the question the removal asks before it removes anything.
    rig.dialogs.QueueYesNo(true);
    QTest::keyClick(library->list, Qt::Key_Delete);
    QCOMPARE(library->list->Texts(), (std::vector<std::string>{"a.mp4", "c.mp4"}));

    // Enter on an entry plays it.
    Select(library->list, "c.mp4");
    QTest::keyClick(library->list, Qt::Key_Return);
    // The player writes the path from its own process, so the read is retried until it matches or
    // kWaitMs passes.
    QTRY_COMPARE_WITH_TIMEOUT(TestHome::Read(rig.home.Data() + "played"), QByteArray("/v/c.mp4\n"),
                              kWaitMs);

    // F2 renames the selected playlist.
    window.Tree()->setCurrentItem(window.Tree()->FindPlaylist("Favorites"));
    // With Favorites selected, this adds a second playlist node, child 1 under the playlists node,
    // which F2 then renames with the queued "Trip".
    library->createPlaylist->click();
    QTreeWidgetItem* created = window.Tree()->Playlists()->child(1);
    window.Tree()->setCurrentItem(created);
    rig.dialogs.QueueText("Trip");
    QTest::keyClick(&window, Qt::Key_F2);
    QCOMPARE(created->text(0), QStringLiteral("Trip"));

    // The close saves the playlists, so the new name is already in the file once the window is
    // hidden.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
    QVERIFY(TestHome::Read(rig.home.Data() + "PLAYLISTS.kavra").contains("Trip"));
  }

  void ContextMenusReclassifyFillPlaylistsAndOpenTheFolder() {
    WindowRig rig;
    WriteHome(rig.home);
    MainWindow& window = rig.Make();
    CheckList* list = window.GetLibraryPane()->list;
    Select(list, "b.mp4");
    // b.mp4 is row 1 in the library's order, so the reclassified selection shows up as cls "TV" on
    // that row.
    FindAction(window.EntryMenuForTests(false), "Move to TV Shows")->trigger();
    QCOMPARE(window.GetEngine().CurrentCatalog().library[1].cls, "TV");

    Select(list, "a.mp4");
    FindAction(window.EntryMenuForTests(false), "Favorites")->trigger();
    QCOMPARE(window.GetEngine().PlaylistListing("Favorites").items,
             std::vector<std::string>{"a.mp4"});

    // The folder is the directory of the selected a.mp4; the rig records the URL instead of
    // opening it.
    FindAction(window.EntryMenuForTests(false), "Open containing folder")->trigger();
    QCOMPARE(rig.opened.value(0), QUrl::fromLocalFile("/v"));

    // A held button holds its menu entry.
    window.GetLibraryPane()->remove->setEnabled(false);
    QVERIFY(!FindAction(window.EntryMenuForTests(false), "Remove")->isEnabled());

    QTreeWidgetItem* favorites = window.Tree()->FindPlaylist("Favorites");
    window.Tree()->setCurrentItem(favorites);
    rig.dialogs.QueueText("Best");
    FindAction(window.PlaylistNodeMenuForTests(favorites), "Rename")->trigger();
    QCOMPARE(favorites->text(0), QStringLiteral("Best"));
  }

  void LogAndUsersHaveNodesUnderAdvanced() {
    WindowRig rig;
    WriteHome(rig.home);
    MainWindow& window = rig.Make();
    // The views are picked by tree position: Log is the third child of Advanced and Users the
    // fourth.
    QTreeWidgetItem* advanced = window.Tree()->Advanced();
    QStringList children;
    for (int i = 0; i < advanced->childCount(); ++i) children << advanced->child(i)->text(0);
    QCOMPARE(children, (QStringList{"Streaming", "Folder scan", "Log", "Users"}));
    window.Tree()->setCurrentItem(advanced->child(2));
    QCOMPARE(window.FrontView(), window.GetLogPane());
    window.Tree()->setCurrentItem(advanced->child(3));
    QCOMPARE(window.FrontView(), window.GetAccountsPane());
  }

  void WindowCarriesItsIconAndHidesTypedPasswords() {
    WindowRig rig;
    WriteHome(rig.home);
    MainWindow& window = rig.Make();
    QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
    rig.dialogs.QueueText("ann");
    rig.dialogs.QueueText("secret");
    window.GetAccountsPane()->add->click();
    // Adding an account asks two texts in order, the name and then the password, and only the
    // second is asked hidden.
    const auto asked = rig.Shown(ScriptedDialogs::Kind::kText);
    QCOMPARE(asked.size(), size_t(2));
    QVERIFY(!asked[0].hidden);
    QVERIFY(asked[1].hidden);
  }

  // With a playlist on screen, a scan's end shows that playlist again rather than an empty view.
  void ScanKeepsThePlaylistOnScreen() {
    WindowRig rig;
    WriteHome(rig.home);
    // The playlist row holds its name, an empty field, then its items, filling the grid's four
    // fields.
    TestHome::Write(rig.home.Data() + "PLAYLISTS.kavra",
                    TestHome::Grid(4, {{"Trip", "", "a.mp4", "b.mp4"}}));
    MainWindow& window = rig.Make();
    window.Tree()->setCurrentItem(window.Tree()->FindPlaylist("Trip"));
    QCOMPARE(window.GetPlaylistPane()->list->count(), 2);
    TestHome::Write(rig.home.Home() + "/new/d.mp4", "x");
    // Queuing a dropped folder and calling ScanWatchedFolders runs a pass without the scan timer's
    // two ticks.
    window.GetEngine().QueueDropped({(rig.home.Home() + "/new/").toStdString()});
    window.GetEngine().ScanWatchedFolders();
    QTRY_VERIFY_WITH_TIMEOUT(!window.GetEngine().Scanning(), kWaitMs);
    QCOMPARE(window.FrontView(), window.GetPlaylistPane());
    QCOMPARE(window.GetPlaylistPane()->list->count(), 2);
    // The status bar ends on the playlist's count of two, not on the library's count.
    QCOMPARE(rig.StatusText(), QStringLiteral("2 items"));
  }

  void FileDialogsStartInTheDocumentsFolder() {
    WindowRig rig;
    WriteHome(rig.home);
    // The folder must exist for the dialogs to start in it; the expected start path includes the
    // trailing slash.
    QDir().mkpath(rig.home.Home() + "/Documents");
    MainWindow& window = rig.Make();
    window.GetLibraryPane()->addFile->click();
    window.GetLibraryPane()->addFolder->click();
    const QString documents = rig.home.Home() + "/Documents/";
    QCOMPARE(rig.Shown(ScriptedDialogs::Kind::kFiles).at(0).initial, documents);
    QCOMPARE(rig.Shown(ScriptedDialogs::Kind::kFolder).at(0).initial, documents);
  }

  void WindowOpensWhereItWasLeft() {
    WindowRig rig;
    WriteHome(rig.home);
    MainWindow& first = rig.Make();
    // With no stored place yet, the window opens at its first-start size of 600 by 440.
    QCOMPARE(first.size(), QSize(600, 440));  // the first start
    first.setGeometry(QRect(30, 40, 700, 500));
    // The splitter's first size is the tree's width, which is stored with the place and comes back
    // as 220.
    first.findChild<QSplitter*>()->setSizes({220, 480});
    rig.CloseAndDestroy();
    // The place is stored as one line ending in CR LF.
    QVERIFY(TestHome::Read(rig.home.Data() + "window.kavra").endsWith("\r\n"));

    MainWindow& second = rig.Make();
    QCOMPARE(second.geometry(), QRect(30, 40, 700, 500));
    QCOMPARE(second.findChild<QSplitter*>()->sizes().value(0), 220);
    rig.CloseAndDestroy();

    // A damaged file, or a place on no screen, gives the first start's size again.
    for (const QByteArray& stored :
         {QByteArray("garbage\r\n"), QByteArray("90000 90000 700 500 220 0\r\n")}) {
      // "garbage" cannot be read as a place, and the second text has six numbers but a position of
      // 90000,90000 on no screen; both must give 600 by 440 again.
      TestHome::Write(rig.home.Data() + "window.kavra", stored);
      MainWindow& again = rig.Make();
      QCOMPARE(again.size(), QSize(600, 440));
      rig.CloseAndDestroy();
    }
  }
};

}  // namespace vidoria::testing

// QTEST_MAIN gives the program a main that runs each private slot as a test, cleanupTestCase after
// the others.
QTEST_MAIN(vidoria::testing::MainWindowDesktopTest)
#include "main_window_desktop_test.moc"
