// SPDX-License-Identifier: MIT
#include "platform/desktop.h"

#include <QDesktopServices>

#include "platform/gui_text.h"

namespace velquist {

QUrl DocumentUrl(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(PathToQString(path));
}

void OpenWithDesktop(const QUrl& url) {
  // An empty target opens nothing; the request itself is still harmless.
  if (url.isEmpty()) return;
  QDesktopServices::openUrl(url);
}

}  // namespace velquist
