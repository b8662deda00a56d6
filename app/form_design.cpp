// SPDX-License-Identifier: MIT
#include "app/form_design.h"

#include "app/build_settings.h"
#include "base/errors.h"
#include "platform/text_file.h"

namespace velquist {
namespace {

// Builds the window's texts from the product address, a run's counters and the version label file,
// keeping no state between calls.
constexpr char CaptionPrefix[] = "Velquist ";
constexpr char SupportPage[] = "support.htm";

}  // namespace

std::string StatusBarText() {
  std::string_view address = ProductWebAddress;
  // Only the local view is shortened, and by one slash at most; an empty address fails the test,
  // so remove_suffix never runs on it.
  if (address.ends_with('/')) address.remove_suffix(1);
  return std::string(address);
}

// Joined as they stand: the slash between them must come from the end of ProductWebAddress.
std::string SupportPageAddress() { return std::string(ProductWebAddress) + SupportPage; }

std::string ProgressText(std::size_t index, std::size_t count) {
  // Index 311 of 1000 gives "photo 312 of 1000".
  return "photo " + std::to_string(index + 1) + " of " + std::to_string(count);
}

std::string ReadVersionLabel(const std::filesystem::path& versionFile) {
  const TextFile file = LoadTextFile(versionFile);
  // Must come before lines[0], which is undefined on an empty list; a first line that is itself
  // empty passes and becomes an empty label.
  if (file.lines.empty())
    throw ListIndexError("List index out of bounds (" + std::to_string(0) + ")");
  return file.lines[0];
}

std::string FormCaption(std::string_view versionLabel) {
  return CaptionPrefix + std::string(versionLabel);
}

}  // namespace velquist
