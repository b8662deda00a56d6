// SPDX-License-Identifier: MIT
#include "platform/gui_application.h"

#include "platform/error_box.h"

namespace velquist {

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunGuarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace velquist
