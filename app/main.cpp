// SPDX-License-Identifier: MIT
// velquist: the window. Data files are found beside the executable. Photos and folders given
// on the command line (as velquist-cli takes them) are made into an album at once.
#include <QIcon>
#include <QString>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/Unit1.h"
#include "app/build_settings.h"
#include "app/selection/arguments.h"
#include "app/window_arguments.h"
#include "platform/error_box.h"
#include "platform/gui_application.h"
#include "platform/gui_text.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (velquist::AnswerHelpOrVersion(std::vector<std::string_view>(argv + 1, argv + argc))) {
    return 0;
  }
  velquist::GuiApplication application(argc, argv);
  QApplication::setApplicationName(velquist::ToQString(velquist::ApplicationTitle));
  QApplication::setApplicationVersion(velquist::ToQString(velquist::ProgramVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("velquist"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/velquist/velquist.png")));

  // Qt has taken its own options out of argv by now; no argument is the plain window.
  velquist::Options options;
  if (argc > 1) {
    try {
      options = velquist::ParseArguments(std::vector<std::string_view>(argv + 1, argv + argc),
                                         /*photosRequired=*/false);
    } catch (const velquist::UsageError& error) {
      std::fprintf(stderr, "%s: %s\n%s", velquist::WindowProgramName, error.what(),
                   velquist::WindowUsage);
      return 2;
    } catch (const std::exception& error) {
      // An @LIST that cannot be read: said as velquist-cli says it, before any window.
      std::fprintf(stderr, "%s: %s\n", velquist::WindowProgramName, error.what());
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
    velquist::ShowErrorBox(error.what());
  } catch (...) {
    velquist::ShowErrorBox(std::string());
  }
  return 0;
}
