// SPDX-License-Identifier: MIT
#include "platform/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <utility>

#include "platform/gui_text.h"

namespace velquist {
namespace {

ErrorBoxSeam& CurrentSeam() {
  static ErrorBoxSeam seam;
  return seam;
}

}  // namespace

void ShowErrorBox(const QString& message) {
  if (const ErrorBoxSeam& seam = CurrentSeam()) {
    seam(message);
    return;
  }
  QMessageBox box(QMessageBox::Critical, ToQString(ApplicationTitle), message, QMessageBox::Ok,
                  QApplication::activeWindow());
  // Messages name files and folders, which may hold anything that looks like markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

ErrorBoxSeam SetErrorBoxSeam(ErrorBoxSeam seam) {
  return std::exchange(CurrentSeam(), std::move(seam));
}

void RunGuarded(const std::function<void()>& action) noexcept {
  try {
    action();
  } catch (const std::exception& error) {
    ShowErrorBox(ToQString(error.what()));
  } catch (...) {
    ShowErrorBox(QString());
  }
}

}  // namespace velquist
