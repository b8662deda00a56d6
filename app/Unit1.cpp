// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextOption>
#include <QWindow>
#include <utility>

#include "album/dialog_filter.h"
#include "album/import_run.h"
#include "app/build_settings.h"
#include "app/data_files.h"
#include "platform/desktop.h"
#include "platform/error_box.h"
#include "platform/errors.h"
#include "platform/gui_text.h"
#include "platform/text_file.h"

namespace velquist {

std::filesystem::path TemplatePath;
std::string VersionLabel;

namespace {

constexpr char CaptionPrefix[] = "Velquist ";
constexpr char SupportPage[] = "support.htm";
constexpr char InitialLogLine[] = "[log window]";

// Sizes in pixels at 96 dpi; Qt scales them on denser screens.
constexpr int ClientWidth = 789;
constexpr int PanelHeight = 536;
constexpr int StatusBarHeight = 19;
constexpr int FontPixelHeight = 15;

QString WithoutFinalSlash(std::string_view address) {
  if (address.ends_with('/')) address.remove_suffix(1);
  return ToQString(address);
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

}  // namespace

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
      {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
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
  Memo1->setGeometry(16, 80, 761, 425);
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

  Button1 = new QPushButton(QStringLiteral("Add Photos"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(16, 24, 185, 41);
  Button1->setAutoDefault(false);
  Button1->setDefault(false);
  connect(Button1, &QPushButton::clicked, this, GuardedSlot(this, &TForm1::Button1Click));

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

  File1 = MainMenu1->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  addItem(File1, AddPhotos1, "AddPhotos1", QStringLiteral("&Add Photos..."),
          &TForm1::AddPhotos1Click);
  addSeparator(File1, N1, "N1");
  addItem(File1, Exit1, "Exit1", QStringLiteral("E&xit"), &TForm1::Exit1Click);

  Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  addItem(Help1, Readme1, "Readme1", QStringLiteral("&Readme"), &TForm1::Readme1Click);
  addSeparator(Help1, N4, "N4");
  addItem(Help1, Homepage1, "Homepage1", QStringLiteral("Home&page"), &TForm1::Homepage1Click);
  addSeparator(Help1, N3, "N3");
  addItem(Help1, OnlineHelp1, "OnlineHelp1", QStringLiteral("&Online Help"),
          &TForm1::OnlineHelp1Click);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = statusBar();
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(StatusBarHeight);
  StatusBar1->setSizeGripEnabled(false);
  // A widget of its own, not a status message: hovering a menu item would clear a message.
  StatusBarPanel = new QLabel(WithoutFinalSlash(ProductWebAddress), StatusBar1);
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
  TemplatePath = programFolder_ / TemplateFile;
  HomePageAddress = ProductWebAddress;
  VersionFilePath = programFolder_ / VersionFile;
  const TextFile versionFile = LoadTextFile(VersionFilePath);
  if (versionFile.lines.empty()) {
    throw ListIndexError("List index out of bounds (" + std::to_string(0) + ")");
  }
  VersionLabel = versionFile.lines[0];
  setWindowTitle(CaptionText(CaptionPrefix + VersionLabel));
}

void TForm1::Button1Click() { ImportRun(); }

void TForm1::AddPhotos1Click() { ImportRun(); }

void TForm1::Exit1Click() { QCoreApplication::quit(); }

void TForm1::Readme1Click() { services_.open(DocumentUrl(programFolder_ / ReadmeFile)); }

void TForm1::Homepage1Click() { services_.open(QUrl(ToQString(HomePageAddress))); }

void TForm1::OnlineHelp1Click() {
  services_.open(QUrl(ToQString(std::string(ProductWebAddress) + SupportPage)));
}

void TForm1::ImportRun() { velquist::ImportRun(*this, TemplatePath); }

void TForm1::ClearLog() { Memo1->clear(); }

void TForm1::AppendLog(const std::string& line) {
  // The line goes at the very end, followed by its line break; the insertion point ends
  // behind it, which keeps the newest line in view.
  QTextCursor cursor(Memo1->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ToQString(line) + u'\n');
  Memo1->setTextCursor(cursor);
  Memo1->ensureCursorVisible();
}

bool TForm1::PickFiles(const OpenDialogSettings& settings,
                       std::vector<std::filesystem::path>& picked) {
  return services_.pickFiles(settings, picked);
}

void TForm1::ShowMessage(const std::string& text) { services_.showMessage(ToQString(text)); }

void TForm1::OpenDocument(const std::filesystem::path& path) { services_.open(DocumentUrl(path)); }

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
