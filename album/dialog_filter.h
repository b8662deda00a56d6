// SPDX-License-Identifier: MIT
// The open dialog's filter text, "Description|pattern;pattern|Description|pattern...", read
// once for every front end: the window's dialog and the command line's folder expansion.
#ifndef VELQUIST_ALBUM_DIALOG_FILTER_H
#define VELQUIST_ALBUM_DIALOG_FILTER_H

#include <string>
#include <string_view>
#include <vector>

namespace velquist {

struct DialogFilterEntry {
  std::string description;
  std::vector<std::string> patterns;  // "*.jpg" and the like; never an empty one
};

// The entries of `filter`, in its order. Fields pair up as description and pattern list; a
// description left without a list at the end is no entry. Empty patterns ("*.jpg;;*.raw",
// a trailing ";") are left out.
std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_DIALOG_FILTER_H
