// SPDX-License-Identifier: MIT
// The program's error box, and the guard that brings every escaping error to it.
#ifndef VELQUIST_PLATFORM_ERROR_BOX_H
#define VELQUIST_PLATFORM_ERROR_BOX_H

#include <QString>
#include <functional>

namespace velquist {

// The caption of every message box and error box of the program.
inline constexpr char ApplicationTitle[] = "Velquist";

// Shows `message`, as plain text, in a modal box captioned ApplicationTitle, with an error icon
// and one OK button, and returns when the user closes it.
void ShowErrorBox(const QString& message);

// What ShowErrorBox does instead of showing a box, for tests; an empty function brings the
// real box back. Returns the seam that was set before.
using ErrorBoxSeam = std::function<void(const QString& message)>;
ErrorBoxSeam SetErrorBoxSeam(ErrorBoxSeam seam);

// Runs `action`. An exception that escapes it goes to the error box (its message, or an empty
// text when it is no std::exception) and no further, so the program carries on. Qt leaves an
// exception thrown through its own frames undefined, so each call from Qt into the program's
// code (a slot, an event handler) runs inside this guard.
void RunGuarded(const std::function<void()>& action) noexcept;

// A slot for QObject::connect that runs `handler` of `object` inside RunGuarded.
template <class Object>
auto GuardedSlot(Object* object, void (Object::*handler)()) {
  return [object, handler] { RunGuarded([object, handler] { (object->*handler)(); }); };
}

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_ERROR_BOX_H
