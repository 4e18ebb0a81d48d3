// An old plug-in tool bar for the host's tests and benchmark: it counts the messages it was
// offered and takes none; its window, visibility and focus are the caller's. Lives on the
// caller's stack or in its fixture (the count is kept, nothing is deleted).
#pragma once

#include <vector>

#include "base/LegacyHelpers.h"
#include "ToolBarPluginDefaults.h"
#include "ombrixlib/YIPluginKinds.h"
#include "platform/com/object.h"

namespace legacy_testing {

class ToolBarPart : public ToolBarPluginDefaults<NullDispatch<YIToolBarPlugin>> {
 public:
  using ComInterface = YIToolBarPlugin;
};

class FakeToolBar final : public tw::OwnedComObject<ToolBarPart> {
 public:
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 1; }
  HWND STDMETHODCALLTYPE CreateWindow(HWND) override { return nullptr; }
  void STDMETHODCALLTYPE DestroyWindow() override {}
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) override {
    if (record) offered.push_back(message->message);
    ++seen;
    return false;
  }
  HWND STDMETHODCALLTYPE GetWindow() override { return window; }
  bool STDMETHODCALLTYPE IsVisible() override { return visible; }
  bool STDMETHODCALLTYPE IsTabStop() override { return true; }
  void STDMETHODCALLTYPE SetFocus() override { ++focused; }

  HWND window = nullptr;
  bool visible = true;
  bool record = true;
  int focused = 0;
  long long seen = 0;
  std::vector<UINT> offered;
};

}  // namespace legacy_testing
