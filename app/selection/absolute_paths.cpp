// SPDX-License-Identifier: MIT
#include "app/selection/absolute_paths.h"

#include <system_error>

#include "platform/file_errors.h"
#include "platform/paths.h"

namespace velquist {

namespace {

// Any path grammar: the parts of the absolute path, walked one by one, in the system's own
// separators. Needed only where another separator than the slash is at home.
[[maybe_unused]] std::filesystem::path PartByPart(const std::filesystem::path& absolute) {
  std::filesystem::path cleaned;
  for (const std::filesystem::path& part : absolute) {
    if (part.empty() || part == ".") continue;
    cleaned /= part;
  }
  return cleaned.make_preferred();
}

}  // namespace

std::filesystem::path AbsolutePaths::operator()(std::string_view given) {
  // Drive letters and backslashes need the walk over the path's parts. A path relative to a
  // drive's own working folder ("D:photo.jpg") or to the working drive's root ("\\photo.jpg")
  // is left to the system; a plain relative one is taken from the working folder.
  if constexpr (std::filesystem::path::preferred_separator != '/') {
    const std::filesystem::path path = PathFromText(given);
    if (path.is_absolute()) return PartByPart(path);
    if (path.has_root_name() || path.has_root_directory()) {
      std::error_code error;
      const std::filesystem::path absolute = std::filesystem::absolute(path, error);
      if (error) ThrowFileError("Cannot find the working folder for", path, error);
      return PartByPart(absolute);
    }
    return PartByPart(PathFromText(WorkingFolder(given)) / path);
  }
  // Where a slash is all there is between parts, the parts are taken as the texts between
  // slashes: the same result as the walk, at a small part of the cost, which counts with a
  // thousand photos.
  std::string cleaned;
  const auto appendParts = [&cleaned](std::string_view parts) {
    while (!parts.empty()) {
      const std::size_t slash = parts.find('/');
      const std::string_view part = parts.substr(0, slash);
      if (!part.empty() && part != ".") cleaned.append("/").append(part);
      if (slash == std::string_view::npos) break;
      parts.remove_prefix(slash + 1);
    }
  };
  if (!given.starts_with('/')) appendParts(WorkingFolder(given));
  appendParts(given);
  if (cleaned.empty()) {
    // No part at all: the root, which keeps its slashes when it is all there is.
    const bool onlySlashes = given.find_first_not_of('/') == std::string_view::npos;
    cleaned = onlySlashes ? given : "/";
  }
  return cleaned;
}

const std::string& AbsolutePaths::WorkingFolder(std::string_view given) {
  if (!workingFolder_) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) ThrowFileError("Cannot find the working folder for", PathFromText(given), error);
    workingFolder_ = PathBytes(folder);
  }
  return *workingFolder_;
}

}  // namespace velquist
