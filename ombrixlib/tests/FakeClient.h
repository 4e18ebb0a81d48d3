// A host object for the library's tests: answers the YIClient operations the library calls,
// with module interfaces that a test registers, and records what the library asked.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com/object.h"

namespace ombrixlib_test {

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

class FakeClient : public YIClient {
 public:
  ~FakeClient() override {
    for (auto& entry : modules_) entry.second->Release();
  }

  // The module answered for the id, with a reference of the fake's own.
  void SetModule(const IID& iid, IUnknown* module) {
    module->AddRef();
    auto it = modules_.find(iid);
    if (it != modules_.end()) it->second->Release();
    modules_[iid] = module;
  }

  bool fileCacheEnabled = false;
  int moduleInterfaceCalls = 0;
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  bool toolBarOption = false;  // whether tool bars show drop-down arrows while auto-hiding
  bool menuBarOption = false;  // whether the menu bar asks for the classic frame
  RECT browserArea{};
  // Folder paths by id, each ending in a path separator, answered by GetSpecialPath.
  std::map<UINT, std::u16string> folders;

  void GetUserAgent(WCHAR** text) override { *text = nullptr; }
  void Reserved1(UINT_PTR) override {}
  HINSTANCE GetModuleInstance() override { return instance; }
  HWND GetMainWindow() override { return mainWindow; }
  UINT_PTR Reserved2() override { return 0; }
  bool CreateInstance(REFIID, void**) override { return false; }
  bool GetModuleInterface(REFIID iid, void** object) override {
    ++moduleInterfaceCalls;
    auto it = modules_.find(iid);
    if (it == modules_.end()) {
      *object = nullptr;
      return false;
    }
    return SUCCEEDED(it->second->QueryInterface(iid, object));
  }
  YIPlugin* FindPlugin(const WCHAR*) override { return nullptr; }
  int GetPluginCount() override { return 0; }
  YIPlugin* GetPlugin(int) override { return nullptr; }
  bool GetSpecialPath(UINT id, WCHAR** path) override {
    auto it = folders.find(id);
    if (it == folders.end()) return false;
    auto* block = static_cast<WCHAR*>(YyxAlloc(520 * sizeof(WCHAR)));
    std::u16string text = it->second.substr(0, 519);
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *path = block;
    return true;
  }
  YIWindow* Navigate(const WCHAR*, const WCHAR*, int) override { return nullptr; }
  YIWindow* NavigateInNewTab(const WCHAR*, const WCHAR*, int, YIWindow*) override { return nullptr; }
  UINT_PTR Reserved3(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return 0; }
  YIWindow* OpenBookmarkItem(YIBookmarkItem*, int, bool) override { return nullptr; }
  void Reserved4(UINT_PTR) override {}
  UINT_PTR Reserved5(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return 0; }
  void Reserved6(UINT_PTR, UINT_PTR) override {}
  bool Reserved7(UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved8(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved9(UINT_PTR) override { return false; }
  void GetStyleName(WCHAR** text) override { *text = nullptr; }
  void GetStyleName2(WCHAR** text) override { *text = nullptr; }
  void SetStatusText(const WCHAR*) override {}
  bool Reserved10(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  UINT_PTR Reserved11() override { return 0; }
  void Reserved12(UINT_PTR, UINT_PTR) override {}
  UINT_PTR Reserved13(UINT_PTR) override { return 0; }
  void Reserved14(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override {}
  bool Reserved15(UINT_PTR, UINT_PTR) override { return false; }
  void GetBrowserAreaRect(LONG* l, LONG* t, LONG* r, LONG* b) override {
    *l = browserArea.left;
    *t = browserArea.top;
    *r = browserArea.right;
    *b = browserArea.bottom;
  }
  bool IsNewWindowWhenNavigationLock() override { return false; }
  bool IsClosingNavigationLockWindowEnabled() override { return false; }
  bool IsBookmarkMenuOpenNewWindow() override { return false; }
  bool IsBookmarkMenuActivateNewWindow() override { return false; }
  bool IsBookmarkMenuShowOpenThisFolder() override { return false; }
  int GetMaxMenuLength() override { return 0; }
  int GetMenuDisplayMethod() override { return 0; }
  int GetMaxMenuItems() override { return 0; }
  void GetHomePage(WCHAR** text) override { *text = nullptr; }
  bool IsScriptEnabled() override { return false; }
  bool IsToolBarOptionEnabled() override { return toolBarOption; }
  bool IsShowBorderWhenClassic() override { return false; }
  bool IsFaviconEnabled() override { return false; }
  bool SetTimer(YyxClientCallback, void*, DWORD) override { return false; }
  bool IsMenuBarOptionEnabled() override { return menuBarOption; }
  bool IsFileCacheEnabled() override { return fileCacheEnabled; }
  bool Reserved16(UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved17(UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved18(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved19(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  YIWindow* NavigateWithFlags(const WCHAR*, const WCHAR*, int, bool, void*, YIBookmarkItem*) override {
    return nullptr;
  }
  YIWindow* NavigateFull(const WCHAR*, const WCHAR*, int, bool, DWORD, bool, void*, YIBookmarkItem*) override {
    return nullptr;
  }

 private:
  std::map<GUID, IUnknown*, GuidLess> modules_;
};

// A reference-counted COM object answering its interface, and the further ids, with itself.
template <class Interface, IID... Ids>
class FakeUnknown : public tw::ComObject<FakeUnknown<Interface, Ids...>, tw::AlsoAnswers<Interface, Ids...>> {
 public:
  ULONG refs() const { return this->RefCount(); }
};

}  // namespace ombrixlib_test
