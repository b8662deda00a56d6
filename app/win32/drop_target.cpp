// SPDX-License-Identifier: MIT
#include "app/win32/drop_target.h"

#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/build_settings.h"
#include "platform/windows_support.h"

namespace velquist::win32 {
namespace {

// Serves Explorer's drop of a file selection through COM and passes it to the window's controller
// as one import. The server registers a class factory; a creation request reaches the factory,
// which hands out the one drop target the server already owns. The drag calls on that target
// answer whether files can be taken, and the drop reads the paths out of the data object and
// queues the import. The factory and the target both refer to objects they don't own, so the
// controller must outlive the server.
CLSID DropTargetClass() {
  CLSID id{};
  const std::wstring text = WideFromUtf8(DropTargetClassId);
  if (FAILED(CLSIDFromString(text.c_str(), &id))) {
    throw std::logic_error("The drop target's class is no class identifier");
  }
  return id;
}

// The files and folders in `data`, as Explorer gives a selection (CF_HDROP); none when it
// holds no files.
std::vector<std::filesystem::path> FilesIn(IDataObject* data) {
  std::vector<std::filesystem::path> paths;
  if (data == nullptr) return paths;
  // The -1 asks for the whole content, as global memory, which is what the GlobalLock below relies
  // on.
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return paths;
  const auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop != nullptr) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    paths.reserve(count);
    for (UINT i = 0; i < count; ++i) {
      // Without a buffer the call returns the length without the terminating null, which still
      // needs room. For C:\a.jpg that is 8, so the buffer holds 9 and the resize to the 8
      // characters copied drops the null again.
      std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
      name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
      if (!name.empty()) paths.emplace_back(name);
    }
    GlobalUnlock(medium.hGlobal);
  }
  // Reached even when the lock failed, since the medium is this function's to release once GetData
  // has succeeded.
  ReleaseStgMedium(&medium);
  return paths;
}

}  // namespace

bool IsServerStart(const std::vector<std::string_view>& arguments) {
  // The switch counts only when it stands alone; next to other arguments the command line is read
  // as an ordinary one.
  if (arguments.size() != 1) return false;
  const std::wstring argument = WideFromUtf8(arguments.front());
  return CompareStringOrdinal(argument.c_str(), -1, L"-Embedding", -1, TRUE) == CSTR_EQUAL ||
         CompareStringOrdinal(argument.c_str(), -1, L"/Embedding", -1, TRUE) == CSTR_EQUAL;
}

// The objects live as long as the server: COM's references only count.
class DropTargetServer::Target final : public IDropTarget {
 public:
  explicit Target(WindowController& controller) : controller_(controller) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Remembered because DragOver is given no data object to ask again.
    entered_ = data != nullptr && data->QueryGetData(&format) == S_OK;
    return Effect(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    return Effect(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    entered_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    entered_ = false;
    std::vector<std::filesystem::path> paths = FilesIn(data);
    // A second drop on the same object while the first one's album is being made is not
    // taken; Explorer drops once on each object it creates.
    if (paths.empty() || controller_.RunInProgress()) {
      // The call itself succeeds; the effect is what tells the source that nothing was taken.
      if (effect != nullptr) *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    // The run starts once this call has returned: Explorer waits for it.
    controller_.ImportGathered(std::move(paths));
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  // Reports a copy, never a move, so the source has no reason to remove its files.
  HRESULT Effect(DWORD* effect) const {
    if (effect == nullptr) return E_INVALIDARG;
    *effect = entered_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

  WindowController& controller_;
  // The initial 1 stands for the server's own hold, so balanced calls from COM never bring the
  // count to 0.
  std::atomic<ULONG> references_{1};
  bool entered_ = false;
};

// Creates nothing: each successful request yields another reference to the same target.
class DropTargetServer::Factory final : public IClassFactory {
 public:
  explicit Factory(Target& target) : target_(target) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // The result is already null here, so a refused request leaves no stray pointer with the
    // caller.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return target_.QueryInterface(id, object);
  }
  // Locks aren't counted, because the owner of the DropTargetServer decides how long it serves.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  Target& target_;
  std::atomic<ULONG> references_{1};
};

// The factory takes a reference to the target, so target_ has to stay declared before factory_ in
// the class.
DropTargetServer::DropTargetServer(WindowController& controller)
    : target_(std::make_unique<Target>(controller)), factory_(std::make_unique<Factory>(*target_)) {
  // One creation: a second verb started meanwhile gets a server, and a window, of its own.
  const HRESULT result = CoRegisterClassObject(DropTargetClass(), factory_.get(),
                                               CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie_);
  // When this throws, the destructor doesn't run, so no unregistered cookie is revoked; the two
  // members free their objects.
  if (FAILED(result)) {
    throw std::runtime_error("Cannot offer the drop target to Explorer: " +
                             std::system_category().message(result));
  }
}

// Revoking comes first so that no new creation can reach the target while it is being
// disconnected.
DropTargetServer::~DropTargetServer() {
  CoRevokeClassObject(cookie_);
  // What Explorer still holds of the objects is cut off before they go.
  CoDisconnectObject(target_.get(), 0);
}

}  // namespace velquist::win32
