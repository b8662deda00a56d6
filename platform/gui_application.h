// SPDX-License-Identifier: MIT
#ifndef VELQUIST_PLATFORM_GUI_APPLICATION_H
#define VELQUIST_PLATFORM_GUI_APPLICATION_H

#include <QApplication>

namespace velquist {

// The application object. An error that escapes the handling of any event is shown in the
// error box, after which the event loop goes on; nothing done before the error is undone.
class GuiApplication : public QApplication {
 public:
  GuiApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_GUI_APPLICATION_H
