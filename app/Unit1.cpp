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
#include <exception>
#include <thread>
#include <utility>

#include "album/dialog_filter.h"
#include "album/import_run.h"
#include "app/build_settings.h"
#include "app/data_files.h"
#include "app/form_design.h"
#include "app/window_arguments.h"
#include "app/window_run_host.h"
#include "platform/desktop.h"
#include "platform/error_box.h"
#include "platform/gui_text.h"

namespace velquist {

std::filesystem::path TemplatePath;
std::string VersionLabel;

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
void AppendLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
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

// The run's host on the run's own thread, reaching the window through Qt's queued calls.
class TForm1::RunHost final : public WindowRunHost {
 public:
  RunHost(TForm1& window, std::optional<std::vector<std::filesystem::path>> given)
      : WindowRunHost(window, std::move(given)), window_(window) {}

 private:
  void PostHandOver() override {
    QMetaObject::invokeMethod(
        &window_, [this] { HandOver(); }, Qt::QueuedConnection);
  }

  void RunOnWindow(const std::function<void()>& call) override {
    QMetaObject::invokeMethod(&window_, call, Qt::BlockingQueuedConnection);
  }

  void ShowLines(const std::vector<std::string>& lines) override {
    AppendLines(window_.Memo1, lines);
  }

  TForm1& window_;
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
      programFolder_(std::move(programFolder)),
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
  connect(Button1, &QPushButton::clicked, this, GuardedSlot(this, &TForm1::Button1Click));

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
                              void (TForm1::*handler)()) {
    item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, GuardedSlot(this, handler));
  };
  const auto addSeparator = [](QMenu* menu, QAction*& item, const char* name) {
    item = menu->addSeparator();
    item->setObjectName(QString::fromLatin1(name));
  };

  File1 = MainMenu1->addMenu(ToQString(File1Caption));
  File1->setObjectName(QStringLiteral("File1"));
  addItem(File1, AddPhotos1, "AddPhotos1", ToQString(AddPhotos1Caption), &TForm1::AddPhotos1Click);
  addSeparator(File1, N1, "N1");
  addItem(File1, Exit1, "Exit1", ToQString(Exit1Caption), &TForm1::Exit1Click);

  Help1 = MainMenu1->addMenu(ToQString(Help1Caption));
  Help1->setObjectName(QStringLiteral("Help1"));
  addItem(Help1, Readme1, "Readme1", ToQString(Readme1Caption), &TForm1::Readme1Click);
  addSeparator(Help1, N4, "N4");
  addItem(Help1, Homepage1, "Homepage1", ToQString(Homepage1Caption), &TForm1::Homepage1Click);
  addSeparator(Help1, N3, "N3");
  addItem(Help1, OnlineHelp1, "OnlineHelp1", ToQString(OnlineHelp1Caption),
          &TForm1::OnlineHelp1Click);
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
  RunGuarded([this] { FormShow(); });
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

void TForm1::FormShow() {
  TemplatePath = DataFilePath(programFolder_, TemplateFile);
  HomePageAddress = ProductWebAddress;
  VersionFilePath = DataFilePath(programFolder_, VersionFile);
  VersionLabel = ReadVersionLabel(VersionFilePath);
  setWindowTitle(CaptionText(FormCaption(VersionLabel)));
}

void TForm1::Button1Click() { ImportRun(); }

void TForm1::AddPhotos1Click() { ImportRun(); }

void TForm1::Exit1Click() { QCoreApplication::quit(); }

void TForm1::Readme1Click() {
  services_.open(DocumentUrl(DataFilePath(programFolder_, ReadmeFile)));
}

void TForm1::Homepage1Click() { services_.open(QUrl(ToQString(HomePageAddress))); }

void TForm1::OnlineHelp1Click() { services_.open(QUrl(ToQString(SupportPageAddress()))); }

void TForm1::ShowAndImport(const Options& options) {
  WindowStart start = StartFromOptions(options);
  openPages_ = start.openPages;
  templateOverride_ = std::move(start.templatePath);
  show();
  if (!start.photos.empty()) ScheduleRun(std::move(start.photos));
}

void TForm1::ImportRun() { Run(std::nullopt); }

void TForm1::ImportGiven(std::vector<std::filesystem::path> paths) { Run(std::move(paths)); }

void TForm1::ScheduleRun(std::vector<std::filesystem::path> paths) {
  runScheduled_ = true;
  SetRunControlsEnabled(false);
  QTimer::singleShot(0, this, [this, paths = std::move(paths)]() mutable {
    runScheduled_ = false;
    RunGuarded([&] { Run(std::move(paths)); });
  });
}

void TForm1::Run(std::optional<std::vector<std::filesystem::path>> given) {
  if (running_) return;
  running_ = true;
  SetRunControlsEnabled(false);
  RunHost host(*this, std::move(given));
  const std::filesystem::path templatePath = templateOverride_.value_or(TemplatePath);
  std::exception_ptr error;
  bool finished = false;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      velquist::ImportRun(host, templatePath);
    } catch (...) {
      error = std::current_exception();
    }
    // Queued behind the run's last lines.
    QMetaObject::invokeMethod(
        this,
        [&] {
          finished = true;
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  // Exit (or anything else quitting the application) ends every running loop at once; this
  // one still waits for the run, and the application ends after it.
  while (!finished) loop.exec();
  worker.join();
  host.HandOver();
  running_ = false;
  ProgressLabel->hide();
  ProgressLabel->clear();
  SetRunControlsEnabled(true);
  emit RunFinished();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
  if (error) std::rethrow_exception(error);
}

void TForm1::SetRunControlsEnabled(bool enabled) {
  Button1->setEnabled(enabled);
  AddPhotos1->setEnabled(enabled);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The run still writes to this window; it closes when the run ends.
  if (running_) {
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (RunInProgress() || DraggedPaths(event->mimeData()).empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  ShowDropTarget(true);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (RunInProgress()) {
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
  if (RunInProgress() || paths.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  ScheduleRun(std::move(paths));
}

void TForm1::ShowDropTarget(bool shown) {
  // The log lights up while photos are held over the window.
  QPalette colours = Memo1->palette();
  colours.setColor(QPalette::Base, shown ? colours.color(QPalette::Highlight).lighter(170)
                                         : colours.color(QPalette::ToolTipBase));
  Memo1->setPalette(colours);
}

void TForm1::ClearLog() { Memo1->clear(); }

void TForm1::AppendLog(const std::string& line) { AppendLines(Memo1, {line}); }

void TForm1::PhotoStarted(std::size_t index, std::size_t count) {
  ProgressLabel->setText(ToQString(ProgressText(index, count)));
  ProgressLabel->show();
}

bool TForm1::PickFiles(const OpenDialogSettings& settings,
                       std::vector<std::filesystem::path>& picked) {
  return services_.pickFiles(settings, picked);
}

void TForm1::ShowMessage(const std::string& text) { services_.showMessage(ToQString(text)); }

void TForm1::OpenDocument(const std::filesystem::path& path) {
  if (openPages_) services_.open(DocumentUrl(path));
}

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
