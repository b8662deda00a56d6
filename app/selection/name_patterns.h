// SPDX-License-Identifier: MIT
// The file names that the window's open dialog would show under its selected filter entry.
#ifndef VELQUIST_APP_SELECTION_NAME_PATTERNS_H
#define VELQUIST_APP_SELECTION_NAME_PATTERNS_H

#include <string>
#include <string_view>
#include <vector>

#include "album/import_host.h"

namespace velquist {

// The patterns of the dialog's selected filter entry (filterIndex counts from 1; below it,
// the first entry). None when there is no such entry.
std::vector<std::string> SelectedPatterns(const OpenDialogSettings& settings);

// Whether `name` matches a dialog pattern ("*" any run, "?" any one character), letter case
// ignored as the dialog ignores it.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace velquist

#endif  // VELQUIST_APP_SELECTION_NAME_PATTERNS_H
