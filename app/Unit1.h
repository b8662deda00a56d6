// SPDX-License-Identifier: MIT
// The main window: the log, the Add Photos button, the menu and the status bar.
#ifndef VELQUIST_APP_UNIT1_H
#define VELQUIST_APP_UNIT1_H

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/import_host.h"
#include "app/selection/arguments.h"
#include "app/window_controller.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QMoveEvent;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QStatusBar;

namespace velquist {

// The dialog's "Description|pattern;pattern" filter as Qt name filters. Qt matches patterns
// with the letter case of the file system, so each pattern is spelled to match any case
// ("*.jpg" lists IMG_0001.JPG too, as the filter promises).
QStringList DialogNameFilters(std::string_view filter);

// The caption text that shows `text` as written. Qt takes a lone "[*]" in a window title as
// its place for the "modified" mark and drops it; a doubled one stands for the three
// characters themselves.
QString CaptionText(std::string_view text);

// Where a window's frame goes so that the frame, title bar and borders included, stands in the
// middle of `available`. `frame` is the width of each border around the client area; the
// result is the frame's top left corner, which is what QWidget::move places.
QPoint CentredFramePosition(const QRect& available, const QSize& clientSize, const QMargins& frame);

// Where the window meets the person and the desktop. Each service left empty is the real one:
// the window's own open dialog, a message box over the window, the desktop's default handler.
// Tests give their own, so that nothing waits for a click and no browser starts.
struct WindowServices {
  std::function<bool(const OpenDialogSettings&, std::vector<std::filesystem::path>&)> pickFiles;
  std::function<void(const QString& text)> showMessage;
  std::function<void(const QUrl& target)> open;
};

// The window as Qt draws it. What it does is its controller's (app/window_controller.h), to
// which the window hands its events and whose toolkit it is.
class TForm1 : public QMainWindow {
  Q_OBJECT

  class Toolkit;
  // First of all members: HomePageAddress and VersionFilePath below name the controller's.
  std::unique_ptr<Toolkit> toolkit_;
  WindowController controller_;

 public:
  // `programFolder` holds the files that ship with the program (templates/, ini/,
  // readme.txt): the executable's folder. The constructor only builds the window.
  explicit TForm1(std::filesystem::path programFolder, WindowServices services = {},
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // Shows the window; with photos in `options` (velquist's command line, as velquist-cli
  // takes it), runs the import on them once the event loop runs, as if picked in the dialog.
  void ShowAndImport(const Options& options);
  // One Add Photos run on `paths` (absolute files and folders) instead of the dialog's picks.
  // The run goes on beside the event loop, so that the log grows and the window repaints
  // while it reads; the call returns when it ends. Add Photos, its menu item and drops are off
  // meanwhile.
  void ImportGiven(std::vector<std::filesystem::path> paths);
  // Whether a run is going or about to start.
  bool RunInProgress() const;

  // The log and the dialogs, as the import run sees the window.
  void ClearLog();
  void AppendLog(const std::string& line);
  bool PickFiles(const OpenDialogSettings& settings, std::vector<std::filesystem::path>& picked);
  void ShowMessage(const std::string& text);

  // The components; each carries its member name as its object name.
  QWidget* Panel1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusBarPanel = nullptr;
  // "photo 312 of 1000" beside the button while a run goes on.
  QLabel* ProgressLabel = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* AddPhotos1 = nullptr;
  QAction* AddTrack1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* Readme1 = nullptr;
  QAction* N4 = nullptr;
  QAction* Homepage1 = nullptr;
  QAction* N3 = nullptr;
  QAction* OnlineHelp1 = nullptr;

  // The home page, set by FormShow.
  const std::string& HomePageAddress;
  // ini/t.txt beside the executable, set by FormShow.
  const std::filesystem::path& VersionFilePath;

 signals:
  // A run ended, whichever way.
  void RunFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowDropTarget(bool shown);

  void CreateForm();
  void CreatePanel();
  void CreateMenu();
  void CreateStatusBar();
  void CreateOpenDialog();
  void CentreOnScreen();
  bool RunOpenDialog(const OpenDialogSettings& settings,
                     std::vector<std::filesystem::path>& picked);
  void RunMessageBox(const QString& text);

  WindowServices services_;
  // The borders the window was last centred with, while the window system may still be
  // framing it; empty once the window stands where it belongs.
  std::optional<QMargins> centredWithFrame_;
};

}  // namespace velquist

#endif  // VELQUIST_APP_UNIT1_H
