// SPDX-License-Identifier: MIT
#include "app/win32/open_dialog.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include <cstddef>
#include <string>

#include "album/dialog_filter.h"
#include "base/errors.h"
#include "platform/windows_support.h"

namespace velquist::win32 {
namespace {

// A COM interface pointer released when it goes.
template <class Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ~ComPointer() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Interface* operator->() const { return pointer_; }
  // Overwrites the pointer without releasing what it held, so it is for a pointer still empty, as
  // in each use below.
  Interface** Receive() { return &pointer_; }
  void** ReceiveVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// `what` names the step in the message: a failed SetTitle reads "The open dialog failed (title): "
// and then the system's text.
void CheckDialogCall(HRESULT result, const char* what) {
  if (FAILED(result)) {
    throw PlatformError(std::string("The open dialog failed (") + what +
                        "): " + WindowsError(static_cast<unsigned long>(result)).message());
  }
}

}  // namespace

// COM must already be initialized on the calling thread, or the first call fails and raises
// PlatformError. Picks are appended to `picked`, which is not emptied first and stays as it was on
// a cancel.
bool PickWithOpenDialog(HWND owner, const OpenDialogSettings& settings,
                        std::vector<std::filesystem::path>& picked) {
  ComPointer<IFileOpenDialog> dialog;
  CheckDialogCall(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFileOpenDialog, dialog.ReceiveVoid()),
                  "create");
  CheckDialogCall(dialog->SetTitle(WideFromUtf8(settings.title).c_str()), "title");

  std::vector<std::wstring> texts;
  const std::vector<DialogFilterEntry> entries = ParseDialogFilter(settings.filter);
  texts.reserve(entries.size() * 2);
  for (const DialogFilterEntry& entry : entries) {
    texts.push_back(WideFromUtf8(entry.description));
    std::string patterns;
    for (const std::string& pattern : entry.patterns) {
      // Patterns *.gpx and *.kml become "*.gpx;*.kml", the form COMDLG_FILTERSPEC takes.
      if (!patterns.empty()) patterns += ';';
      patterns += pattern;
    }
    texts.push_back(WideFromUtf8(patterns));
  }
  // The specs borrow pointers into `texts`, so they are built once it is complete: a push_back
  // that moved the strings could leave them dangling. Descriptions sit at even places, their
  // patterns right after.
  std::vector<COMDLG_FILTERSPEC> filters;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    filters.push_back(COMDLG_FILTERSPEC{texts[i].c_str(), texts[i + 1].c_str()});
  }
  if (!filters.empty()) {
    CheckDialogCall(dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data()),
                    "filter");
    // Counted from one: with two filters, 1 and 2 are set, while 0 or 3 leaves the dialog's own
    // choice.
    if (settings.filterIndex >= 1 &&
        static_cast<std::size_t>(settings.filterIndex) <= filters.size()) {
      CheckDialogCall(dialog->SetFileTypeIndex(static_cast<UINT>(settings.filterIndex)),
                      "filter index");
    }
  }
  FILEOPENDIALOGOPTIONS options = 0;
  CheckDialogCall(dialog->GetOptions(&options), "options");
  // Added to the defaults just read. FOS_FORCEFILESYSTEM keeps picks to file system items, whose
  // paths SIGDN_FILESYSPATH asks for below.
  CheckDialogCall(
      dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR),
      "options");

  const HRESULT shown = dialog->Show(owner);
  // A cancel comes back as a failed HRESULT, so it is told apart before the check that would
  // throw.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  CheckDialogCall(shown, "show");
  ComPointer<IShellItemArray> items;
  CheckDialogCall(dialog->GetResults(items.Receive()), "results");
  DWORD count = 0;
  CheckDialogCall(items->GetCount(&count), "results");
  for (DWORD i = 0; i < count; ++i) {
    ComPointer<IShellItem> item;
    CheckDialogCall(items->GetItemAt(i, item.Receive()), "results");
    wchar_t* name = nullptr;
    CheckDialogCall(item->GetDisplayName(SIGDN_FILESYSPATH, &name), "results");
    picked.emplace_back(std::wstring(name));
    CoTaskMemFree(name);
  }
  return true;
}

}  // namespace velquist::win32
