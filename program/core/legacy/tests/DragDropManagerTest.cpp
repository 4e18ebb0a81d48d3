// The drag-and-drop module: registration through the platform's drop targets, the data object's
// cache as OmbrixLib fills and reads it, and drags run by queued input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LegacyModuleFixture.h"
#include "modules/dragdropmanager/DragDropManagerModule.h"
#include "platform/com/dragdrop.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

using legacy_testing::LegacyModuleTest;
using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

// Takes every drop with the answer given and keeps the data object of the last drop.
class KeepingTarget final : public tw::OwnedComObject<IDropTarget> {
 public:
  ~KeepingTarget() {
    if (dropped) dropped->Release();
  }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    data->AddRef();
    dropped = data;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  IDataObject* dropped = nullptr;
};

HGLOBAL Block(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), text, size);
  GlobalUnlock(block);
  return block;
}

std::string Read(HGLOBAL block) {
  if (!block) return "(none)";
  std::string text(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  return text;
}

TestWindowOptions Popup(int x, int y, int width, int height) {
  return {.style = DWORD(WS_POPUP | WS_VISIBLE), .x = x, .y = y, .width = width, .height = height};
}

class DragDropManagerTest : public LegacyModuleTest {
 protected:
  ComPtr<YIDragDropManager> Manager() { return ModuleByName<YIDragDropManager>("dragdropmanager.yx"); }

  // A data object of the module, its reading side and the caller's one reference.
  struct Data {
    ComPtr<YIOleDragSource> source;
    ComPtr<YIOleDragObject> object;
  };
  Data NewData() {
    Data data;
    data.source = ComPtr<YIOleDragSource>::Adopt(Manager()->CreateDataObject());
    EXPECT_TRUE(data.source);
    if (data.source) data.object = UnknownPtr(data.source.Get()).As<YIOleDragObject>();
    return data;
  }

  // The input of a drag queued before it starts: press at `from`, move to `to`, release there.
  static void QueueDrag(POINT from, POINT to) {
    SetCursorPos(from.x, from.y);
    tw::InjectMouse(WM_LBUTTONDOWN, from, MK_LBUTTON, 0);
    tw::InjectMouse(WM_MOUSEMOVE, to, MK_LBUTTON, 0);
    tw::InjectMouse(WM_LBUTTONUP, to, 0, 0);
  }
};

TEST_F(DragDropManagerTest, OnlyWindowsTheModuleRegisteredAreRevoked) {
  auto manager = Manager();
  ASSERT_TRUE(manager);
  TestWindow window;
  KeepingTarget handler, other;
  EXPECT_FALSE(manager->RevokeDropTarget(window));
  EXPECT_TRUE(manager->RegisterDropTarget(window, nullptr));
  EXPECT_FALSE(manager->RevokeDropTarget(window));

  EXPECT_TRUE(manager->RegisterDropTarget(window, &handler));
  EXPECT_EQ(2u, handler.RefCount());
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(window, &other));
  // The system refuses a second target for the window: still true, and nothing more is listed.
  EXPECT_TRUE(manager->RegisterDropTarget(window, &other));
  EXPECT_EQ(1u, other.RefCount());
  EXPECT_TRUE(manager->RevokeDropTarget(window));
  EXPECT_EQ(1u, handler.RefCount());
  EXPECT_FALSE(manager->RevokeDropTarget(window));
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(window));

  EXPECT_TRUE(manager->RegisterDropTarget(window, &handler));
  EXPECT_TRUE(manager->FinalizePlugin());
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(window));
  EXPECT_EQ(1u, handler.RefCount());
}

TEST_F(DragDropManagerTest, TheCacheGivesTheFirstBlockOfAFormatAsTheReadersCopy) {
  Data data = NewData();
  ASSERT_TRUE(data.object);
  HGLOBAL first = Block("first");
  data.source->CacheGlobalData(CF_TEXT, first, -1);
  data.source->CacheGlobalData(CF_TEXT, Block("second"), -1);
  EXPECT_TRUE(data.object->IsDataAvailable(CF_TEXT, -1));
  EXPECT_FALSE(data.object->IsDataAvailable(CF_HDROP, -1));

  HGLOBAL copy = data.object->GetGlobalData(CF_TEXT, -1);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(first, copy);
  EXPECT_EQ("first", Read(copy));
  GlobalFree(copy);
  EXPECT_EQ(nullptr, data.object->GetGlobalData(CF_HDROP, -1));

  STGMEDIUM medium{};
  ASSERT_TRUE(data.object->GetData(CF_TEXT, &medium, -1));
  EXPECT_EQ(DWORD(TYMED_HGLOBAL), medium.tymed);
  EXPECT_EQ("first", Read(medium.hGlobal));
  ReleaseStgMedium(&medium);
  EXPECT_FALSE(data.object->GetData(CF_HDROP, &medium, -1));
  EXPECT_EQ(E_NOTIMPL, data.source->SetData(0, &medium, nullptr));

  data.source->Empty();
  EXPECT_FALSE(data.object->IsDataAvailable(CF_TEXT, -1));
}

TEST_F(DragDropManagerTest, OmbrixLibFillsAndReadsTheModulesDataObject) {
  Data data = NewData();
  ASSERT_TRUE(data.object);
  YWebDataSourceFactory factory;
  factory.SetUri(u"https://example.test/page");
  factory.SetTitle(u"Page");
  ASSERT_TRUE(factory.CreateDataSource(data.source.Get()));
  EXPECT_TRUE(data.object->IsDataAvailable(CF_UNICODETEXT, -1));
  EXPECT_TRUE(data.object->IsDataAvailable(CF_HDROP, -1));
  // The analyzer frees every block it reads; the cache must stay readable after it.
  for (int round = 0; round < 2; ++round) {
    YWebDataObjectAnalyzer analyzer(data.object.Get());
    YString uri;
    ASSERT_TRUE(analyzer.GetUri(uri));
    EXPECT_EQ(std::u16string(u"https://example.test/page"), uri.c_str());
  }
}

TEST_F(DragDropManagerTest, ADragHandsTargetsTheCacheInTheThreeFormatsOfADrop) {
  TestWindow window(Popup(0, 0, 200, 200));
  KeepingTarget target;
  ASSERT_EQ(S_OK, RegisterDragDrop(window, &target));
  Data data = NewData();
  ASSERT_TRUE(data.source);
  data.source->CacheGlobalData(CF_TEXT, Block("text"), -1);
  data.source->CacheGlobalData(CF_UNICODETEXT, Block("wide"), -1);

  QueueDrag({10, 10}, {40, 40});
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), data.source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, 0));
  ASSERT_NE(nullptr, target.dropped);
  IDataObject* dropped = target.dropped;

  FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC wide{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC drop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC asStream{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  EXPECT_EQ(S_OK, dropped->QueryGetData(&text));
  EXPECT_EQ(S_OK, dropped->QueryGetData(&drop));
  EXPECT_EQ(DV_E_FORMATETC, dropped->QueryGetData(&wide));  // cached, yet not offered
  STGMEDIUM medium{};
  EXPECT_EQ(DV_E_FORMATETC, dropped->GetData(&asStream, &medium));
  EXPECT_EQ(S_FALSE, dropped->GetData(&drop, &medium));
  ASSERT_EQ(S_OK, dropped->GetData(&text, &medium));
  EXPECT_EQ("text", Read(medium.hGlobal));
  ReleaseStgMedium(&medium);

  IEnumFORMATETC* formats = nullptr;
  EXPECT_EQ(S_FALSE, dropped->EnumFormatEtc(DATADIR_SET, &formats));
  ASSERT_EQ(S_OK, dropped->EnumFormatEtc(DATADIR_GET, &formats));
  FORMATETC listed[4] = {};
  ULONG count = 0;
  formats->Next(4, listed, &count);
  formats->Release();
  ASSERT_EQ(3u, count);
  EXPECT_EQ(CF_HDROP, listed[0].cfFormat);
  EXPECT_EQ(CF_TEXT, listed[1].cfFormat);
  EXPECT_EQ(RegisterClipboardFormatW(u"UniformResourceLocator"), listed[2].cfFormat);
  EXPECT_EQ(OLE_E_NOCONNECTION, dropped->DUnadvise(1));
  IEnumSTATDATA* connections = nullptr;
  EXPECT_EQ(E_FAIL, dropped->EnumDAdvise(&connections));

  // A target may keep the data after its source has gone: it then reads nothing.
  data = Data{};
  EXPECT_EQ(S_FALSE, dropped->GetData(&text, &medium));
  EXPECT_EQ(S_OK, RevokeDragDrop(window));
}

TEST_F(DragDropManagerTest, ModuleTargetsTakeTheOfferedEffectAndEscapeCancels) {
  auto manager = Manager();
  TestWindow window(Popup(0, 0, 200, 200));
  KeepingTarget handler;
  ASSERT_TRUE(manager->RegisterDropTarget(window, &handler));
  Data data = NewData();
  ASSERT_TRUE(data.source);

  QueueDrag({10, 10}, {40, 40});
  EXPECT_EQ(DWORD(DROPEFFECT_MOVE), data.source->DoDragDrop(DROPEFFECT_MOVE, 0));
  EXPECT_EQ(nullptr, handler.dropped);  // the handler is only held, never called

  SetFocus(window);
  SetCursorPos(10, 10);
  tw::InjectMouse(WM_LBUTTONDOWN, {10, 10}, MK_LBUTTON, 0);
  tw::InjectMouse(WM_MOUSEMOVE, {30, 30}, MK_LBUTTON, 0);
  tw::InjectKey(VK_ESCAPE, true);
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), data.source->DoDragDrop(DROPEFFECT_COPY, 0));
  tw::InjectKey(VK_ESCAPE, false);
  tw::InjectMouse(WM_LBUTTONUP, {30, 30}, 0, 0);
  tw::testing::PumpMessages();
  EXPECT_TRUE(manager->RevokeDropTarget(window));
  EXPECT_EQ(1u, handler.RefCount());
}

}  // namespace
