// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QMoveEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextOption>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "album/dialog_filter.h"
#include "app/form_design.h"
#include "platform/desktop.h"
#include "platform/error_box.h"
#include "platform/gui_text.h"

namespace velquist {

namespace {

// The design's sizes are for 96 dpi; Qt scales them on denser screens.
void SetGeometry(QWidget* widget, const DesignRect& rect) {
  widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

// "*.jpg" -> "*.[jJ][pP][gG]": Qt's dialog matches the letter case of the file system.
QString AnyCasePattern(std::string_view pattern) {
  QString result;
  for (const QChar c : ToQString(pattern)) {
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      result += u'[';
      result += c.toLower();
      result += c.toUpper();
      result += u']';
    } else {
      result += c;
    }
  }
  return result;
}

// The lines go at the very end, each followed by its line break; the insertion point ends
// behind them, which keeps the newest line in view.
void AppendToMemo(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  QString text;
  for (const std::string& line : lines) {
    text += ToQString(line);
    text += u'\n';
  }
  QTextCursor cursor(memo->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

// The local files and folders of a drag, or none when anything in it is not one.
std::vector<std::filesystem::path> DraggedPaths(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) return {};
    paths.push_back(QStringToPath(url.toLocalFile()));
  }
  return paths;
}

}  // namespace

// The controller's toolkit: Qt's queued calls to the window's thread, the window's widgets,
// and its services for the person and the desktop.
class TForm1::Toolkit final : public WindowToolkit {
 public:
  explicit Toolkit(TForm1& form) : form_(form) {}

  // Each post goes to the controller, with the window as the context: what is still queued
  // when the window goes is dropped with it.
  void PostHandOver() override {
    QMetaObject::invokeMethod(
        &form_, [&form = form_] { form.controller_.HandOver(); }, Qt::QueuedConnection);
  }

  void PostRunEnded() override {
    QMetaObject::invokeMethod(
        &form_, [&form = form_] { form.controller_.RunThreadEnded(); }, Qt::QueuedConnection);
  }

  void RunOnWindowThread(const std::function<void()>& call) override {
    QMetaObject::invokeMethod(&form_, call, Qt::BlockingQueuedConnection);
  }

  void PostStartRun() override {
    QTimer::singleShot(0, &form_, [&form = form_] {
      RunGuarded([&form] { form.controller_.StartScheduledRun(); });
    });
  }

  std::optional<int> TurnLoopUntil(const std::function<bool()>& finished) override {
    // No QEventLoop of its own: once the application quits, QEventLoop::exec returns at once
    // every time, and such a loop would spin without ever handling the run's end. A quit
    // during the run stays with the application's loop, which ends once the run is over.
    while (!finished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::nullopt;
  }

  // The show event runs FormShow.
  void Show() override { form_.show(); }

  void SetCaption(const std::string& text) override { form_.setWindowTitle(CaptionText(text)); }

  void SetRunControlsEnabled(bool enabled) override {
    form_.Button1->setEnabled(enabled);
    form_.AddPhotos1->setEnabled(enabled);
    form_.AddTrack1->setEnabled(enabled);
  }

  void ShowProgress(const std::string& text) override {
    form_.ProgressLabel->setText(ToQString(text));
    form_.ProgressLabel->show();
  }

  void HideProgress() override {
    form_.ProgressLabel->hide();
    form_.ProgressLabel->clear();
  }

  void ClearLog() override { form_.Memo1->clear(); }

  void AppendLines(const std::vector<std::string>& lines) override {
    AppendToMemo(form_.Memo1, lines);
  }

  void RunEnded() override { emit form_.RunFinished(); }

  void Close() override { form_.close(); }

  // Exit's status 0 is Qt's own quit, which closes the windows first; no other comes here
  // from Qt, whose loop keeps a quit during a run itself.
  void Quit(int exitCode) override {
    if (exitCode == 0) {
      QCoreApplication::quit();
    } else {
      QCoreApplication::exit(exitCode);
    }
  }

  bool PickFiles(const OpenDialogSettings& settings,
                 std::vector<std::filesystem::path>& picked) override {
    return form_.services_.pickFiles(settings, picked);
  }

  void ShowMessage(const std::string& text) override {
    form_.services_.showMessage(ToQString(text));
  }

  void OpenDocument(const std::filesystem::path& document) override {
    form_.services_.open(DocumentUrl(document));
  }

  void OpenAddress(const std::string& address) override {
    form_.services_.open(QUrl(ToQString(address)));
  }

 private:
  TForm1& form_;
};

QStringList DialogNameFilters(std::string_view filter) {
  QStringList nameFilters;
  for (const DialogFilterEntry& entry : ParseDialogFilter(filter)) {
    QStringList patterns;
    for (const std::string& pattern : entry.patterns) patterns.append(AnyCasePattern(pattern));
    // The dialog shows the description alone (HideNameFilterDetails) and matches the
    // patterns of the final parentheses.
    nameFilters.append(ToQString(entry.description) + QStringLiteral(" (") + patterns.join(u' ') +
                       u')');
  }
  return nameFilters;
}

TForm1::TForm1(std::filesystem::path programFolder, WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      toolkit_(std::make_unique<Toolkit>(*this)),
      controller_(std::move(programFolder), *toolkit_),
      HomePageAddress(controller_.HomePageAddress),
      VersionFilePath(controller_.VersionFilePath),
      services_(std::move(services)) {
  CreateForm();
  CreatePanel();
  CreateMenu();
  CreateStatusBar();
  CreateOpenDialog();
  setAcceptDrops(true);
  if (!services_.pickFiles) {
    services_.pickFiles = [this](const OpenDialogSettings& settings,
                                 std::vector<std::filesystem::path>& picked) {
      return RunOpenDialog(settings, picked);
    };
  }
  if (!services_.showMessage) {
    services_.showMessage = [this](const QString& text) { RunMessageBox(text); };
  }
  if (!services_.open) services_.open = &OpenWithDesktop;
  // The window's size follows its fixed parts: it can be neither resized nor maximised.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
}

TForm1::~TForm1() = default;

void TForm1::CreateForm() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ToQString(ApplicationTitle));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(QStringLiteral(":/velquist/velquist.png")));
  QFont font;
  font.setFamilies(
      {ToQString(FontFamily), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(FontPixelHeight);
  setFont(font);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  colours.setColor(QPalette::WindowText, colours.color(QPalette::ButtonText));
  setPalette(colours);
}

void TForm1::CreatePanel() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedSize(ClientWidth, PanelHeight);
  setCentralWidget(Panel1);

  Memo1 = new QPlainTextEdit(Panel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  SetGeometry(Memo1, Memo1Rect);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setFocusPolicy(Qt::StrongFocus);
  // The log only grows; an undo history of it would only take memory.
  Memo1->setUndoRedoEnabled(false);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette colours = Memo1->palette();
  colours.setColor(QPalette::Base, colours.color(QPalette::ToolTipBase));
  colours.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(colours);
  Memo1->setPlainText(ToQString(InitialLogLine) + u'\n');

  Button1 = new QPushButton(ToQString(Button1Caption), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  SetGeometry(Button1, Button1Rect);
  Button1->setAutoDefault(false);
  Button1->setDefault(false);
  connect(Button1, &QPushButton::clicked, this,
          GuardedSlot(&controller_, &WindowController::Button1Click));

  ProgressLabel = new QLabel(Panel1);
  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  SetGeometry(ProgressLabel, ProgressLabelRect);
  ProgressLabel->hide();

  setTabOrder(Memo1, Button1);
}

void TForm1::CreateMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

  const auto addItem = [this](QMenu* menu, QAction*& item, const char* name, const QString& caption,
                              void (WindowController::*handler)()) {
    item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, GuardedSlot(&controller_, handler));
  };
  const auto addSeparator = [](QMenu* menu, QAction*& item, const char* name) {
    item = menu->addSeparator();
    item->setObjectName(QString::fromLatin1(name));
  };

  File1 = MainMenu1->addMenu(ToQString(File1Caption));
  File1->setObjectName(QStringLiteral("File1"));
  addItem(File1, AddPhotos1, "AddPhotos1", ToQString(AddPhotos1Caption),
          &WindowController::AddPhotos1Click);
  addItem(File1, AddTrack1, "AddTrack1", ToQString(AddTrack1Caption),
          &WindowController::AddTrack1Click);
  addSeparator(File1, N1, "N1");
  addItem(File1, Exit1, "Exit1", ToQString(Exit1Caption), &WindowController::Exit1Click);

  Help1 = MainMenu1->addMenu(ToQString(Help1Caption));
  Help1->setObjectName(QStringLiteral("Help1"));
  addItem(Help1, Readme1, "Readme1", ToQString(Readme1Caption), &WindowController::Readme1Click);
  addSeparator(Help1, N4, "N4");
  addItem(Help1, Homepage1, "Homepage1", ToQString(Homepage1Caption),
          &WindowController::Homepage1Click);
  addSeparator(Help1, N3, "N3");
  addItem(Help1, OnlineHelp1, "OnlineHelp1", ToQString(OnlineHelp1Caption),
          &WindowController::OnlineHelp1Click);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = statusBar();
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(StatusBarHeight);
  StatusBar1->setSizeGripEnabled(false);
  // A widget of its own, not a status message: hovering a menu item would clear a message.
  StatusBarPanel = new QLabel(ToQString(StatusBarText()), StatusBar1);
  StatusBarPanel->setObjectName(QStringLiteral("StatusBarPanel"));
  StatusBar1->addWidget(StatusBarPanel, 1);
}

void TForm1::CreateOpenDialog() {
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setOption(QFileDialog::HideNameFilterDetails, true);
  OpenDialog1->setSizeGripEnabled(true);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A restore from the task bar is the window system's (spontaneous) show, not a new showing.
  if (event->spontaneous()) return;
  RunGuarded([this] { controller_.FormShow(); });
  CentreOnScreen();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Some window systems frame a window only once it is on the screen, after the show event;
  // the frame then arrives as a move, and the window is centred once more by its whole frame.
  if (!centredWithFrame_ || windowHandle() == nullptr) return;
  if (windowHandle()->frameMargins() == *centredWithFrame_) return;
  CentreOnScreen();
}

void TForm1::CentreOnScreen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  // The client area alone is all that geometry() knows of the window; the borders and the
  // title bar come from the window system.
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  // Borders not known yet may still come; known ones are final. Set before the move, whose
  // own move event comes back here.
  if (frame.isNull()) {
    centredWithFrame_ = frame;
  } else {
    centredWithFrame_.reset();
  }
  move(CentredFramePosition(screen->availableGeometry(), size(), frame));
}

void TForm1::ShowAndImport(const Options& options) { controller_.ShowAndImport(options); }

void TForm1::ImportGiven(std::vector<std::filesystem::path> paths) {
  controller_.ImportGiven(std::move(paths));
}

bool TForm1::RunInProgress() const { return controller_.RunInProgress(); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (!controller_.CloseRequested()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!controller_.AcceptsDrop(DraggedPaths(event->mimeData()))) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  ShowDropTarget(true);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (controller_.RunInProgress()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TForm1::dragLeaveEvent(QDragLeaveEvent* event) {
  ShowDropTarget(false);
  QMainWindow::dragLeaveEvent(event);
}

void TForm1::dropEvent(QDropEvent* event) {
  ShowDropTarget(false);
  std::vector<std::filesystem::path> paths = DraggedPaths(event->mimeData());
  if (!controller_.AcceptsDrop(paths)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  controller_.DropFiles(std::move(paths));
}

void TForm1::ShowDropTarget(bool shown) {
  // The log lights up while photos are held over the window.
  QPalette colours = Memo1->palette();
  colours.setColor(QPalette::Base, shown ? colours.color(QPalette::Highlight).lighter(170)
                                         : colours.color(QPalette::ToolTipBase));
  Memo1->setPalette(colours);
}

void TForm1::ClearLog() { controller_.ClearLog(); }

void TForm1::AppendLog(const std::string& line) { controller_.AppendLog(line); }

bool TForm1::PickFiles(const OpenDialogSettings& settings,
                       std::vector<std::filesystem::path>& picked) {
  return controller_.PickFiles(settings, picked);
}

void TForm1::ShowMessage(const std::string& text) { controller_.ShowMessage(text); }

bool TForm1::RunOpenDialog(const OpenDialogSettings& settings,
                           std::vector<std::filesystem::path>& picked) {
  OpenDialog1->setWindowTitle(ToQString(settings.title));
  const QStringList nameFilters = DialogNameFilters(settings.filter);
  OpenDialog1->setNameFilters(nameFilters);
  if (settings.filterIndex >= 1 && settings.filterIndex <= nameFilters.size()) {
    OpenDialog1->selectNameFilter(nameFilters.at(settings.filterIndex - 1));
  }
  if (OpenDialog1->exec() != QDialog::Accepted) return false;
  for (const QString& file : OpenDialog1->selectedFiles()) picked.push_back(QStringToPath(file));
  return true;
}

void TForm1::RunMessageBox(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ToQString(ApplicationTitle), text, QMessageBox::Ok, this);
  // Texts name files and folders, which may hold anything that looks like markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString CaptionText(std::string_view text) {
  return ToQString(text).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QPoint CentredFramePosition(const QRect& available, const QSize& clientSize,
                            const QMargins& frame) {
  QRect frameRect(QPoint(0, 0), clientSize.grownBy(frame));
  frameRect.moveCenter(available.center());
  return frameRect.topLeft();
}

}  // namespace velquist
