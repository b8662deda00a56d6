// SPDX-License-Identifier: MIT
#include "platform/error_box.h"

#include <exception>
#include <utility>

namespace velquist {
namespace {

ErrorBoxSeam& CurrentSeam() {
  static ErrorBoxSeam seam;
  return seam;
}

}  // namespace

void ShowErrorBox(const std::string& message) {
  if (const ErrorBoxSeam& seam = CurrentSeam()) {
    seam(message);
    return;
  }
  ShowToolkitErrorBox(message);
}

ErrorBoxSeam SetErrorBoxSeam(ErrorBoxSeam seam) {
  return std::exchange(CurrentSeam(), std::move(seam));
}

void RunGuarded(const std::function<void()>& action) noexcept {
  try {
    action();
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  } catch (...) {
    ShowErrorBox(std::string());
  }
}

}  // namespace velquist
