// SPDX-License-Identifier: MIT
#include "app/cli/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velquist {
namespace {

struct ArgumentsCase {
  const char* name;
  std::vector<std::string_view> arguments = {};
  // What the options come to, or the usage error's message.
  std::vector<std::string> photos = {};
  bool open = true;
  std::optional<std::string> templatePath = std::nullopt;
  bool help = false;
  bool version = false;
  const char* error = nullptr;
};

void PrintTo(const ArgumentsCase& row, std::ostream* out) { *out << row.name; }

class ArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ArgumentsTest, GiveTheseOptionsOrThisUsageError) {
  const ArgumentsCase& row = GetParam();
  if (row.error != nullptr) {
    try {
      ParseArguments(row.arguments);
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), row.error);
    }
    return;
  }
  const Options options = ParseArguments(row.arguments);
  EXPECT_EQ(options.photos, row.photos);
  EXPECT_EQ(options.open, row.open);
  EXPECT_EQ(options.templatePath.has_value(), row.templatePath.has_value());
  if (options.templatePath && row.templatePath) {
    EXPECT_EQ(options.templatePath->native(), *row.templatePath);
  }
  EXPECT_EQ(options.help, row.help);
  EXPECT_EQ(options.version, row.version);
}

const ArgumentsCase kArgumentsCases[] = {
    {.name = "photos_in_order",
     .arguments = {"b.jpg", "a.jpg", "Lisbon"},
     .photos = {"b.jpg", "a.jpg", "Lisbon"}},
    {.name = "no_open_anywhere",
     .arguments = {"a.jpg", "--no-open"},
     .photos = {"a.jpg"},
     .open = false},
    {.name = "template_as_next_argument",
     .arguments = {"--template", "t.html", "a.jpg"},
     .photos = {"a.jpg"},
     .templatePath = "t.html"},
    {.name = "template_after_equals",
     .arguments = {"--template=t.html", "a.jpg"},
     .photos = {"a.jpg"},
     .templatePath = "t.html"},
    {.name = "template_named_like_an_option",
     .arguments = {"--template", "--no-open", "a.jpg"},
     .photos = {"a.jpg"},
     .templatePath = "--no-open"},
    {.name = "last_template_counts",
     .arguments = {"--template=one.html", "--template", "two.html", "a.jpg"},
     .photos = {"a.jpg"},
     .templatePath = "two.html"},
    {.name = "lone_dash_is_a_photo", .arguments = {"-"}, .photos = {"-"}},
    {.name = "after_dash_dash_all_are_photos",
     .arguments = {"--no-open", "--", "--help", "-x"},
     .photos = {"--help", "-x"},
     .open = false},
    {.name = "help_needs_no_photo", .arguments = {"--help"}, .help = true},
    {.name = "short_help", .arguments = {"-h"}, .help = true},
    {.name = "version_needs_no_photo", .arguments = {"--version"}, .version = true},
    {.name = "no_photo", .arguments = {"--no-open"}, .error = "no PHOTO given"},
    {.name = "nothing_at_all", .arguments = {}, .error = "no PHOTO given"},
    {.name = "only_dash_dash", .arguments = {"--"}, .error = "no PHOTO given"},
    {.name = "empty_photo", .arguments = {"a.jpg", ""}, .error = "a PHOTO is an empty text"},
    {.name = "empty_photo_after_dash_dash",
     .arguments = {"--", ""},
     .error = "a PHOTO is an empty text"},
    {.name = "template_without_file",
     .arguments = {"a.jpg", "--template"},
     .error = "--template needs a FILE"},
    {.name = "template_with_empty_file",
     .arguments = {"--template=", "a.jpg"},
     .error = "--template needs a FILE"},
    {.name = "unknown_option", .arguments = {"-x", "a.jpg"}, .error = "unknown option -x"},
    {.name = "option_written_with_one_dash",
     .arguments = {"-no-open", "a.jpg"},
     .error = "unknown option -no-open"},
    {.name = "option_and_value_joined_wrongly",
     .arguments = {"--no-open=yes", "a.jpg"},
     .error = "unknown option --no-open=yes"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentsTest, ::testing::ValuesIn(kArgumentsCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velquist
