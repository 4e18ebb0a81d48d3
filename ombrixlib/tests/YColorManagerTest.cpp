/*
 * Pins down that the colour managers supply no colours: the global accessors return null and
 * directly built objects answer zero, even with a skin module registered at the client. The module
 * offers white, and the client's moduleInterfaceCalls counter, read after YyxInit and again at the
 * end, shows that it was not asked in between.
 */
#include "ombrixlib/YColorManager.h"

#include <gtest/gtest.h>

#include "FakeClient.h"
#include "ombrixlib/YyxInit.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeUnknown;

// A skin module whose colours are all white, to show that nothing here asks it.
class WhiteSkinColors : public FakeUnknown<YISkinColors, IID_YISkinManagerModule> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 1; }
  // Nonzero like the white below, so an answer taken from this module could not pass for the zeros
  // the test expects.
  int STDMETHODCALLTYPE GetColorSource(int) override { return 1; }
  COLORREF STDMETHODCALLTYPE GetColor(int) override { return 0xFFFFFF; }
  void STDMETHODCALLTYPE RefreshSystemColors() override {}
  void STDMETHODCALLTYPE RefreshThemeColors() override {}
  void STDMETHODCALLTYPE ResolveColors() override {}
  void STDMETHODCALLTYPE SetThemeWindow(HWND) override {}
  HWND STDMETHODCALLTYPE GetThemeWindow() override { return nullptr; }
  bool STDMETHODCALLTYPE IsThemeActive() override { return false; }
};

TEST(YColorManagerTest, ColourSetsAreInertEvenWithASkinModuleAtHand) {
  FakeClient client;
  auto* skin = new WhiteSkinColors;
  client.SetModule(IID_YISkinManagerModule, skin);
  // The client keeps the module registered; this gives up the reference that came with new.
  skin->Release();
  YyxInit(&client, nullptr);
  // Read after YyxInit, so lookups made during start-up do not count.
  const int asked = client.moduleInterfaceCalls;
  EXPECT_EQ(YyxGetColorManager(), nullptr);
  EXPECT_EQ(YyxGetColorManager2(), nullptr);
  EXPECT_EQ(YyxGetColorManager3(), nullptr);

  YColorManager2 second;
  YColorManager3 third;
  second.Initialize();
  EXPECT_EQ(second.GetMenuWindowHandle(), nullptr);
  third.Initialize();
  // Id 25 is among the ids queried below and must still read 0, so a colour that was set is not
  // handed back.
  third.SetSkinColor(25, 0x123456);
  for (int id : {0, 1, 13, 25, 34, 1000}) {
    EXPECT_EQ(second.GetColor(id, 0, nullptr, nullptr, 0), 0u) << id;
    EXPECT_EQ(third.GetColor(id, 0, nullptr, u"MENU", 0), 0u) << id;
    EXPECT_EQ(third.GetColorType(id), 0) << id;
    EXPECT_EQ(third.GetSysColor(id), 0u) << id;
  }
  YColorManager first;
  EXPECT_FALSE(first.GetThemeColor());
  EXPECT_EQ(client.moduleInterfaceCalls, asked);
  // The checks above are all EXPECT, which do not end the test on failure, so this shutdown is
  // reached while client still exists.
  YyxTerminate();
}

}  // namespace
