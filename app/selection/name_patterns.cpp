// SPDX-License-Identifier: MIT
#include "app/selection/name_patterns.h"

#include <algorithm>
#include <optional>

#include "album/dialog_filter.h"

namespace velquist {

namespace {

// Picks the selected filter entry's patterns and matches names against one pattern at a time,
// folding only A to Z, so other letters must agree exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<std::string> SelectedPatterns(const OpenDialogSettings& settings) {
  std::vector<DialogFilterEntry> entries = ParseDialogFilter(settings.filter);
  // Raised to 1 before the cast, so that index - 1 cannot wrap.
  const auto index = static_cast<std::size_t>(std::max(settings.filterIndex, 1));
  if (index > entries.size()) return {};
  return std::move(entries[index - 1].patterns);
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::optional<std::size_t> starAt;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt) {
      // The latest star takes one more character: for "aab" and "*ab", the second a fails against
      // b, n restarts at 1 and the rest fits.
      p = *starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace velquist
