// SPDX-License-Identifier: MIT
#include "album/dialog_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquist {
namespace {

// Feeds filter strings to ParseDialogFilter and compares the pairs of description and patterns it
// returns with a table. The results are moved into a local struct with value equality, so one
// EXPECT_EQ checks the whole list, its order included.
struct Entry {
  std::string description;
  std::vector<std::string> patterns;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> Parsed(std::string_view filter) {
  std::vector<Entry> entries;
  for (DialogFilterEntry& entry : ParseDialogFilter(filter)) {
    entries.push_back({std::move(entry.description), std::move(entry.patterns)});
  }
  return entries;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in Entry's
// namespace to be used in failure messages.
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << entry.description << " |";
  for (const std::string& pattern : entry.patterns) *out << ' ' << pattern;
}

TEST(DialogFilterTest, PairsDescriptionsWithTheirPatterns) {
  // A description with no bar after it yields no entry, while "Photos|" yields one with an empty
  // pattern list. Empty patterns between or after semicolons are dropped.
  const struct {
    const char* filter;
    std::vector<Entry> entries;
  } rows[] = {
      {"Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif)"
       "|*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif",
       {{"Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif)",
         {"*.jpg", "*.jpeg", "*.raw", "*.tiff", "*.tif", "*.heic", "*.heif", "*.hif", "*.avif"}}}},
      {"Photos|*.jpg|All files|*", {{"Photos", {"*.jpg"}}, {"All files", {"*"}}}},
      {"Photos|*.jpg;;*.raw;", {{"Photos", {"*.jpg", "*.raw"}}}},
      {"Photos|", {{"Photos", {}}}},
      {"|*.jpg", {{"", {"*.jpg"}}}},
      {"Photos|*.jpg|Left without patterns", {{"Photos", {"*.jpg"}}}},
      {"Only a description", {}},
      {"", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(Parsed(row.filter), row.entries);
  }
}

}  // namespace
}  // namespace velquist
