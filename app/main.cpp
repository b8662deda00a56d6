// SPDX-License-Identifier: MIT
// velquist: the window. Data files are found beside the executable. Photos and folders given
// on the command line (as velquist-cli takes them) are made into an album at once.
#include <QIcon>
#include <QString>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "app/Unit1.h"
#include "app/build_settings.h"
#include "app/cli/arguments.h"
#include "platform/error_box.h"
#include "platform/gui_application.h"
#include "platform/gui_text.h"
#include "platform/paths.h"

namespace {

constexpr char ProgramName[] = "velquist";

constexpr char Usage[] =
    "Usage: velquist [--no-open] [--template FILE] [PHOTO...]\n"
    "Shows the Velquist window. PHOTOs and folders given are made into an album at once, as\n"
    "if picked with Add Photos; the options are those of velquist-cli.\n";

// --help and --version answer without a display, so before the application object, which needs
// one; they count only before a "--".
bool AnswerHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return false;
    if (argument == "--help" || argument == "-h") {
      std::printf("%s", Usage);
      return true;
    }
    if (argument == "--version") {
      std::printf("%s %s\n", ProgramName, velquist::ProgramVersion);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerHelpOrVersion(argc, argv)) return 0;
  velquist::GuiApplication application(argc, argv);
  QApplication::setApplicationName(velquist::ToQString(velquist::ApplicationTitle));
  QApplication::setApplicationVersion(velquist::ToQString(velquist::ProgramVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("velquist"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/velquist/velquist.png")));

  // Qt has taken its own options out of argv by now; no argument is the plain window.
  velquist::Options options;
  if (argc > 1) {
    try {
      options = velquist::ParseArguments(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const velquist::UsageError& error) {
      std::fprintf(stderr, "%s: %s\n%s", ProgramName, error.what(), Usage);
      return 2;
    }
  }

  // Whatever escapes the start-up is shown like any other error, and the program still ends
  // normally.
  try {
    velquist::TForm1 form(velquist::ExecutableFolder());
    form.ShowAndImport(options);
    QApplication::exec();
  } catch (const std::exception& error) {
    velquist::ShowErrorBox(velquist::ToQString(error.what()));
  } catch (...) {
    velquist::ShowErrorBox(QString());
  }
  return 0;
}
