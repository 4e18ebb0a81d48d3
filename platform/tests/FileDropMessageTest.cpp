// Files dropped on a window that accepts them: the drag loop hands them over as WM_DROPFILES,
// with the files and the point in the window's client area, unless a registered target takes
// the drop first.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/dragdrop.h"
#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/shell/dragdrop.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

// Offers the files as CF_HDROP, or nothing at all.
class FilesData final : public tw::OwnedComObject<IDataObject> {
 public:
  explicit FilesData(std::u16string files) : files_(std::move(files)) {}
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // A refusal from QueryGetData is S_FALSE, which SUCCEEDED would let through, so the comparison
    // is with S_OK.
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    // The header, the names, and one more zero that ends the list. The 24 characters of the first
    // test take (24 + 1) * 2 = 50 bytes after the header.
    const SIZE_T bytes = sizeof(DROPFILES) + (files_.size() + 1) * sizeof(char16_t);
    // GMEM_ZEROINIT supplies the final zero, which the copies below do not write.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    // The first field is the offset of the names from the start of the block, and the last marks
    // them as wide characters. The point stays (0, 0), so the one read by the test has to come
    // from the drag loop.
    const DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + sizeof head, files_.data(), files_.size() * sizeof(char16_t));
    GlobalUnlock(block);
    *medium = STGMEDIUM{};
    // pUnkForRelease stays null, which makes the receiver responsible for freeing the block.
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // An empty list makes each format unavailable. tymed is a mask of the media the caller takes,
  // hence the & instead of a comparison.
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    return !files_.empty() && format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK
                                                                                                          : S_FALSE;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::u16string files_;  // each ended by a zero, as the block holds them
};

// Drops where the button is released; the test's moves go in at the first feedback.
class ReleasingSource final : public tw::OwnedComObject<IDropSource> {
 public:
  std::function<void()> onStart;
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    // The drag goes on while MK_LBUTTON is held; the injected WM_LBUTTONUP carries no keys and so
    // ends it as a drop.
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD) override {
    // onStart is emptied before the call, so the moves are injected once however often feedback is
    // asked for.
    if (auto start = std::exchange(onStart, nullptr)) start();
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
};

// Reduces the offered effects to a copy, so a source that offers copy and move gets
// DROPEFFECT_COPY back.
class TakingTarget final : public tw::OwnedComObject<IDropTarget> {
 public:
  int drops = 0;
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++drops;
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
};

// A plain popup has no frame, so its client area starts at its window position: with x = 200,
// screen x 260 is client x 60.
TestWindowOptions Popup(int x, int y, int width, int height) {
  return {.style = DWORD(WS_POPUP | WS_VISIBLE), .x = x, .y = y, .width = width, .height = height};
}

// A drag from (10, 10) released at `at`; the effect taken.
DWORD DragTo(IDataObject& data, POINT at) {
  SetCursorPos(10, 10);
  tw::InjectMouse(WM_LBUTTONDOWN, {10, 10}, MK_LBUTTON, 0);
  ReleasingSource source;
  // DoDragDrop does not return until the drag ends, so the input has to be injected from inside
  // its loop. The move comes first, to bring the drag over the window at `at` before the release.
  source.onStart = [at] {
    tw::InjectMouse(WM_MOUSEMOVE, at, MK_LBUTTON, 0);
    tw::InjectMouse(WM_LBUTTONUP, at, 0, 0);
  };
  // No test expects 99, so an effect that was never written shows up in the caller's check.
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  return effect;
}

TEST(FileDropMessage, FilesDroppedOnAnAcceptingWindowArriveAsWmDropFilesAtTheirPoint) {
  TestWindow source(Popup(0, 0, 100, 100));
  HDROP dropped = nullptr;
  TestWindow window(
      [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_DROPFILES) return DefWindowProcW(hwnd, message, wParam, lParam);
        dropped = reinterpret_cast<HDROP>(wParam);
        return 0;
      },
      Popup(200, 0, 200, 200));
  DragAcceptFiles(window, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // The explicit length keeps the embedded zeros; built from the pointer alone, the string would
  // end after the first name.
  FilesData files(std::u16string(u"/tmp/a.txt\0/tmp/b c.png\0", 24));

  EXPECT_EQ(DragTo(files, {260, 70}), DWORD(DROPEFFECT_COPY));
  // The message may still be queued when DragTo returns, so the test pumps until the window
  // procedure has stored the handle.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return dropped != nullptr; })) << "no WM_DROPFILES";
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  ASSERT_EQ(DragQueryFileW(dropped, 0xFFFFFFFF, nullptr, 0), 2u);
  WCHAR name[MAX_PATH];
  DragQueryFileW(dropped, 1, name, MAX_PATH);
  EXPECT_EQ(std::u16string(name), u"/tmp/b c.png");
  POINT point{};
  EXPECT_TRUE(DragQueryPoint(dropped, &point));
  EXPECT_EQ(point.x, 60);
  EXPECT_EQ(point.y, 70);
  // The window procedure kept the handle without finishing it, so the block is freed here.
  DragFinish(dropped);
}

TEST(FileDropMessage, NothingArrivesForAWindowThatStoppedAcceptingForDataWithoutFilesOrForARegisteredTarget) {
  TestWindow source(Popup(0, 0, 100, 100));
  TestWindow window(Popup(200, 0, 200, 200));
  DragAcceptFiles(window, TRUE);
  FilesData nothing{std::u16string()};
  EXPECT_EQ(DragTo(nothing, {260, 70}), DWORD(DROPEFFECT_NONE));

  // A target registered on the window takes the drop itself.
  TakingTarget target;
  ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
  FilesData files(std::u16string(u"/tmp/a.txt\0", 11));
  EXPECT_EQ(DragTo(files, {260, 70}), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(target.drops, 1);
  // Takes the target out again, so that the last drag depends on the accept flag alone.
  ASSERT_EQ(RevokeDragDrop(window), S_OK);

  DragAcceptFiles(window, FALSE);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_EQ(DragTo(files, {260, 70}), DWORD(DROPEFFECT_NONE));
  // Delivers whatever is still queued, so that the zero below covers all three drags.
  tw::testing::PumpMessages();
  EXPECT_EQ(window.Count(WM_DROPFILES), 0u);
}

}  // namespace
