// SPDX-License-Identifier: MIT
// Errors raised below the windows. They are not caught where they arise: they end the current
// command and reach whoever shows them (the window's error box, the CLI's stderr).
#ifndef VELQUIST_BASE_ERRORS_H
#define VELQUIST_BASE_ERRORS_H

#include <stdexcept>
#include <string>

namespace velquist {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not a number: "'<text>' is not a valid floating point value".
class ConvertError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// A file that cannot be opened, read, created or written. The message names the file's
// full path and the system's reason.
class FileError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// A list asked for a line it does not hold: "List index out of bounds (<index>)".
class ListIndexError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace velquist

#endif  // VELQUIST_BASE_ERRORS_H
