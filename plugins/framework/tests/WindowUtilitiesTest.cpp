// Windows found, read and placed in the z-order, and streams copied, as the plug-ins use them.
#include <gtest/gtest.h>

#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicsService.h"
#include "framework/Application.h"
#include "framework/StreamAdapter.h"
#include "framework/WindowUtilities.h"
#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"

namespace {

using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

// Sets the caption and class and leaves the other options at their defaults.
TestWindowOptions Named(const char16_t* text, const char16_t* className = nullptr) {
  TestWindowOptions options;
  options.text = text;
  options.className = className;
  return options;
}

TEST(WindowUtilities, WindowsAreFoundByCaptionAndClassOfTheirProcess) {
  tw::testing::ScopedPlatformRoot root;
  // The first two windows differ only in upper and lower case, so both match the searches below.
  // The third shares their class but has another caption.
  TestWindow first(Named(u"Target", u"X")), second(Named(u"target", u"x")), other(Named(u"Other", u"X"));
  EXPECT_EQ(GetWindowClassName(first), u"X");
  EXPECT_EQ(GetWindowCaption(first), u"Target");
  EXPECT_EQ(GetWindowTextTimeout(first, 1000), u"Target");
  EXPECT_EQ(GetWindowCaption(nullptr), u"");

  const DWORD self = GetCurrentProcessId();
  const HWND found = FindProcessWindowFromCaption(u"TARGET", u"x", self, 0, nullptr);
  // Either of the two matches may come first, so the test takes whichever it gets and works out
  // the other from it.
  ASSERT_TRUE(found == first.hwnd() || found == second.hwnd());
  const HWND theOther = found == first.hwnd() ? second.hwnd() : first.hwnd();
  // Given the window already found, the search returns the other match instead of the same one
  // again.
  EXPECT_EQ(FindProcessWindowFromCaption(u"Target", u"X", self, 1000, found), theOther);
  // The windows belong to this process, so a different process id finds none of them.
  EXPECT_EQ(FindProcessWindowFromCaption(u"Target", u"X", self + 1, 0, nullptr), nullptr);
  EXPECT_EQ(FindProcessWindowFromCaption(u"Nothing", u"X", self, 0, nullptr), nullptr);
}

TEST(WindowUtilities, PlacingAWindowAboveLeavesOneAlreadyAboveWhereItIs) {
  tw::testing::ScopedPlatformRoot root;
  TestWindow bottom, middle, top;  // each new window goes to the top
  // The question is whether the second window is above the first. From the top down, the order
  // here is top, middle, bottom.
  ASSERT_TRUE(IsWindowAbove(bottom, top));
  ASSERT_FALSE(IsWindowAbove(top, bottom));
  EXPECT_FALSE(IsWindowAbove(nullptr, top));

  PlaceWindowAbove(bottom, top);  // above already: unchanged
  // GW_HWNDPREV gives the next window up. Still finding middle there shows that nothing was moved.
  EXPECT_EQ(GetWindow(bottom, GW_HWNDPREV), middle.hwnd());

  // Bottom moves to the place directly above middle, so the order becomes top, bottom, middle.
  PlaceWindowAbove(middle, bottom);
  EXPECT_EQ(GetWindow(middle, GW_HWNDPREV), bottom.hwnd());
  EXPECT_EQ(GetWindow(bottom, GW_HWNDPREV), top.hwnd());
  PlaceWindowAbove(top, middle);  // nothing above the top window: the other goes to the top
  EXPECT_TRUE(IsWindowAbove(top, middle));
  // The order is now middle, top, bottom, and no window lies above the topmost one.
  EXPECT_EQ(GetWindow(middle, GW_HWNDPREV), nullptr);
}

TEST(WindowUtilities, AFormIsCentredOnTheWindow) {
  tw::testing::ScopedPlatformRoot root;
  TestWindowOptions big;
  // The odd sizes show how halves are rounded: 401 / 2 counts as 200, 301 / 2 as 150 and 51 / 2 as
  // 25. The form lands at 250, 175.
  big.x = 100, big.y = 50, big.width = 401, big.height = 301;
  TestWindowOptions small;
  small.width = 100, small.height = 51;
  TestWindow window(big), form(small);
  CenterFormOnWindow(window, form);
  RECT placed{};
  GetWindowRect(form, &placed);
  EXPECT_EQ(placed.left, 100 + 200 - 50);
  EXPECT_EQ(placed.top, 50 + 150 - 25);
  EXPECT_EQ(placed.right - placed.left, 100);
}

TEST(WindowUtilities, StreamsAreCopiedWholeAndKeepTheirPosition) {
  tw::testing::ScopedPlatformRoot root;
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  TStreamAdapterCOM adapter(stream.Get());
  EXPECT_EQ(adapter.Write("abcdef", 6), 6);
  // Leaving the position in the middle shows that asking for the size and copying start from the
  // whole stream, not from the current position.
  EXPECT_EQ(adapter.Seek(LONG(2), WORD(STREAM_SEEK_SET)), 2);
  EXPECT_EQ(adapter.Size(), 6);
  EXPECT_EQ(GetStreamSize(stream.Get()), 6u);
  EXPECT_EQ(GetStreamSize(nullptr), 0u);

  ComPtr<IStream> copy = CopyStreamToMemory(stream.Get());
  ASSERT_TRUE(copy);
  // Two bytes more than the text, zeroed, so that the six bytes read are followed by a terminator
  // for EXPECT_STREQ.
  char bytes[8] = {};
  TStreamAdapterCOM copied(copy.Get());
  // Asking for 8 bytes returns the 6 there are. The read begins with "a", so the copy is handed
  // over rewound.
  EXPECT_EQ(copied.Read(bytes, 8), 6);
  EXPECT_STREQ(bytes, "abcdef");
  // The argument types pick the 64-bit Seek here, where the earlier call used the one taking LONG
  // and WORD.
  EXPECT_EQ(adapter.Seek(LONGLONG(0), DWORD(STREAM_SEEK_CUR)), 2);  // the source's position is kept
  EXPECT_FALSE(CopyStreamToMemory(nullptr));
  // An adapter without a stream reads 0 bytes instead of failing.
  EXPECT_EQ(TStreamAdapterCOM(nullptr).Read(bytes, 8), 0);
}

// A graphics service that can answer only GetUIFont; the other calls return E_NOTIMPL. It lives on
// the test's stack and is not reference counted.
class UiFontOnly final : public tw::UncountedComObject<YzIGraphicsService> {
 public:
  STDMETHODIMP CreateRenderer(YzIHandle*, const RECT*, YzIDrawCommandRenderer**) override { return E_NOTIMPL; }
  STDMETHODIMP CreateImageRenderer(IUnknown*, YzIDrawCommandRenderer**) override { return E_NOTIMPL; }
  STDMETHODIMP LoadImage(LPCWSTR, UINT, YzIImageObject**) override { return E_NOTIMPL; }
  STDMETHODIMP LoadImageFromMemory(LPCWSTR, YzIMemory*, UINT, YzIImageObject**) override { return E_NOTIMPL; }
  STDMETHODIMP CreateFont(LPCWSTR, float, DWORD, DWORD, YzIFontObject**) override { return E_NOTIMPL; }
  STDMETHODIMP GetUIFont(YzIHandle** out) override {
    // As long as no font is set the call fails, which gives the test its case of a service without
    // a UI font.
    if (!font) return E_FAIL;
    *out = YziHandle::CreateFont(font, false);
    return S_OK;
  }
  STDMETHODIMP GetUIFontEx(BYTE, BYTE, BYTE, BYTE, YzIHandle**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMessageFont(YzIHandle**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMessageFontEx(BYTE, BYTE, BYTE, BYTE, YzIHandle**) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveImage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearCaches() override { return E_NOTIMPL; }
  // The test creates this font and deletes it itself; it must exist while the service is being
  // asked for it.
  HFONT font = nullptr;
};

TEST(WindowUtilities, TheCoresUiFontBecomesTheFormsDefault) {
  tw::testing::ScopedPlatformRoot root;
  LOGFONTW description{};
  description.lfHeight = -13;
  // copy writes the 11 characters without a terminator; the zeros from description{} supply it.
  std::u16string(u"DejaVu Sans").copy(description.lfFaceName, 11);
  UiFontOnly graphics;
  // A marker value: if it is still there after the failed call, the default was not touched.
  Application().DefaultFontName = u"before";
  ApplyDefaultUiFont(&graphics);  // no font: nothing changes
  EXPECT_EQ(Application().DefaultFontName, u"before");
  graphics.font = CreateFontIndirectW(&description);
  ApplyDefaultUiFont(&graphics);
  EXPECT_EQ(Application().DefaultFontName, u"DejaVu Sans");
  EXPECT_EQ(Application().DefaultFontHeight, -13);
  // Having no graphics service at all is accepted as well.
  ApplyDefaultUiFont(nullptr);
  EXPECT_EQ(GetHandleValue(nullptr), nullptr);
  DeleteObject(graphics.font);
  // Application() is shared by the whole process, so the defaults are cleared again for the tests
  // that run later.
  Application().DefaultFontName.clear();
  Application().DefaultFontHeight = 0;
}

}  // namespace
