// SPDX-License-Identifier: MIT
// The main window as designed, whichever toolkit draws it: the Qt window on Linux and the
// Win32 window on Windows take their sizes, captions and start-up texts from here, so that
// the two differ only in how they are drawn.
#ifndef VELQUIST_APP_FORM_DESIGN_H
#define VELQUIST_APP_FORM_DESIGN_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace velquist {

// Sizes and positions are in pixels at DesignDpi; each window scales them to its screen.
inline constexpr int DesignDpi = 96;

struct DesignRect {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr int ClientWidth = 789;
inline constexpr int ClientHeight = 555;
inline constexpr int StatusBarHeight = 19;
// The panel fills the client area above the status bar.
inline constexpr int PanelHeight = ClientHeight - StatusBarHeight;
inline constexpr int FontPixelHeight = 15;
inline constexpr char FontFamily[] = "Tahoma";

// On the panel.
inline constexpr DesignRect Memo1Rect{16, 80, 761, 425};
inline constexpr DesignRect Button1Rect{16, 24, 185, 41};
// "photo 312 of 1000" beside the button while a run goes on.
inline constexpr DesignRect ProgressLabelRect{216, 24, 360, 41};

inline constexpr char Button1Caption[] = "Add Photos";
inline constexpr char InitialLogLine[] = "[log window]";

// Menu captions; "&" marks the access key.
inline constexpr char File1Caption[] = "&File";
inline constexpr char AddPhotos1Caption[] = "&Add Photos...";
inline constexpr char AddTrack1Caption[] = "Add &Track...";
inline constexpr char Exit1Caption[] = "E&xit";
inline constexpr char Help1Caption[] = "&Help";
inline constexpr char Readme1Caption[] = "&Readme";
inline constexpr char Homepage1Caption[] = "Home&page";
inline constexpr char OnlineHelp1Caption[] = "&Online Help";

// The status bar's one panel: the product's web address without its final "/".
std::string StatusBarText();
// Help > Online Help.
std::string SupportPageAddress();
// How far a run has come, before photo `index` (from 0) of `count` is read.
std::string ProgressText(std::size_t index, std::size_t count);

// The first line of the version label file. Raises FileError when the file cannot be read
// and ListIndexError ("List index out of bounds (0)") when it holds no line.
std::string ReadVersionLabel(const std::filesystem::path& versionFile);
// "Velquist " followed by the label.
std::string FormCaption(std::string_view versionLabel);

}  // namespace velquist

#endif  // VELQUIST_APP_FORM_DESIGN_H
