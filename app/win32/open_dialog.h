// SPDX-License-Identifier: MIT
// The Win32 window's open dialog: the system's own (IFileOpenDialog), which hands back any
// number of picks with names of any length (the older one writes them into one buffer of a
// fixed size).
#ifndef VELQUIST_APP_WIN32_OPEN_DIALOG_H
#define VELQUIST_APP_WIN32_OPEN_DIALOG_H

#include <windows.h>

#include <filesystem>
#include <vector>

#include "album/import_host.h"

namespace velquist::win32 {

// Shows the multi-select open dialog over `owner` with the title and filter of `settings`.
// False when the person cancels; otherwise `picked` holds the full paths in the dialog's
// order. Raises PlatformError when the dialog fails.
bool PickWithOpenDialog(HWND owner, const OpenDialogSettings& settings,
                        std::vector<std::filesystem::path>& picked);

}  // namespace velquist::win32

#endif  // VELQUIST_APP_WIN32_OPEN_DIALOG_H
