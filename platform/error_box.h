// SPDX-License-Identifier: MIT
// The program's error box, and the guard that brings every escaping error to it. The box is
// the window's toolkit's: error_box_qt.cpp on Linux, error_box_windows.cpp on Windows.
#ifndef VELQUIST_PLATFORM_ERROR_BOX_H
#define VELQUIST_PLATFORM_ERROR_BOX_H

#include <functional>
#include <string>

namespace velquist {

// The caption of every message box and error box of the program.
inline constexpr char ApplicationTitle[] = "Velquist";

// Shows `message` (UTF-8), as plain text, in a modal box captioned ApplicationTitle, with an
// error icon and one OK button, and returns when the user closes it.
void ShowErrorBox(const std::string& message);

// What ShowErrorBox does instead of showing a box, for tests; an empty function brings the
// real box back. Returns the seam that was set before.
using ErrorBoxSeam = std::function<void(const std::string& message)>;
ErrorBoxSeam SetErrorBoxSeam(ErrorBoxSeam seam);

// The toolkit's own box, which ShowErrorBox shows when no seam is set.
void ShowToolkitErrorBox(const std::string& message);

// Runs `action`. An exception that escapes it goes to the error box (its message, or an empty
// text when it is no std::exception) and no further, so the program carries on. Neither Qt
// nor the Win32 message dispatch lets an exception pass through its frames, so each call from
// the toolkit into the program's code (a slot, an event handler) runs inside this guard.
void RunGuarded(const std::function<void()>& action) noexcept;

// A slot for QObject::connect that runs `handler` of `object` inside RunGuarded.
template <class Object>
auto GuardedSlot(Object* object, void (Object::*handler)()) {
  return [object, handler] { RunGuarded([object, handler] { (object->*handler)(); }); };
}

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_ERROR_BOX_H
