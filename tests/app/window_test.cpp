// SPDX-License-Identifier: MIT
// The main window on Qt's offscreen platform. The dialogs, the message box and the desktop's
// opener are replaced through the window's services, the error box through its seam, so
// nothing waits for a person; a few tests close the real boxes from a timer to check how they
// look.
#include <QtTest/qtestspontaneevent.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWindow>
#include <QtTest/QtTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Unit1.h"
#include "app/selection/arguments.h"
#include "platform/error_box.h"
#include "platform/gui_application.h"
#include "platform/gui_text.h"
#include "platform/paths.h"
#include "platform/temporary_folder.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_dirs.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;

// The adjacent literals join at compile time, so the macro has to expand to a plain string
// literal. The final slash matters: the help test appends "support.htm" straight to it, and the
// status bar test chops exactly that one character.
const QString kWebAddress = QStringLiteral("https://" VELQUIST_TEST_WEB_HOST "/velq/");

using velquist::testing::SourceDir;
// This path lies in the source tree. The import writes its page beside the first photo, so tests
// that run an import copy the sample into the temporary folder first.
fs::path SamplePhoto(const char* name) { return SourceDir() / "tests/cli/photos" / name; }

std::string ReadFile(const fs::path& path) { return velquist::testing::ReadFileBytes(path); }

// Creating the parent first lets a test name a file in a folder that does not exist yet, as
// ProgramFolder does with ini and templates.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  velquist::testing::WriteFileBytes(path, bytes);
}

// The split keeps empty parts, so a log that ends with a line break yields a last empty entry:
// "a\n" gives "a" and "". An empty log gives one empty entry, not an empty list. Expected lists
// and counts below include that entry.
QStringList LogLines(const QPlainTextEdit* memo) { return memo->toPlainText().split(u'\n'); }

// What a run writes before its first photo: a title line, 64 dashes and a blank line. The blank
// line is the third entry here, so a log that stops right after the header is this list plus one
// more empty string for the text after the last break.
const QStringList kHeader = {QStringLiteral("Beginning to parse exif information of photos..."),
                             QString(64, u'-'), QString()};

// A folder laid out as the program's own: ini/t.txt, templates/template.html, readme.txt.
class ProgramFolder {
 public:
  // Each object gets its own new folder, so a test may delete or overwrite the program's files
  // without touching the source tree or another test. The version file ends in CR LF, and the
  // caption tests rely on neither character reaching the title.
  ProgramFolder() {
    path_ = CreateTemporaryFolder("velquist-window-");
    WriteFile(path_ / "ini/t.txt", "1.0.0.7\r\n");
    WriteFile(path_ / "templates/template.html", ReadFile(SourceDir() / "tests/cli/template.html"));
    WriteFile(path_ / "readme.txt", "Velquist\n");
  }
  ~ProgramFolder() {
    // The overload with an error code reports a failed removal through its argument instead of
    // throwing, because an exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would hold the same path, and the first of the two to be destroyed would delete the
  // folder under the other.
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

// QtTest runs each private slot as a test, apart from init and cleanup, which go around every test
// and every data row, and the _data slots, which supply the rows. A test usually prepares files in
// folder_, makes a window with MakeWindow, queues answers in picks_ and then triggers a command.
// The window's services and the error seam write what happened into the members, which the test
// compares at the end.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void componentsCarryTheirNamesKindsAndPlaces();
  void tabGoesFromTheLogToTheButton();
  void menuHoldsItsItemsInOrderWithoutShortcuts();
  void clientAreaIsFixedAt789x555WithoutMaximise();
  void centredFrameLeavesEqualRoomOnEachSide_data();
  void centredFrameLeavesEqualRoomOnEachSide();
  void windowIsCentredByItsWholeFrame();
  void statusBarShowsTheAddressWithoutItsFinalSlash();
  void logStartsWithItsOwnLineWrapsAndFollowsTheNewestLine();
  void captionShowsTheFirstLineOfTheVersionFile_data();
  void captionShowsTheFirstLineOfTheVersionFile();
  void captionShowsAVersionLabelWithTheModifiedMarkAsWritten_data();
  void captionShowsAVersionLabelWithTheModifiedMarkAsWritten();
  void versionFileErrorComesFirstThenTheDesignCaption_data();
  void versionFileErrorComesFirstThenTheDesignCaption();
  void formShowRunsOnEachShowingButNotOnARestore();
  void helpCommandsOpenTheirTargets_data();
  void helpCommandsOpenTheirTargets();
  void exitEndsTheEventLoopWithStatus0();
  void exitDuringARunEndsTheEventLoopAfterTheRun_data();
  void exitDuringARunEndsTheEventLoopAfterTheRun();
  void addPhotosRunsThroughTheServices_ASecondSmallerRunLeavesNothingOfTheFirst();
  void cancelledDialogLeavesAnEmptyLog();
  void tooManyFilesShowTheLimitMessageAfterTheHeader();
  void missingTemplateShowsTheErrorBoxAndTheProgramGoesOn();
  void failedSaveShowsTheErrorBoxAndKeepsTheEarlierPage_data();
  void failedSaveShowsTheErrorBoxAndKeepsTheEarlierPage();
  void errorEscapingAnyEventGoesToTheErrorBox();
  void errorBoxHasTheTitleAnErrorIconAndOneButton();
  void messageBoxHasTheTitleAndOneButton();
  void boxesShowTheirTextAsPlainText_data();
  void boxesShowTheirTextAsPlainText();
  void openDialogAsksWithTheTitleAndFilterAndReturnsThePicks();
  void dialogFilterListsPhotosInAnyLetterCase();
  void commandLinePhotosAndFoldersAreImportedWithoutTheDialog();
  void droppedPhotosOrAFolderRunTheImport_data();
  void droppedPhotosOrAFolderRunTheImport();
  void dragsOfAnythingButLocalFilesAreRefused();
  void duringARunDropsAndAddPhotosAreRefusedAndProgressIsShown();

 private:
  // A window over `folder_` whose services record what the window asks of the person.
  std::unique_ptr<TForm1> MakeWindow();
  // Shows the window and waits until it is on the (offscreen) screen.
  void ShowWindow(TForm1& window);

  // Replaced by init() for every row. It is still null while a _data slot runs, so rows cannot
  // hold paths inside it.
  std::unique_ptr<ProgramFolder> folder_;
  QStringList errors_;
  // Runs parallel to errors_: entry i tells whether the window was on screen when error i was
  // reported.
  std::vector<bool> windowOnScreenAtError_;
  // Not owned. It points at the window made last by MakeWindow, which the test holds itself, and
  // only the error seam reads it.
  TForm1* current_ = nullptr;
  // Answers for the file dialog, used from the front. An empty optional stands for a cancelled
  // dialog; an empty vector stands for a dialog that was accepted with no files.
  std::deque<std::optional<std::vector<fs::path>>> picks_;
  QStringList messages_;
  // Recorded in the order of the requests; nothing is really opened, so a test can compare the
  // whole list.
  QList<QUrl> opened_;
  // Called by the dialog and the opener services, that is, in the middle of a run.
  std::function<void()> whileRunning_;
};

// One WindowTest object serves the whole program, so whatever a test leaves in the members would
// otherwise show up in the next one. TemplatePath and VersionLabel live outside both this class
// and the window, which is why a new window alone does not reset them.
void WindowTest::init() {
  folder_ = std::make_unique<ProgramFolder>();
  errors_.clear();
  windowOnScreenAtError_.clear();
  picks_.clear();
  messages_.clear();
  opened_.clear();
  whileRunning_ = nullptr;
  TemplatePath.clear();
  VersionLabel.clear();
  // With the seam set, an error ends up in errors_ instead of in a modal box that would wait for a
  // click. Tests of the real box remove the seam themselves.
  SetErrorBoxSeam([this](const std::string& message) {
    errors_.append(ToQString(message));
    // A widget has no window handle until its native window is created, so the null checks must
    // come before isVisible(). An error reported while the window is still being prepared
    // therefore counts as false.
    windowOnScreenAtError_.push_back(current_ != nullptr && current_->windowHandle() != nullptr &&
                                     current_->windowHandle()->isVisible());
  });
}

// The seam captures this object and reads current_ and errors_, so it goes first. Dropping the
// folder last deletes the files of the test; the test's window, a local variable, is already gone
// by then.
void WindowTest::cleanup() {
  SetErrorBoxSeam({});
  current_ = nullptr;
  folder_.reset();
}

// Builds the window with three services that capture this object, so the window must not outlive
// it. The window is not shown here, which lets a test queue picks or attach signal spies first.
std::unique_ptr<TForm1> WindowTest::MakeWindow() {
  WindowServices services;
  services.pickFiles = [this](const OpenDialogSettings&, std::vector<fs::path>& picked) {
    // The hook runs before the pick is handed over, so a test sees the state of a run that has
    // started but has no photos yet.
    if (whileRunning_) whileRunning_();
    // A dialog the test did not expect becomes an error with its own text; calling front() on an
    // empty deque would be undefined behaviour.
    if (picks_.empty()) throw std::logic_error("the test picked nothing");
    // The answer is copied because pop_front() destroys the element that front() refers to.
    const std::optional<std::vector<fs::path>> pick = picks_.front();
    picks_.pop_front();
    if (!pick) return false;
    picked = *pick;
    return true;
  };
  services.showMessage = [this](const QString& text) { messages_.append(text); };
  services.open = [this](const QUrl& url) {
    // Here the hook sees the other end of a run: the page is about to be opened, but the request
    // is not yet in opened_.
    if (whileRunning_) whileRunning_();
    opened_.append(url);
  };
  auto window = std::make_unique<TForm1>(folder_->path(), std::move(services));
  current_ = window.get();
  return window;
}

// Waiting for exposure matters because show() returns before the window system has dealt with the
// window. A failing QVERIFY marks the test as failed but returns only from this helper, not from
// the test that called it.
void WindowTest::ShowWindow(TForm1& window) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void WindowTest::componentsCarryTheirNamesKindsAndPlaces() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  QCOMPARE(window->objectName(), QStringLiteral("Form1"));
  QCOMPARE(QString::fromLatin1(window->metaObject()->className()),
           QStringLiteral("velquist::TForm1"));
  QCOMPARE(window->windowTitle(), QStringLiteral("Velquist"));
  QVERIFY(!window->windowIcon().isNull());
  QVERIFY(window->windowIcon().availableSizes().contains(QSize(32, 32)));

  // Looking a child up by type and name and comparing it with the member checks both at once: with
  // a wrong name or a wrong type findChild returns null, which differs from the member.
  QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Panel1")), window->Panel1);
  QCOMPARE(window->centralWidget(), window->Panel1);
  QCOMPARE(window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")), window->Memo1);
  QCOMPARE(window->Memo1->parentWidget(), window->Panel1);
  QCOMPARE(window->Memo1->geometry(), QRect(16, 80, 761, 425));
  QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("Button1")), window->Button1);
  QCOMPARE(window->Button1->parentWidget(), window->Panel1);
  QCOMPARE(window->Button1->geometry(), QRect(16, 24, 185, 41));
  QCOMPARE(window->Button1->text(), QStringLiteral("Add Photos"));
  QVERIFY(!window->Button1->isDefault());
  QVERIFY(!window->Button1->autoDefault());
  QCOMPARE(window->findChild<QStatusBar*>(QStringLiteral("StatusBar1")), window->StatusBar1);
  QCOMPARE(window->findChild<QMenuBar*>(QStringLiteral("MainMenu1")), window->MainMenu1);
  QCOMPARE(window->findChild<QFileDialog*>(QStringLiteral("OpenDialog1")), window->OpenDialog1);
  // ExistingFiles lets the person pick several files at once and refuses names that do not exist.
  QCOMPARE(window->OpenDialog1->fileMode(), QFileDialog::ExistingFiles);
  // The constructor only builds: nothing is read until the window is shown.
  QVERIFY(window->HomePageAddress.empty());
  QVERIFY(window->VersionFilePath.empty());
  // init() cleared this global, so finding it empty shows that constructing the window did not set
  // it.
  QVERIFY(TemplatePath.empty());
}

void WindowTest::tabGoesFromTheLogToTheButton() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  // Keyboard focus belongs to the active window. Until this one is active, focusWidget() would not
  // report the log even after setFocus().
  QApplication::setActiveWindow(window.get());
  QVERIFY(QTest::qWaitForWindowActive(window.get()));
  window->Memo1->setFocus();
  // A text edit can keep Tab for itself instead of passing the focus on. The test sends the key to
  // the log directly and expects the focus to move, then Backtab to bring it back.
  QTest::keyClick(window->Memo1, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->Button1));
  QTest::keyClick(window->Button1, Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->Memo1));
}

void WindowTest::menuHoldsItsItemsInOrderWithoutShortcuts() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  // Turns a menu into strings such as "Exit1=E&xit", with "-" as the text of a separator. An item
  // with a shortcut adds an extra "shortcut!" entry, so one list comparison checks names, texts,
  // order and the absence of shortcuts.
  const auto names = [](const QList<QAction*>& actions) {
    QStringList result;
    for (const QAction* action : actions) {
      result.append(action->objectName() + u'=' +
                    (action->isSeparator() ? QStringLiteral("-") : action->text()));
      if (!action->shortcut().isEmpty()) result.append(QStringLiteral("shortcut!"));
    }
    return result;
  };
  QCOMPARE(window->MainMenu1->actions(),
           (QList<QAction*>{window->File1->menuAction(), window->Help1->menuAction()}));
  QCOMPARE(window->File1->objectName(), QStringLiteral("File1"));
  QCOMPARE(window->File1->title(), QStringLiteral("&File"));
  QCOMPARE(window->Help1->objectName(), QStringLiteral("Help1"));
  QCOMPARE(window->Help1->title(), QStringLiteral("&Help"));
  // text() keeps the ampersand that marks the underlined letter, so the access letters are checked
  // too. They are not shortcuts in the sense of shortcut().
  QCOMPARE(names(window->File1->actions()),
           (QStringList{QStringLiteral("AddPhotos1=&Add Photos..."),
                        QStringLiteral("AddTrack1=Add &Track..."), QStringLiteral("N1=-"),
                        QStringLiteral("Exit1=E&xit")}));
  QCOMPARE(names(window->Help1->actions()),
           (QStringList{QStringLiteral("Readme1=&Readme"), QStringLiteral("N4=-"),
                        QStringLiteral("Homepage1=Home&page"), QStringLiteral("N3=-"),
                        QStringLiteral("OnlineHelp1=&Online Help")}));
}

void WindowTest::clientAreaIsFixedAt789x555WithoutMaximise() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  // The client area of 555 is the panel's 536 plus the status bar's 19. The menu bar is not part
  // of it, which is why the window's height below is the menu bar's height plus 555.
  QCOMPARE(window->Panel1->size(), QSize(789, 536));
  QCOMPARE(window->StatusBar1->height(), 19);
  // QRect::bottom() is the last row inside the rectangle, so the next widget starts one row
  // further down.
  QCOMPARE(window->StatusBar1->y(), window->Panel1->geometry().bottom() + 1);
  QCOMPARE(window->width(), 789);
  QCOMPARE(window->height(), window->MainMenu1->height() + 555);
  // Equal minimum and maximum sizes are what fix the window. The resize at the end asks for 1000
  // by 800 and has to be held back by these limits.
  QCOMPARE(window->minimumSize(), window->size());
  QCOMPARE(window->maximumSize(), window->size());
  QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  QVERIFY(!window->StatusBar1->isSizeGripEnabled());
  window->resize(1000, 800);
  QCOMPARE(window->width(), 789);
}

// Worked through for the first row: the frame adds 4 + 4 to the width and 30 + 4 to the height, so
// the outer size is 797 by 634. On 1920 by 1040 that leaves 1123 across, split 561 and 562, and
// 406 down, split 203 and 203.
void WindowTest::centredFrameLeavesEqualRoomOnEachSide_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QSize>("client");
  QTest::addColumn<QMargins>("frame");
  // A title bar makes the frame taller above the client area than below it: centring the
  // client area alone would push the frame up by half the title bar.
  QTest::newRow("title bar and borders")
      << QRect(0, 0, 1920, 1040) << QSize(789, 600) << QMargins(4, 30, 4, 4);
  QTest::newRow("second screen, thin borders")
      << QRect(1920, 24, 1280, 984) << QSize(789, 600) << QMargins(1, 24, 1, 1);
  QTest::newRow("no frame") << QRect(0, 0, 1024, 768) << QSize(789, 600) << QMargins();
  // The available area starts at a negative x, as for a screen to the left of the main one. The
  // spare width is 1279 - 795 = 484, so 242 on each side; the origin has to be added to that and
  // not taken as zero.
  QTest::newRow("odd sizes") << QRect(-1280, 0, 1279, 1023) << QSize(790, 601)
                             << QMargins(3, 27, 2, 5);
}

// CentredFramePosition gives the top left corner of the whole frame, not of the client area, so it
// is paired here with the client size grown by the frame's margins.
void WindowTest::centredFrameLeavesEqualRoomOnEachSide() {
  QFETCH(QRect, available);
  QFETCH(QSize, client);
  QFETCH(QMargins, frame);
  const QRect placed(CentredFramePosition(available, client, frame), client.grownBy(frame));
  const int left = placed.left() - available.left();
  // QRect::right() is the last column inside, for both rectangles, so the difference is the true
  // room. With available.right() at 1919 and an outer width of 797 placed at 561, placed.right()
  // is 1357 and the room is 562.
  const int right = available.right() - placed.right();
  const int top = placed.top() - available.top();
  const int bottom = available.bottom() - placed.bottom();
  // One pixel of difference is allowed because an odd number of spare pixels cannot be halved
  // evenly.
  QVERIFY2(std::abs(left - right) <= 1,
           qPrintable(QStringLiteral("left %1, right %2").arg(left).arg(right)));
  QVERIFY2(std::abs(top - bottom) <= 1,
           qPrintable(QStringLiteral("top %1, bottom %2").arg(top).arg(bottom)));
}

void WindowTest::windowIsCentredByItsWholeFrame() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  // The available area leaves out what the desktop keeps for itself, such as a task bar. Both
  // rectangles are in global coordinates, so they can be subtracted directly.
  const QRect available = window->screen()->availableGeometry();
  const QRect frame = window->frameGeometry();
  // The offscreen platform draws a border around each window: the frame is what is centred.
  QVERIFY(frame.contains(window->geometry()) && frame != window->geometry());
  QVERIFY(std::abs((frame.left() - available.left()) - (available.right() - frame.right())) <= 1);
  QVERIFY(std::abs((frame.top() - available.top()) - (available.bottom() - frame.bottom())) <= 1);
}

void WindowTest::statusBarShowsTheAddressWithoutItsFinalSlash() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  const QLabel* panel = window->StatusBarPanel;
  QCOMPARE(panel->parentWidget(), static_cast<QWidget*>(window->StatusBar1));
  QCOMPARE(panel->text(), kWebAddress.chopped(1));
  // Hovering a menu item sends the window an empty status tip; the text must stay.
  QStatusTipEvent hover{QString()};
  QApplication::sendEvent(window.get(), &hover);
  // A status bar hides its ordinary widgets while it shows a temporary message, so an unchanged
  // text alone would not prove that the address can still be seen.
  QVERIFY(panel->isVisible());
  QCOMPARE(panel->text(), kWebAddress.chopped(1));
}

void WindowTest::logStartsWithItsOwnLineWrapsAndFollowsTheNewestLine() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  QPlainTextEdit* memo = window->Memo1;
  QCOMPARE(memo->toPlainText(), QStringLiteral("[log window]\n"));
  QVERIFY(memo->isReadOnly());
  QVERIFY(memo->textInteractionFlags() & Qt::TextSelectableByMouse);
  QCOMPARE(memo->frameShape(), QFrame::NoFrame);
  QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(memo->palette().color(QPalette::Base),
           QApplication::palette().color(QPalette::ToolTipBase));
  QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::black));

  window->ClearLog();
  // With the long line below, 201 lines are appended. Each ends with a line break, so LogLines
  // gives 202 entries, the last of them empty.
  for (int i = 0; i < 200; ++i) window->AppendLog("line " + std::to_string(i));
  // Wrapping at spaces alone could not break this line. It would then make the text wider than the
  // view, and the horizontal maximum checked at the end would no longer be 0.
  window->AppendLog(std::string(3000, 'x'));  // a name without a single space
  // Gives pending layout and scroll updates a chance to run before the scroll bars are read.
  QCoreApplication::processEvents();
  QCOMPARE(LogLines(memo).size(), 202);
  QCOMPARE(LogLines(memo).first(), QStringLiteral("line 0"));
  QCOMPARE(LogLines(memo).last(), QString());  // the text ends with a line break
  // Value and maximum would also be equal, both 0, if the text fitted without scrolling. The check
  // on the next line rules that out.
  QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
  QVERIFY(memo->verticalScrollBar()->maximum() > 0);
  QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
}

void WindowTest::captionShowsTheFirstLineOfTheVersionFile_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("caption");
  QTest::newRow("one line") << QByteArray("1.0.0.7\r\n") << QStringLiteral("Velquist 1.0.0.7");
  QTest::newRow("later lines ignored")
      << QByteArray("2.5 beta\nsecond\nthird") << QStringLiteral("Velquist 2.5 beta");
  // An empty first line is still a line, so it makes a caption with nothing after the space. That
  // differs from a file with no text at all, which the version file error test expects to fail.
  QTest::newRow("empty first line keeps the space")
      << QByteArray("\nsecond\n") << QStringLiteral("Velquist ");
  // The literal is split after \x9C because a hexadecimal escape runs on over every hex digit that
  // follows, and the b and e of "ber" are such digits.
  QTest::newRow("UTF-8 with a mark") << QByteArray(
                                            "\xEF\xBB\xBF\xC3\x9C"
                                            "ber \xE2\x9C\x93\r\n")
                                     << QStringLiteral("Velquist \u00DCber \u2713");
  // The length is given because the text holds zero bytes, and without it QByteArray would stop at
  // the first one. The count is 2 bytes of mark plus 5 characters of 2 bytes each: 12. The break
  // after \xFE keeps the digit 1 out of the escape.
  QTest::newRow("UTF-16 LE with a mark") << QByteArray(
                                                "\xFF\xFE"
                                                "1\0.\0"
                                                "9\0\r\0\n\0",
                                                12)
                                         << QStringLiteral("Velquist 1.9");
}

void WindowTest::captionShowsTheFirstLineOfTheVersionFile() {
  QFETCH(QByteArray, file);
  QFETCH(QString, caption);
  // The file has to be in place before the window is shown, because showing the window is what
  // reads it.
  WriteFile(folder_->path() / "ini/t.txt", file.toStdString());
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  QCOMPARE(window->windowTitle(), caption);
  QVERIFY(errors_.isEmpty());
  // The paths are derived from the folder passed to the constructor and are filled in by the same
  // showing that sets the caption.
  QCOMPARE(TemplatePath, folder_->path() / "templates/template.html");
  QCOMPARE(window->VersionFilePath, folder_->path() / "ini/t.txt");
  QCOMPARE(ToQString(window->HomePageAddress), kWebAddress);
}

// In a window title Qt takes [*] as the place for its "modified" star, and a doubled [*][*] as one
// literal mark. A label that contains the mark would thus lose or change characters if it were
// passed on as it is. The rows cover one mark, runs of two, a mix of both, and a mark nested in
// the pieces of another.
void WindowTest::captionShowsAVersionLabelWithTheModifiedMarkAsWritten_data() {
  QTest::addColumn<QByteArray>("label");
  QTest::newRow("alone") << QByteArray("[*]");
  QTest::newRow("inside") << QByteArray("1.0 [*] beta");
  QTest::newRow("twice in a row") << QByteArray("[*][*]");
  QTest::newRow("three times") << QByteArray("a[*]b[*][*]c");
  QTest::newRow("overlapping") << QByteArray("[[*]*]");
}

void WindowTest::captionShowsAVersionLabelWithTheModifiedMarkAsWritten() {
  QFETCH(QByteArray, label);
  WriteFile(folder_->path() / "ini/t.txt", label.toStdString() + "\r\n");
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  // What the window system shows, after Qt has dealt with its marks.
  QCOMPARE(window->windowHandle()->title(),
           QStringLiteral("Velquist ") + QString::fromLatin1(label));
  // The global keeps the label exactly as the file has it; whatever is needed to satisfy Qt's
  // title rules must not leak into it.
  QCOMPARE(VersionLabel, label.toStdString());
  // With the window marked as modified, a placeholder left in the title would now turn into a
  // star, so the title is compared a second time.
  window->setWindowModified(true);
  QCOMPARE(window->windowHandle()->title(),
           QStringLiteral("Velquist ") + QString::fromLatin1(label));
  QVERIFY(errors_.isEmpty());
}

void WindowTest::versionFileErrorComesFirstThenTheDesignCaption_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("missing") << QStringLiteral("missing");
  QTest::newRow("empty") << QStringLiteral("empty");
  QTest::newRow("only a byte-order mark") << QStringLiteral("mark");
}

void WindowTest::versionFileErrorComesFirstThenTheDesignCaption() {
  QFETCH(QString, kind);
  const fs::path versionFile = folder_->path() / "ini/t.txt";
  if (kind == u"missing") fs::remove(versionFile);
  if (kind == u"empty") WriteFile(versionFile, "");
  // The file has three bytes but no text once the mark is taken off, so it has to fail in the same
  // way as the empty file.
  if (kind == u"mark") WriteFile(versionFile, "\xEF\xBB\xBF");
  const std::unique_ptr<TForm1> window = MakeWindow();

  ShowWindow(*window);

  QCOMPARE(errors_.size(), 1);
  if (kind == u"missing") {
    QVERIFY2(errors_.first().contains(ToQString(PathText(versionFile))),
             qPrintable(errors_.first()));
    QVERIFY2(errors_.first().contains(QStringLiteral("No such file or directory")),
             qPrintable(errors_.first()));
  } else {
    QCOMPARE(errors_.first(), QStringLiteral("List index out of bounds (0)"));
  }
  // One entry, and it is false: the error was reported while the window was not yet on screen. The
  // window still appears afterwards, with the caption it was built with.
  QCOMPARE(windowOnScreenAtError_, std::vector<bool>{false});
  QVERIFY(window->isVisible());
  QCOMPARE(window->windowTitle(), QStringLiteral("Velquist"));
  QVERIFY(VersionLabel.empty());
  // What the handler did before the error stands: Add Photos and Homepage work as usual.
  QCOMPARE(TemplatePath, folder_->path() / "templates/template.html");
  window->Homepage1->trigger();
  QCOMPARE(opened_, QList<QUrl>{QUrl(kWebAddress)});
  // An accepted dialog with no files is enough here: the header in the log shows that the command
  // ran.
  picks_.push_back(std::vector<fs::path>{});
  window->AddPhotos1->trigger();
  QCOMPARE(LogLines(window->Memo1).first(), kHeader.first());
}

void WindowTest::formShowRunsOnEachShowingButNotOnARestore() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  QCOMPARE(window->windowTitle(), QStringLiteral("Velquist 1.0.0.7"));
  WriteFile(folder_->path() / "ini/t.txt", "2.0\n");

  // A restore from the task bar is a show event of the window system's own (sendEvent would
  // clear the flag, so the event goes to the handler directly).
  QShowEvent restore;
  // The flag for events that come from the window system is not publicly settable; this class from
  // Qt's test headers can set it.
  QSpontaneKeyEvent::setSpontaneous(&restore);
  // event() is protected in the widget classes but public in QObject. The cast makes the call
  // possible, and since the function is virtual the window's own handler still runs.
  static_cast<QObject*>(window.get())->event(&restore);
  QCOMPARE(window->windowTitle(), QStringLiteral("Velquist 1.0.0.7"));
  window->showMinimized();
  QCOMPARE(window->windowTitle(), QStringLiteral("Velquist 1.0.0.7"));
  window->showNormal();
  QCOMPARE(window->windowTitle(), QStringLiteral("Velquist 1.0.0.7"));

  // Hiding and showing again from the program is a real new showing, unlike the minimise and
  // restore above, so the new version is expected now.
  window->hide();
  ShowWindow(*window);
  QCOMPARE(window->windowTitle(), QStringLiteral("Velquist 2.0"));
}

void WindowTest::helpCommandsOpenTheirTargets_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("target");
  // The word "readme" only stands in the row until the test runs. Rows are built before init()
  // makes the folder, so the test itself turns the word into a file address.
  QTest::newRow("Readme") << QStringLiteral("Readme1") << QStringLiteral("readme");
  QTest::newRow("Homepage") << QStringLiteral("Homepage1") << kWebAddress;
  QTest::newRow("Online Help") << QStringLiteral("OnlineHelp1")
                               << kWebAddress + QStringLiteral("support.htm");
}

void WindowTest::helpCommandsOpenTheirTargets() {
  QFETCH(QString, item);
  QFETCH(QString, target);
  // A missing read-me changes nothing: the desktop is asked all the same, and says what it says.
  fs::remove(folder_->path() / "readme.txt");
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);

  // The lookup by object name has to succeed, since its result is used without a check; the names
  // are the ones the menu test pins down.
  window->findChild<QAction*>(item)->trigger();

  const QUrl expected = target == u"readme"
                            ? QUrl::fromLocalFile(PathToQString(folder_->path() / "readme.txt"))
                            : QUrl(target);
  QCOMPARE(opened_, QList<QUrl>{expected});
  QVERIFY(errors_.isEmpty());
  QVERIFY(messages_.isEmpty());
}

void WindowTest::exitEndsTheEventLoopWithStatus0() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  window->AppendLog("whatever the log holds");
  // The zero timer fires only once exec() is running. Triggering Exit before that would have no
  // loop to end, and exec() would then start and keep going.
  QTimer::singleShot(0, window->Exit1, &QAction::trigger);
  // If Exit fails, the loop ends after 5 seconds with 99, so the comparison below fails instead of
  // the test hanging. The timer is a local, so it cannot fire into a later test.
  QTimer stuck;  // ends the loop with another status if Exit does not
  stuck.setSingleShot(true);
  connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  stuck.start(5000);
  QCOMPARE(QCoreApplication::exec(), 0);
  QVERIFY(messages_.isEmpty());
}

void WindowTest::exitDuringARunEndsTheEventLoopAfterTheRun_data() {
  QTest::addColumn<bool>("fromTheMenu");
  QTest::newRow("File > Exit") << true;
  // Anything else that quits the application, the desktop's session for one.
  QTest::newRow("QCoreApplication::exit") << false;
}

void WindowTest::exitDuringARunEndsTheEventLoopAfterTheRun() {
  QFETCH(bool, fromTheMenu);
  // Many photos, so that Exit comes while they are read.
  const fs::path photos = folder_->path() / "many";
  fs::create_directories(photos);
  std::vector<fs::path> many;
  // 1000 photos is the most a run accepts, since the limit test has 1001 refused. Numbering from
  // 1000 gives all names four digits, photo-1000 to photo-1999, so number and name correspond: the
  // log's file_1000 is photo-1999. Both samples carry a position, so every photo is added.
  for (int i = 0; i < 1000; ++i) {
    const fs::path photo = photos / ("photo-" + std::to_string(1000 + i) + ".jpg");
    fs::copy_file(SamplePhoto(i % 2 == 0 ? "rome.jpg" : "eiffel.jpg"), photo);
    many.push_back(photo);
  }
  const fs::path page = photos / "my_album.html";
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  picks_.push_back(many);
  // Exit ends the program by itself, not by way of its last window closing.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  const auto quitOnLastWindow =
      qScopeGuard([] { QGuiApplication::setQuitOnLastWindowClosed(true); });

  // Exit comes as soon as the window shows the run's progress.
  bool runningAtExit = false;
  // A zero interval fires on each turn of the event loop. The handler does nothing until the
  // progress label is visible, then stops itself so that the quit is requested once.
  QTimer exitDuringRun;
  connect(&exitDuringRun, &QTimer::timeout, [&] {
    if (!window->ProgressLabel->isVisible()) return;
    exitDuringRun.stop();
    // Recorded before quitting, to prove that the request really came in the middle of the run.
    // Without it the test could also pass with an Exit that came too late.
    runningAtExit = window->RunInProgress();
    if (fromTheMenu) {
      window->Exit1->trigger();
    } else {
      QCoreApplication::exit(0);
    }
  });
  // The timer starts before the import is queued, so it is already polling when the run first
  // handles events.
  exitDuringRun.start(0);
  QTimer::singleShot(0, window->AddPhotos1, &QAction::trigger);
  // Once the run is over the loop ends at once; another status says it did not.
  QTimer stuck;
  stuck.setSingleShot(true);
  connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  // The 5 seconds count from the end of the run, not from the start of the test, so a slow machine
  // reading 1000 photos does not trip the limit.
  connect(window.get(), &TForm1::RunFinished, [&stuck] { stuck.start(5000); });
  // A loop that turns without handling events ends the test from another thread.
  std::mutex mutex;
  std::condition_variable ended;
  bool loopEnded = false;
  // The stuck timer needs a loop that handles events. This thread does not: if the loop has not
  // ended within 120 seconds it prints a message and ends the process with _Exit, which runs no
  // destructors and so cannot wait on the blocked main thread.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The predicate covers both a spurious wake-up and a loop that ended before this thread began
    // to wait; in either case the flag decides, not the notification.
    if (ended.wait_for(lock, std::chrono::seconds(120), [&] { return loopEnded; })) return;
    std::fprintf(stderr, "FAIL: a quit during a run: the event loop never ended\n");
    std::_Exit(1);
  });

  const int status = QCoreApplication::exec();
  {
    // The flag is set under the mutex, so the change cannot fall between the watchdog's check and
    // its wait, where the notification would be lost.
    const std::lock_guard lock(mutex);
    loopEnded = true;
  }
  ended.notify_one();
  // The join has to come before the checks below. A failed QCOMPARE returns from the function, and
  // destroying a std::thread that is still joinable ends the program.
  watchdog.join();

  QCOMPARE(status, 0);
  QVERIFY(runningAtExit);
  QVERIFY(!window->RunInProgress());
  QVERIFY(errors_.isEmpty());
  QVERIFY(messages_.isEmpty());
  const QStringList log = LogLines(window->Memo1);
  // The quit must not cut the run short: the last photo is logged, the total is complete, and the
  // page is written and opened as in an undisturbed run.
  QVERIFY(log.contains(QStringLiteral("file_1000: photo-1999.jpg")));
  QVERIFY(log.contains(QStringLiteral("Total added 1000 photos in this album.")));
  QVERIFY(ReadFile(page).find("count=1000\r\n") != std::string::npos);
  QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(PathToQString(page))});
}

void WindowTest::addPhotosRunsThroughTheServices_ASecondSmallerRunLeavesNothingOfTheFirst() {
  const fs::path photos = folder_->path() / "photos";
  fs::create_directories(photos);
  for (const char* name : {"eiffel.jpg", "rome.jpg", "no-gps.jpg"}) {
    fs::copy_file(SamplePhoto(name), photos / name);
  }
  const fs::path page = photos / "my_album.html";
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);

  // The photo without a position is picked in the middle, so the log shows that skipping it does
  // not stop the photos after it.
  picks_.push_back(
      std::vector<fs::path>{photos / "eiffel.jpg", photos / "no-gps.jpg", photos / "rome.jpg"});
  QTest::mouseClick(window->Button1, Qt::LeftButton);

  // The file numbers count the picked photos, the total only the added ones: three files, two
  // added. A latitude and longitude of 0 is reported as no position. The last empty string is the
  // text after the final line break.
  const QStringList expected =
      kHeader + QStringList{
                    QStringLiteral("file_1: eiffel.jpg"),
                    QStringLiteral("latitude=48.8566666666667, longitude=2.29453333333333, "
                                   "OriginalDateTime=2021:06:01 10:00:00"),
                    QStringLiteral("Added OK!"),
                    QString(),
                    QStringLiteral("file_2: no-gps.jpg"),
                    QStringLiteral("latitude=0, longitude=0, OriginalDateTime=2021:06:02 08:00:00"),
                    QStringLiteral("No latitude and lonitude information found! Not added."),
                    QString(),
                    QStringLiteral("file_3: rome.jpg"),
                    QStringLiteral("latitude=41.9, longitude=12.5, "
                                   "OriginalDateTime=2021:05:20 09:30:00"),
                    QStringLiteral("Added OK!"),
                    QString(),
                    QString(39, u'-'),
                    QString(),
                    QStringLiteral("Total added 2 photos in this album."),
                    QStringLiteral("The album html file was saved as ") + ToQString(PathText(page)),
                    QString(),
                };
  QCOMPARE(LogLines(window->Memo1), expected);
  QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(PathToQString(page))});
  const std::string firstPage = ReadFile(page);
  // The page has rome.jpg first although it was picked last. That fits the dates in the log, 20
  // May 2021 against 1 June 2021, while the log itself follows the order of the picks.
  QVERIFY(firstPage.find(R"(names="rome.jpg","eiffel.jpg")") != std::string::npos);
  QVERIFY(errors_.isEmpty());

  // The menu item runs the same import; the second, smaller run starts afresh.
  picks_.push_back(std::vector<fs::path>{photos / "eiffel.jpg"});
  window->AddPhotos1->trigger();

  const QStringList second = LogLines(window->Memo1);
  // Four entries from the start: the three of the header and the first photo, numbered from 1
  // again, so nothing of the first run's log stands before them.
  QCOMPARE(second.mid(0, 4), kHeader + QStringList{QStringLiteral("file_1: eiffel.jpg")});
  QVERIFY(!second.join(u'\n').contains(QStringLiteral("rome.jpg")));
  // Counted from the end, the entries are the empty text after the last break, the line with the
  // saved page, and the total.
  QCOMPARE(second.at(second.size() - 3), QStringLiteral("Total added 1 photos in this album."));
  const std::string secondPage = ReadFile(page);
  // The second run writes to the same page name, so any trace of rome would mean that the old page
  // or the old photo list had survived.
  QVERIFY(secondPage.find("rome") == std::string::npos);
  QVERIFY(secondPage.find("count=1\r\n") != std::string::npos);
  QVERIFY(secondPage.find(R"(names="eiffel.jpg")") != std::string::npos);
  QCOMPARE(opened_.size(), 2);
}

void WindowTest::cancelledDialogLeavesAnEmptyLog() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  // The empty optional makes the dialog service return false, as a cancelled dialog does.
  picks_.push_back(std::nullopt);
  QTest::mouseClick(window->Button1, Qt::LeftButton);
  // The text is completely empty: the opening "[log window]" line is gone and no header has been
  // written in its place.
  QCOMPARE(window->Memo1->toPlainText(), QString());
  QVERIFY(opened_.isEmpty());
  QVERIFY(messages_.isEmpty());
}

void WindowTest::tooManyFilesShowTheLimitMessageAfterTheHeader() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  std::vector<fs::path> many;
  // One more than the limit. None of these files exists, yet no error and no file line is
  // expected, so the count has to be checked before any of them is read.
  for (int i = 0; i < 1001; ++i) {
    fs::path name = "p";
    name += std::to_string(i);
    many.push_back(folder_->path() / name);
  }
  picks_.push_back(many);
  window->AddPhotos1->trigger();
  QCOMPARE(messages_,
           QStringList{QStringLiteral("You select too many files! The max files count is 1000.")});
  // The header's three entries plus the empty text after its last line break; the limit message
  // goes to the message box and not to the log.
  QCOMPARE(LogLines(window->Memo1), kHeader + QStringList{QString()});
}

void WindowTest::missingTemplateShowsTheErrorBoxAndTheProgramGoesOn() {
  const fs::path templateFile = folder_->path() / "templates/template.html";
  // The text is kept so that the template can be put back for the second run of the same window.
  const std::string templateText = ReadFile(templateFile);
  fs::remove(templateFile);
  fs::copy_file(SamplePhoto("rome.jpg"), folder_->path() / "rome.jpg");
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);

  picks_.push_back(std::vector<fs::path>{folder_->path() / "rome.jpg"});
  QTest::mouseClick(window->Button1, Qt::LeftButton);

  QCOMPARE(errors_.size(), 1);
  QVERIFY2(errors_.first().contains(ToQString(PathText(templateFile))),
           qPrintable(errors_.first()));
  // The log stops at the 39 dashes, a blank line and the text after the last break. The lines with
  // the total and the saved page are missing because the error came before them.
  QCOMPARE(LogLines(window->Memo1).mid(LogLines(window->Memo1).size() - 3),
           (QStringList{QString(39, u'-'), QString(), QString()}));
  QVERIFY(!fs::exists(folder_->path() / "my_album.html"));
  QVERIFY(opened_.isEmpty());

  // The window is still there and the next run works.
  WriteFile(templateFile, templateText);
  picks_.push_back(std::vector<fs::path>{folder_->path() / "rome.jpg"});
  QTest::mouseClick(window->Button1, Qt::LeftButton);
  // Still the one error from the first run, so the second run raised none.
  QCOMPARE(errors_.size(), 1);
  QVERIFY(fs::exists(folder_->path() / "my_album.html"));
}

void WindowTest::failedSaveShowsTheErrorBoxAndKeepsTheEarlierPage_data() {
  QTest::addColumn<bool>("templateIsAFolder");
  QTest::addColumn<QString>("reason");
  // The template cannot be read, so nothing is written; or the page is written in full but
  // cannot take the place of the earlier one.
  QTest::newRow("template is a folder") << true << QStringLiteral("Is a directory");
  // Here the template is fine, but a folder already stands where the finished page has to go.
  QTest::newRow("page name is a folder") << false << QStringLiteral("Is a directory");
}

void WindowTest::failedSaveShowsTheErrorBoxAndKeepsTheEarlierPage() {
  QFETCH(bool, templateIsAFolder);
  QFETCH(QString, reason);
  const fs::path photos = folder_->path() / "photos";
  fs::create_directories(photos);
  fs::copy_file(SamplePhoto("rome.jpg"), photos / "rome.jpg");
  const fs::path templateFile = folder_->path() / "templates/template.html";
  const fs::path page = photos / "my_album.html";
  // What stands at the page's name before the run: an earlier page, or a folder holding one.
  const fs::path earlier = templateIsAFolder ? page : page / "my_album.html";
  const std::string earlierBytes = "<html>the earlier album</html>\r\n";
  // WriteFile creates missing parents. In the second case this makes my_album.html a folder with
  // an earlier page inside it, which is what blocks the new page.
  WriteFile(earlier, earlierBytes);
  if (templateIsAFolder) {
    fs::remove(templateFile);
    fs::create_directories(templateFile);
  }
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);

  picks_.push_back(std::vector<fs::path>{photos / "rome.jpg"});
  QTest::mouseClick(window->Button1, Qt::LeftButton);

  QCOMPARE(errors_.size(), 1);
  // The message has to name the thing that failed: the template in the first case, the page in the
  // second.
  const fs::path named = templateIsAFolder ? templateFile : page;
  QVERIFY2(errors_.first().contains(ToQString(PathText(named))) && errors_.first().contains(reason),
           qPrintable(errors_.first()));
  QVERIFY(opened_.isEmpty());
  QCOMPARE(ReadFile(earlier), earlierBytes);
  // The listing shows that a failed save leaves nothing else behind, such as a half-finished page
  // under another name. It is sorted because directory_iterator gives no fixed order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(photos)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  QCOMPARE(names, (std::vector<std::string>{"my_album.html", "rome.jpg"}));
}

namespace {

// Throws from its event handler, once with a standard exception and once with a plain int, since a
// handler that catches only std::exception would let the second one through. Other events go to
// QObject as usual.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("thrown by an event handler");
    if (event->type() == QEvent::User + 1) throw 42;
    return QObject::event(event);
  }
};

}  // namespace

void WindowTest::errorEscapingAnyEventGoesToTheErrorBox() {
  // Ordinary Qt code does not survive an exception thrown through event delivery, so the rest of
  // the test makes sense only with this application class.
  QVERIFY(dynamic_cast<GuiApplication*>(QCoreApplication::instance()) != nullptr);
  ThrowingObject object;
  QEvent user(QEvent::User);
  // One event is delivered directly and the other through the queue, so both ways are covered. The
  // direct one may live on the stack; the posted one must come from new, because Qt's queue takes
  // ownership of it.
  QApplication::sendEvent(&object, &user);
  QApplication::postEvent(&object, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
  QCoreApplication::processEvents();
  // The int carries no message, so its entry is an empty string; it still has to reach the box.
  QCOMPARE(errors_, (QStringList{QStringLiteral("thrown by an event handler"), QString()}));
}

void WindowTest::errorBoxHasTheTitleAnErrorIconAndOneButton() {
  // Removing the seam makes ShowErrorBox open its real box.
  SetErrorBoxSeam({});
  QString seen;
  // The box blocks its caller in an event loop of its own. The zero timer is queued beforehand and
  // fires inside that loop, where it reads the box and closes it. If it finds no box, seen stays
  // empty and the comparison fails.
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // The parts are joined into one string, so a failure shows them all together. The three 1s
    // stand for the critical icon, one button in total, and that button being OK.
    seen = box->windowTitle() + u'|' + box->text() + u'|' +
           QString::number(box->icon() == QMessageBox::Critical) + u'|' +
           QString::number(box->buttons().size()) + u'|' +
           QString::number(box->standardButtons() == QMessageBox::Ok);
    box->accept();
  });
  ShowErrorBox("Cannot open the file");
  QCOMPARE(seen, QStringLiteral("Velquist|Cannot open the file|1|1|1"));
}

void WindowTest::messageBoxHasTheTitleAndOneButton() {
  // Made without services, so the window uses its own real message box instead of the recording
  // one from MakeWindow.
  TForm1 window(folder_->path());
  QString seen;
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = box->windowTitle() + u'|' + box->text() + u'|' +
           QString::number(box->standardButtons() == QMessageBox::Ok);
    box->accept();
  });
  window.ShowMessage("You select too many files! The max files count is 1000.");
  QCOMPARE(seen,
           QStringLiteral("Velquist|You select too many files! The max files count is 1000.|1"));
}

void WindowTest::boxesShowTheirTextAsPlainText_data() {
  QTest::addColumn<bool>("errorBox");
  QTest::addColumn<QString>("text");
  // A folder name may contain something that looks like a tag. A label that guesses the format
  // could take <b> as bold and drop it, and the person would read a path that does not exist.
  const QString folder = QStringLiteral("Cannot open the file /home/a<b>c/x.jpg");
  const QString markup = QStringLiteral("<html><i>Tom</i> &amp; Jerry</html>");
  QTest::newRow("error box, folder a<b>c") << true << folder;
  QTest::newRow("error box, markup") << true << markup;
  QTest::newRow("message box, folder a<b>c") << false << folder;
  QTest::newRow("message box, markup") << false << markup;
}

void WindowTest::boxesShowTheirTextAsPlainText() {
  QFETCH(bool, errorBox);
  QFETCH(QString, text);
  SetErrorBoxSeam({});
  TForm1 window(folder_->path());
  QString seen;
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // This is the name Qt itself gives the label inside a message box. If it cannot be found, seen
    // becomes "no label", which fails with a readable reason.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen = label == nullptr ? QStringLiteral("no label")
                            : QString::number(label->textFormat()) + u'|' + label->text();
    box->accept();
  });
  if (errorBox) {
    ShowErrorBox(ToUtf8(text));
  } else {
    window.ShowMessage(ToUtf8(text));
  }
  QCOMPARE(seen, QString::number(Qt::PlainText) + u'|' + text);
}

void WindowTest::openDialogAsksWithTheTitleAndFilterAndReturnsThePicks() {
  TForm1 window(folder_->path());
  // The dialog accepts existing files only, so the two must be there; their content plays no part.
  WriteFile(folder_->path() / "b.jpg", "");
  WriteFile(folder_->path() / "a.JPG", "");
  QString seen;
  // Runs inside the dialog's own event loop, as PickFiles does not return until the dialog is
  // closed.
  QTimer::singleShot(0, [&] {
    QFileDialog* dialog = window.OpenDialog1;
    seen = dialog->windowTitle() + u'|' + dialog->selectedNameFilter() + u'|' +
           QString::number(dialog->testOption(QFileDialog::HideNameFilterDetails));
    dialog->setDirectory(PathToQString(folder_->path()));
    // Several names are entered as quoted strings in one line. The order is b before a on purpose:
    // the picks are expected back in this order, not sorted.
    dialog->selectFile(QStringLiteral("\"b.jpg\" \"a.JPG\""));
    // accept() is protected in QFileDialog, but as a slot it can be called by name through the
    // meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  std::vector<fs::path> picked;
  // The filter holds a description and its patterns, separated by a bar, with semicolons between
  // the patterns.
  const OpenDialogSettings settings{
      "Open photos files:",
      "Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif)"
      "|*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif",
      1};

  QVERIFY(window.PickFiles(settings, picked));

  // The dialog shows the filter's description alone.
  QCOMPARE(seen, QStringLiteral("Open photos files:|Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;"
                                "*.heif;*.hif;*.avif)|1"));
  QCOMPARE(picked, (std::vector<fs::path>{folder_->path() / "b.jpg", folder_->path() / "a.JPG"}));

  QTimer::singleShot(0, [&] { QMetaObject::invokeMethod(window.OpenDialog1, "reject"); });
  picked.clear();
  // After a rejected dialog the call returns false and leaves the list empty, which is how a
  // caller tells a cancel from a choice.
  QVERIFY(!window.PickFiles(settings, picked));
  QVERIFY(picked.empty());
}

void WindowTest::dialogFilterListsPhotosInAnyLetterCase() {
  const QStringList filters = DialogNameFilters(
      "Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif)"
      "|*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif");
  QCOMPARE(filters.size(), 1);
  // Qt takes the patterns from the final parentheses and shows the description before them.
  QVERIFY(filters.first().startsWith(
      QStringLiteral("Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif) (")));
  // Takes what follows the last opening parenthesis and drops the closing one, leaving the
  // patterns separated by spaces. Counting from the end matters because the description has
  // parentheses of its own.
  const QString patterns = filters.first().section(u'(', -1).chopped(1);
  const auto listed = [&](const QString& name) {
    for (const QString& pattern : patterns.split(u' ')) {
      // The converted expression has to match the whole name and respects upper and lower case.
      // IMG_0001.JPG therefore passes only if the patterns themselves allow for capitals, which is
      // what this test is about.
      const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
      if (glob.match(name).hasMatch()) return true;
    }
    return false;
  };
  for (const char* name : {"a.jpg", "IMG_0001.JPG", "b.Jpeg", "scan.TIF", "scan.tiff", "c.RAW",
                           "IMG_0002.HEIC", "d.heif", "DSC00001.HIF", "e.Avif"}) {
    QVERIFY2(listed(QString::fromLatin1(name)), name);
  }
  // Near misses: an ending without a dot, a photo ending in the middle of the name, and endings
  // one letter too long or too short.
  for (const char* name : {"a.png", "jpg", "a.jpg.txt", "a.tifff", "a.heics", "a.hi"}) {
    QVERIFY2(!listed(QString::fromLatin1(name)), name);
  }
}

namespace {

// Three sample photos in `folder`, with a file the dialog's filter would not show.
void MakeTrip(const fs::path& folder) {
  fs::create_directories(folder);
  for (const char* name : {"eiffel.jpg", "rome.jpg", "no-gps.jpg"}) {
    fs::copy_file(SamplePhoto(name), folder / name);
  }
  // An import of the folder leaves this file out, while naming it directly has it read like a
  // photo; the command line test relies on both.
  WriteFile(folder / "notes.txt", "not a photo");
}

QList<QUrl> FileUrls(const std::vector<fs::path>& paths) {
  QList<QUrl> urls;
  for (const fs::path& path : paths) urls.append(QUrl::fromLocalFile(PathToQString(path)));
  return urls;
}

// Drags `urls` over the window and drops them; whether the window took the drag and the drop.
std::pair<bool, bool> DragAndDrop(TForm1& window, const QList<QUrl>& urls) {
  // The events only point at this object, so it has to live until both have been delivered.
  QMimeData data;
  data.setUrls(urls);
  const QPoint inside(window.width() / 2, window.height() / 2);
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The drop is sent even when the drag was refused, which a desktop would not do. That way the
  // window's own check at the drop is tested too.
  QCoreApplication::sendEvent(&window, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

// The "file_N: name" lines of the log.
QStringList FileLines(const QPlainTextEdit* memo) {
  // Leaves the dates, results and header out, so a test can compare which files were read and in
  // what order without the samples' details.
  return LogLines(memo).filter(QRegularExpression(QStringLiteral("^file_\\d+: ")));
}

}  // namespace

void WindowTest::commandLinePhotosAndFoldersAreImportedWithoutTheDialog() {
  const fs::path trip = folder_->path() / "trip";
  MakeTrip(trip);
  const fs::path extra = folder_->path() / "extra";
  fs::create_directories(extra);
  fs::copy_file(SamplePhoto("rome.jpg"), extra / "later.JPG");
  const std::string single = (extra / "later.JPG").string();
  const std::string notes = (trip / "notes.txt").string();
  const std::unique_ptr<TForm1> window = MakeWindow();
  // The spy is attached before the import is asked for, so the signal cannot slip by unnoticed.
  QSignalSpy finished(window.get(), &TForm1::RunFinished);

  // A photo first (it fixes the page's folder), then a folder, then a file the filter would
  // hide, which is read as a picked file would be.
  window->ShowAndImport(ParseArguments({single, trip.string(), notes}));
  QVERIFY(window->isVisible());
  // wait() counts only a signal that arrives while it is waiting, so this also shows that the
  // import finishes after ShowAndImport has returned.
  QVERIFY(finished.wait(20000));

  QVERIFY(errors_.isEmpty());
  QVERIFY(messages_.isEmpty());
  QCOMPARE(LogLines(window->Memo1).mid(0, 3), kHeader);
  // The arguments keep their order, and the folder is replaced by its photos sorted by name. The
  // folder's own notes.txt is left out there; file_5 is the one named as an argument.
  QCOMPARE(FileLines(window->Memo1),
           (QStringList{QStringLiteral("file_1: later.JPG"), QStringLiteral("file_2: eiffel.jpg"),
                        QStringLiteral("file_3: no-gps.jpg"), QStringLiteral("file_4: rome.jpg"),
                        QStringLiteral("file_5: notes.txt")}));
  // Five files are read and three added: later.JPG, which is a copy of rome.jpg, then eiffel.jpg
  // and rome.jpg. The other two give no position.
  QVERIFY(LogLines(window->Memo1).contains(QStringLiteral("Total added 3 photos in this album.")));
  const fs::path page = extra / "my_album.html";
  QVERIFY(fs::exists(page));
  QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(PathToQString(page))});
  QVERIFY(window->Button1->isEnabled());

  // --no-open writes the page and opens nothing.
  const std::unique_ptr<TForm1> quiet = MakeWindow();
  QSignalSpy quietFinished(quiet.get(), &TForm1::RunFinished);
  // The page of the first run is removed so that finding it again proves the second run wrote it.
  fs::remove(page);
  quiet->ShowAndImport(ParseArguments({"--no-open", single}));
  QVERIFY(quietFinished.wait(20000));
  QVERIFY(fs::exists(page));
  // Both windows record into the same list, so a count still at 1 means the quiet run opened
  // nothing.
  QCOMPARE(opened_.size(), 1);
}

void WindowTest::droppedPhotosOrAFolderRunTheImport_data() {
  QTest::addColumn<bool>("folder");
  QTest::newRow("photos") << false;
  QTest::newRow("a folder") << true;
}

void WindowTest::droppedPhotosOrAFolderRunTheImport() {
  QFETCH(bool, folder);
  const fs::path trip = folder_->path() / "trip";
  MakeTrip(trip);
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  // Attached before the drop, since the drop is what starts the run.
  QSignalSpy finished(window.get(), &TForm1::RunFinished);

  const QList<QUrl> urls =
      folder ? FileUrls({trip}) : FileUrls({trip / "rome.jpg", trip / "eiffel.jpg"});
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &enter);
  QVERIFY(enter.isAccepted());
  // The log shows that the window takes the drop, and goes back once it is dropped.
  const QColor idle = window->Memo1->palette().color(QPalette::ToolTipBase);
  // The log's usual background is the tool tip colour, so a different Base during the drag is the
  // visible sign that a drop would be taken.
  QVERIFY(window->Memo1->palette().color(QPalette::Base) != idle);
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(window->Memo1->palette().color(QPalette::Base), idle);
  // The drop event returns before the import is over, and the signal is still to come. The
  // desktop's drag is thus not held up for the length of a run.
  QVERIFY(finished.wait(20000));

  QVERIFY(errors_.isEmpty());
  // Dropped files keep the order in which they were dropped, while a folder's photos are sorted by
  // name and its notes.txt is ignored.
  const QStringList expected =
      folder
          ? QStringList{QStringLiteral("file_1: eiffel.jpg"), QStringLiteral("file_2: no-gps.jpg"),
                        QStringLiteral("file_3: rome.jpg")}
          : QStringList{QStringLiteral("file_1: rome.jpg"), QStringLiteral("file_2: eiffel.jpg")};
  QCOMPARE(FileLines(window->Memo1), expected);
  // In both rows the first photo lies in the trip folder, so the page is written there and lists
  // the same two photos in the same order.
  const fs::path page = trip / "my_album.html";
  QVERIFY(ReadFile(page).find(R"(names="rome.jpg","eiffel.jpg")") != std::string::npos);
  QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(PathToQString(page))});
}

void WindowTest::dragsOfAnythingButLocalFilesAreRefused() {
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);
  // No address at all, a web address, and a mix. The mix shows that one address that is not a
  // local file refuses the whole drag, instead of importing just the part that could be read.
  const QList<QList<QUrl>> refused = {
      {},
      {QUrl(QStringLiteral("https://example.org/a.jpg"))},
      {QUrl::fromLocalFile(PathToQString(SamplePhoto("rome.jpg"))),
       QUrl(QStringLiteral("https://example.org/a.jpg"))},
  };
  for (const QList<QUrl>& urls : refused) {
    QCOMPARE(DragAndDrop(*window, urls), std::make_pair(false, false));
  }
  // An import started by a drop runs later from the event loop, so the log is looked at only after
  // the loop has had time to run one.
  QTest::qWait(50);
  QCOMPARE(window->Memo1->toPlainText(), QStringLiteral("[log window]\n"));
}

void WindowTest::duringARunDropsAndAddPhotosAreRefusedAndProgressIsShown() {
  const fs::path trip = folder_->path() / "trip";
  MakeTrip(trip);
  const std::unique_ptr<TForm1> window = MakeWindow();
  ShowWindow(*window);

  QStringList seen;
  // Called twice in this run, from the dialog and from the opener, and adds four entries each
  // time. It refers to local variables of this test.
  whileRunning_ = [&] {
    seen.append(QStringLiteral("running=%1 button=%2 menu=%3")
                    .arg(window->RunInProgress())
                    .arg(window->Button1->isEnabled())
                    .arg(window->AddPhotos1->isEnabled()));
    // Tries a drop in the middle of the run; both flags have to come back false.
    const auto [entered, dropped] = DragAndDrop(*window, FileUrls({trip}));
    seen.append(QStringLiteral("drag=%1 drop=%2").arg(entered).arg(dropped));
    // At the dialog the number of photos is not known yet, so no progress is visible. At the
    // opening of the page the label still shows the last photo.
    seen.append(window->ProgressLabel->isVisible() ? window->ProgressLabel->text()
                                                   : QStringLiteral("no progress"));
    // The log already holds what the run has written so far.
    seen.append(QStringLiteral("logged %1").arg(FileLines(window->Memo1).size()));
  };
  picks_.push_back(std::vector<fs::path>{trip / "rome.jpg", trip / "eiffel.jpg"});
  window->AddPhotos1->trigger();

  // Asked at the dialog, before any photo, and at the opening of the page, after the last.
  QCOMPARE(seen, (QStringList{
                     QStringLiteral("running=1 button=0 menu=0"), QStringLiteral("drag=0 drop=0"),
                     QStringLiteral("no progress"), QStringLiteral("logged 0"),
                     QStringLiteral("running=1 button=0 menu=0"), QStringLiteral("drag=0 drop=0"),
                     QStringLiteral("photo 2 of 2"), QStringLiteral("logged 2")}));
  QCOMPARE(opened_.size(), 1);
  // The refused drops started nothing, now or later; once the run is over all is back.
  QTest::qWait(50);
  // A drop that had been put off instead of refused would have started a new run by now and
  // replaced these two lines with the folder's three photos.
  QCOMPARE(FileLines(window->Memo1),
           (QStringList{QStringLiteral("file_1: rome.jpg"), QStringLiteral("file_2: eiffel.jpg")}));
  QVERIFY(!window->RunInProgress());
  QVERIFY(window->Button1->isEnabled());
  QVERIFY(window->AddPhotos1->isEnabled());
  QVERIFY(window->ProgressLabel->isHidden());
  // Cleared before the next run; otherwise the hook would be called again when that run opens its
  // page.
  whileRunning_ = nullptr;
  QSignalSpy finished(window.get(), &TForm1::RunFinished);
  // The same drop is now taken. No pick is queued, so this run would fail if it asked the dialog
  // for files.
  QCOMPARE(DragAndDrop(*window, FileUrls({trip})), std::make_pair(true, true));
  QVERIFY(finished.wait(20000));
}

}  // namespace velquist

// The application object comes first because widgets need one, and it has to be a GuiApplication
// for the test of escaping errors. The result of qExec becomes the exit status, which is 0 when
// nothing failed.
int main(int argc, char** argv) {
  velquist::GuiApplication application(argc, argv);
  velquist::WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
