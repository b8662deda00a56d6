// SPDX-License-Identifier: MIT
// velquist: the window. Data files are found beside the executable.
#include <QIcon>
#include <QString>
#include <exception>

#include "app/Unit1.h"
#include "app/build_settings.h"
#include "platform/error_box.h"
#include "platform/gui_application.h"
#include "platform/gui_text.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  velquist::GuiApplication application(argc, argv);
  QApplication::setApplicationName(velquist::ToQString(velquist::ApplicationTitle));
  QApplication::setApplicationVersion(velquist::ToQString(velquist::ProgramVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("velquist"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/velquist/velquist.png")));
  // Whatever escapes the start-up is shown like any other error, and the program still ends
  // normally.
  try {
    velquist::TForm1 form(velquist::ExecutableFolder());
    form.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    velquist::ShowErrorBox(velquist::ToQString(error.what()));
  } catch (...) {
    velquist::ShowErrorBox(QString());
  }
  return 0;
}
