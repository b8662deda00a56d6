// SPDX-License-Identifier: MIT
#include "album/dialog_filter.h"

namespace velquist {

namespace {

// The parts of `text` between the separators, empty ones included.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter) {
  const std::vector<std::string_view> fields = Split(filter, '|');
  std::vector<DialogFilterEntry> entries;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    DialogFilterEntry& entry = entries.emplace_back();
    entry.description = fields[i];
    for (const std::string_view pattern : Split(fields[i + 1], ';')) {
      if (!pattern.empty()) entry.patterns.emplace_back(pattern);
    }
  }
  return entries;
}

}  // namespace velquist
