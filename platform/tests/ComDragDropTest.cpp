// OLE drag and drop: drop-target registration, the modal DoDragDrop loop driven headless by
// injected input, storage media, the data-advise holder, the FORMATETC enumerator and the
// CF_HDROP file list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/dragdrop.h"
#include "platform/com/object.h"
#include "platform/gdi/icon.h"
#include "platform/shell/dragdrop.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

// What a drop target was told, one line per call: "enter 1 40,50", "over 1 60,50", "leave",
// "drop 0 60,50" (key state, screen point).
class RecordingTarget final : public tw::OwnedComObject<IDropTarget> {
 public:
  DWORD answer = DROPEFFECT_COPY;  // what DragEnter and DragOver answer
  std::vector<std::string> calls;
  // The effects the source allows, read from `*effect` on entry, before DragEnter overwrites it
  // with the answer.
  DWORD offeredAtEnter = 0;

  STDMETHODIMP DragEnter(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override {
    offeredAtEnter = *effect;
    calls.push_back("enter " + Where(keys, p));
    *effect = answer;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD keys, POINTL p, DWORD* effect) override {
    calls.push_back("over " + Where(keys, p));
    *effect = answer;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override {
    calls.push_back("drop " + Where(keys, p));
    *effect = answer;
    return S_OK;
  }

 private:
  // Keeps the left-button bit alone, so the text shows 1 while it is held and 0 once it is up,
  // whatever other keys are down.
  static std::string Where(DWORD keys, POINTL p) {
    return std::to_string(keys & MK_LBUTTON) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
  }
};

// Drops when the left button is up, cancels on Escape; records the feedback it was given and
// the cursor it found at each question. `onStart` runs at the first feedback, when the drag has
// taken its start point and the capture: the test's input goes in there.
class ScriptedSource final : public tw::OwnedComObject<IDropSource> {
 public:
  // Asks for the default cursors; S_OK instead means the source shows its own.
  HRESULT feedbackAnswer = DRAGDROP_S_USEDEFAULTCURSORS;
  std::function<void()> onStart;
  std::vector<DWORD> feedback;
  std::vector<HCURSOR> cursors;

  // Escape is looked at first, so it cancels even while the button is still held. The cursor is
  // recorded before the decision and so shows what the preceding feedback led to.
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
    cursors.push_back(GetCursor());
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    // Empties `onStart` before calling it, so the input is injected once although feedback is
    // given several times.
    if (auto start = std::exchange(onStart, nullptr)) start();
    return feedbackAnswer;
  }
};

// Offers no data at all. The drag tests need an object to pass along, and their target never asks
// it for content.
class EmptyData final : public tw::OwnedComObject<IDataObject> {
 public:
  STDMETHODIMP GetData(FORMATETC*, STGMEDIUM*) override { return E_FAIL; }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return S_FALSE; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// With a parent the window becomes a child and x and y count from the parent's client area;
// without one they are screen coordinates.
TestWindowOptions Popup(int x, int y, int width, int height, HWND parent = nullptr) {
  return {.style = DWORD((parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE), .x = x, .y = y, .width = width, .height = height,
          .parent = parent};
}

// Puts the cursor at the point and presses the button there, so a drag started next finds the
// button down and its start point known.
void Press(POINT p) {
  SetCursorPos(p.x, p.y);
  tw::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON, 0);
}

TEST(ComDragDrop, RegistrationKeepsOneReferenceAndAnswersItsErrors) {
  TestWindow window;
  RecordingTarget target;
  EXPECT_EQ(RegisterDragDrop(window, nullptr), E_INVALIDARG);
  // A handle value that stands for no window.
  EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x7FFFFFF0), &target), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RevokeDragDrop(reinterpret_cast<HWND>(0x7FFFFFF0)), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);

  ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
  // The target lives on the stack with a count of 1; the registration adds one and must give it
  // back, or the counts checked below don't return to 1.
  EXPECT_EQ(target.RefCount(), 2u);
  RecordingTarget other;
  // A refused registration takes no reference and leaves the first target in place, which the
  // successful revoke below confirms.
  EXPECT_EQ(RegisterDragDrop(window, &other), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(other.RefCount(), 1u);
  EXPECT_EQ(RevokeDragDrop(window), S_OK);
  EXPECT_EQ(target.RefCount(), 1u);
  EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);

  // A registration nobody revoked ends with its window.
  {
    TestWindow gone;
    ASSERT_EQ(RegisterDragDrop(gone, &target), S_OK);
  }
  EXPECT_EQ(target.RefCount(), 1u);
}

TEST(ComDragDrop, DragGoesToTheNearestRegisteredAncestorAndDropsWhereTheButtonIsReleased) {
  TestWindow source(Popup(0, 0, 100, 100));
  TestWindow parent(Popup(200, 0, 200, 200));
  TestWindow child(Popup(50, 50, 100, 100, parent));  // screen (250, 50)-(350, 150)
  RecordingTarget target;
  target.answer = DROPEFFECT_COPY | DROPEFFECT_LINK;  // link is not allowed: masked away
  // Only the parent is registered. The points used lie over the child, so the search has to climb
  // from it to the parent.
  ASSERT_EQ(RegisterDragDrop(parent, &target), S_OK);
  ScriptedSource dropSource;
  EmptyData data;

  Press({10, 10});
  // (260,60) lies over the child: enter. (270,70) stays there: over. (20,20) is above the source
  // window, which has no target: leave. (280,80) comes back: enter, and the release there is the
  // drop.
  dropSource.onStart = [] {
    tw::InjectMouse(WM_MOUSEMOVE, {260, 60}, MK_LBUTTON, 0);
    tw::InjectMouse(WM_MOUSEMOVE, {270, 70}, MK_LBUTTON, 0);
    tw::InjectMouse(WM_MOUSEMOVE, {20, 20}, MK_LBUTTON, 0);  // out and back in
    tw::InjectMouse(WM_MOUSEMOVE, {280, 80}, MK_LBUTTON, 0);
    tw::InjectMouse(WM_LBUTTONUP, {280, 80}, 0, 0);
  };
  // A value no drop effect has, so the check below fails if DoDragDrop doesn't write the result.
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);

  // The target answers copy and link, 1 | 4 = 5; the source allows copy and move, 1 | 2 = 3; what
  // both have in common is 1, copy.
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(target.offeredAtEnter, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 1 260,60", "over 1 270,70", "leave", "enter 1 280,80",
                                                    "drop 0 280,80"}));
  // Nothing under the start point, then the target's answers, within the allowed effects.
  EXPECT_EQ(dropSource.feedback, (std::vector<DWORD>{0, 1, 1, 0, 1}));
  // The drag holds the mouse capture while it runs and has to give it back at the end.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(RevokeDragDrop(parent), S_OK);
  EXPECT_EQ(target.RefCount(), 1u);
}

TEST(ComDragDrop, EscapeCancelsTheDragAtTheTarget) {
  TestWindow window(Popup(0, 0, 200, 200));
  RecordingTarget target;
  ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
  ScriptedSource dropSource;
  EmptyData data;
  SetFocus(window);

  // The press is already over the registered window, so the target is entered at the start point,
  // before any movement.
  Press({10, 10});
  dropSource.onStart = [] {
    tw::InjectMouse(WM_MOUSEMOVE, {30, 30}, MK_LBUTTON, 0);
    // Makes the next QueryContinueDrag see `escape` as true. The target then gets a leave instead
    // of a drop, and the effect is none.
    tw::InjectKey(VK_ESCAPE, true);
  };
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 1 10,10", "over 1 30,30", "leave"}));
  EXPECT_EQ(GetCapture(), nullptr);

  // The cancelled drag leaves the key and the button down as far as the input state goes. Both are
  // let up and the messages pumped, so later tests start clean.
  tw::InjectKey(VK_ESCAPE, false);
  tw::InjectMouse(WM_LBUTTONUP, {30, 30}, 0, 0);
  tw::testing::PumpMessages();
  EXPECT_EQ(RevokeDragDrop(window), S_OK);
}

TEST(ComDragDrop, AReleaseWhereNothingTakesTheDropDropsNothing) {
  TestWindow window(Popup(0, 0, 200, 200));
  RecordingTarget target;
  // The target is entered but accepts nothing, so the release ends in a leave and not a drop.
  target.answer = DROPEFFECT_NONE;
  ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
  ScriptedSource dropSource;
  EmptyData data;

  Press({10, 10});
  dropSource.onStart = [] { tw::InjectMouse(WM_LBUTTONUP, {10, 10}, 0, 0); };
  DWORD effect = 99;
  // The return value says that the source ended the drag by dropping; whether anything was taken
  // shows in `effect`, which is none.
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 1 10,10", "leave"}));
  EXPECT_EQ(RevokeDragDrop(window), S_OK);
}

TEST(ComDragDrop, DefaultCursorsShowWhetherTheTargetTakesTheDrop) {
  TestWindow window(Popup(0, 0, 200, 200));
  RecordingTarget target;
  ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
  EmptyData data;
  const HCURSOR before = LoadCursorW(nullptr, IDC_HAND);
  for (HRESULT feedback : {DRAGDROP_S_USEDEFAULTCURSORS, S_OK}) {
    // Sets a known cursor that neither default equals, so a change and its undoing can both be
    // seen.
    SetCursor(before);
    ScriptedSource dropSource;
    dropSource.feedbackAnswer = feedback;
    Press({300, 300});  // over nothing: no drop
    dropSource.onStart = [] {
      tw::InjectMouse(WM_MOUSEMOVE, {10, 10}, MK_LBUTTON, 0);
      tw::InjectMouse(WM_LBUTTONUP, {10, 10}, 0, 0);
    };
    DWORD effect = 0;
    DoDragDrop(&data, &dropSource, DROPEFFECT_COPY, &effect);
    // The move gives the first question and the release the second. The cursor of the first dates
    // from the start, over no target; that of the second from the move onto the window.
    ASSERT_EQ(dropSource.cursors.size(), 2u);  // after the start, after the move
    if (feedback == S_OK) {
      EXPECT_EQ(dropSource.cursors[0], before);  // the source's own cursor stays
    } else {
      EXPECT_EQ(dropSource.cursors[0], LoadCursorW(nullptr, IDC_NO));
      EXPECT_EQ(dropSource.cursors[1], LoadCursorW(nullptr, IDC_ARROW));
    }
    // Whatever was shown during the drag, the cursor from before it is back afterwards.
    EXPECT_EQ(GetCursor(), before);
  }
  EXPECT_EQ(DoDragDrop(nullptr, nullptr, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(window), S_OK);
}

// --- media, advise holder, enumerator, file list ---

class CountingUnknown final : public tw::OwnedComObject<IUnknown> {};

TEST(ComDragDrop, ReleaseStgMediumFreesByTypeOrLeavesItToTheReleaser) {
  STGMEDIUM global{};
  global.tymed = TYMED_HGLOBAL;
  global.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 16);
  HGLOBAL block = global.hGlobal;
  ReleaseStgMedium(&global);
  EXPECT_EQ(global.tymed, DWORD(TYMED_NULL));
  // A size of 0 is what a freed handle reports.
  EXPECT_EQ(GlobalSize(block), 0u);  // freed

  CountingUnknown releaser;
  STGMEDIUM lent{};
  lent.tymed = TYMED_HGLOBAL;
  lent.hGlobal = block = GlobalAlloc(GMEM_MOVEABLE, 16);
  lent.pUnkForRelease = &releaser;
  // The medium needs a reference of its own to give up: the count goes from 1 to 2 here and back
  // to 1 when the medium is released.
  releaser.AddRef();
  ReleaseStgMedium(&lent);
  EXPECT_EQ(releaser.RefCount(), 1u);
  EXPECT_EQ(lent.hGlobal, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);  // the block is the releaser's owner's
  // The medium left the block alone because it named a releaser, so the test frees it.
  GlobalFree(block);

  STGMEDIUM stream{};
  stream.tymed = TYMED_ISTREAM;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream.pstm), S_OK);
  // Keeps the stream alive past ReleaseStgMedium. The Release below returning 0 then shows that
  // the medium gave up exactly its one reference.
  stream.pstm->AddRef();
  IStream* kept = stream.pstm;
  ReleaseStgMedium(&stream);
  EXPECT_EQ(kept->Release(), 0u);
  ReleaseStgMedium(nullptr);
}

class RecordingSink final : public tw::OwnedComObject<IAdviseSink> {
 public:
  std::vector<DWORD> changes;  // the medium type each change came with
  // Notes the medium type alone; TYMED_NULL means the change came without data.
  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM* medium) override { changes.push_back(medium->tymed); }
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override {}
  STDMETHODIMP_(void) OnRename(IMoniker*) override {}
  STDMETHODIMP_(void) OnSave() override {}
  STDMETHODIMP_(void) OnClose() override {}
};

TEST(ComDragDrop, AdviseHolderTellsEachConnectionUntilItEnds) {
  IDataAdviseHolder* holder = nullptr;
  EXPECT_EQ(CreateDataAdviseHolder(nullptr), E_INVALIDARG);
  ASSERT_EQ(CreateDataAdviseHolder(&holder), S_OK);
  EmptyData data;
  RecordingSink always, once;
  FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  DWORD first = 0, second = 0;
  // ADVF_NODATA asks for the notice without the data, so the medium arrives as TYMED_NULL.
  ASSERT_EQ(holder->Advise(&data, &format, ADVF_NODATA, &always, &first), S_OK);
  // ADVF_ONLYONCE ends the connection after its first notice. EmptyData fails GetData, and the
  // sink is told all the same.
  ASSERT_EQ(holder->Advise(&data, &format, ADVF_ONLYONCE, &once, &second), S_OK);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(always.RefCount(), 2u);

  IEnumSTATDATA* advises = nullptr;
  ASSERT_EQ(holder->EnumAdvise(&advises), S_OK);
  STATDATA items[3]{};
  ULONG fetched = 0;
  // Asking for three when there are two gives S_FALSE together with the two that exist.
  EXPECT_EQ(advises->Next(3, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(items[1].dwConnection, 2u);
  // The entries handed out carry a reference to their sink, which the caller has to release;
  // otherwise the counts checked below would be too high.
  for (ULONG i = 0; i < fetched; ++i) items[i].pAdvSink->Release();
  advises->Release();

  holder->SendOnDataChange(&data, 0, 0);
  holder->SendOnDataChange(&data, 0, 0);
  EXPECT_EQ(always.changes, (std::vector<DWORD>{TYMED_NULL, TYMED_NULL}));
  EXPECT_EQ(once.changes.size(), 1u);  // ended after its first change
  EXPECT_EQ(once.RefCount(), 1u);
  // The second connection is gone already, so ending it by hand finds nothing.
  EXPECT_EQ(holder->Unadvise(second), OLE_E_NOCONNECTION);
  EXPECT_EQ(holder->Unadvise(first), S_OK);
  EXPECT_EQ(always.RefCount(), 1u);
  holder->Release();
}

TEST(ComDragDrop, FormatEnumeratorHandsOutItsOwnCopy) {
  FORMATETC formats[] = {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                         {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                         {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
  IEnumFORMATETC* list = nullptr;
  EXPECT_EQ(SHCreateStdEnumFmtEtc(1, nullptr, &list), E_INVALIDARG);
  ASSERT_EQ(SHCreateStdEnumFmtEtc(3, formats, &list), S_OK);
  formats[0].cfFormat = 0;  // the enumerator keeps what it was given
  FORMATETC out[2]{};
  // Without a place for the count, only one element may be asked for, as a short answer couldn't
  // be told otherwise.
  EXPECT_EQ(list->Next(2, out, nullptr), E_INVALIDARG);
  ASSERT_EQ(list->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0].cfFormat, CLIPFORMAT(CF_TEXT));
  IEnumFORMATETC* copy = nullptr;
  ASSERT_EQ(list->Clone(&copy), S_OK);
  // Two elements are left after the first Next, so skipping five runs out and leaves the list at
  // its end.
  EXPECT_EQ(list->Skip(5), S_FALSE);
  ULONG fetched = 9;
  EXPECT_EQ(list->Next(1, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // The clone stands after the first element, so it gives CF_UNICODETEXT and then CF_HDROP,
  // untouched by the original's Skip.
  ASSERT_EQ(copy->Next(2, out, &fetched), S_OK);  // from where the original was
  EXPECT_EQ(out[1].cfFormat, CLIPFORMAT(CF_HDROP));
  EXPECT_EQ(list->Reset(), S_OK);
  EXPECT_EQ(list->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0].cfFormat, CLIPFORMAT(CF_TEXT));
  copy->Release();
  list->Release();
}

// A CF_HDROP block of `bytes` after the 20-byte head.
HGLOBAL DropBlock(const void* bytes, size_t size, BOOL wide, DWORD filesAt = sizeof(DROPFILES)) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DROPFILES) + size);
  auto* p = static_cast<unsigned char*>(GlobalLock(block));
  // `filesAt` is the offset of the names from the start of the block. The default puts them right
  // behind the head; a test passes another value to point outside the block.
  DROPFILES head{filesAt, {0, 0}, FALSE, wide};
  std::memcpy(p, &head, sizeof(head));
  std::memcpy(p + sizeof(head), bytes, size);
  GlobalUnlock(block);
  return block;
}

TEST(ComDragDrop, DragQueryFileReadsTheListWithinTheBlock) {
  // Each name ends with its own zero, and the literal's closing zero adds the empty name that ends
  // the list. sizeof counts it, so it lands in the block.
  const char16_t wide[] = u"/tmp/a.txt\0/tmp/longer name.txt\0";
  HGLOBAL block = DropBlock(wide, sizeof(wide), TRUE);
  HDROP drop = reinterpret_cast<HDROP>(block);
  // This index asks for the number of files instead of a name.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  // Without a buffer the length comes back, not counting the final zero: 5 for "/tmp/" and 15 for
  // "longer name.txt" make 20.
  EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 20u);
  WCHAR name[8];
  // Room for 8 units holds 7 and the terminator, so the name is cut to "/tmp/lo".
  EXPECT_EQ(DragQueryFileW(drop, 1, name, 8), 7u);
  EXPECT_EQ(std::u16string(name), u"/tmp/lo");
  EXPECT_EQ(DragQueryFileW(drop, 2, name, 8), 0u);
  GlobalFree(block);

  // One byte per character this time, with the head's wide flag off; the name still comes back as
  // UTF-16.
  const char ansi[] = "/tmp/b\0";
  block = DropBlock(ansi, sizeof(ansi), FALSE);
  WCHAR path[MAX_PATH];
  EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(block), 0, path, MAX_PATH), 6u);
  EXPECT_EQ(std::u16string(path), u"/tmp/b");
  GlobalFree(block);

  // A list that runs off the block, and a head that points past it, name nothing.
  const char16_t unended[] = {u'/', u'x'};
  block = DropBlock(unended, sizeof(unended), TRUE);
  EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(block), 0xFFFFFFFF, nullptr, 0), 0u);
  GlobalFree(block);
  block = DropBlock(wide, sizeof(wide), TRUE, 4000);
  EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(block), 0xFFFFFFFF, nullptr, 0), 0u);
  GlobalFree(block);
  EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

}  // namespace
