// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QMessageBox>

#include "platform/error_box.h"
#include "platform/gui_text.h"

namespace velquist {

void ShowToolkitErrorBox(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, ToQString(ApplicationTitle), ToQString(message),
                  QMessageBox::Ok, QApplication::activeWindow());
  // Messages name files and folders, which may hold anything that looks like markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace velquist
