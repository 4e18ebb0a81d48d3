/*
 * Drives the history panel through the module it creates, against a real host window and a fake
 * history store, and checks the tree's rows, styles and answers. The base fixture registers the
 * services and one visit of today at noon. A test then sets properties, calls InitializePlugin,
 * creates the window, and reaches the tree through Window(). Control mostly goes in as window
 * messages or interface calls, and the results are read back from the tree control or the store.
 * Two derived fixtures add a second, closed folder under a virtual clock for drags, and a theme
 * manager over a switchable visual style.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EventService.h"
#include "FakeHistoryStore.h"
#include "PropertyService.h"
#include "TabModelSupport.h"
#include "XmlService.h"
#include "XmlWidgetManager.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "legacy/HistoryPanelModule.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/ScopedVisualStyle.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "ombrixlib/YIEventSinks.h"
#include "modules/resourcemanager/ResourceManagerModule.h"

namespace {

using history::HistoryPanelModule;
using history_testing::FakeHistory;

// Takes over a string the module handed out: the text is copied before the buffer is freed, so the
// caller must not touch its pointer afterwards. A null pointer gives an empty string.
std::u16string Take(WCHAR* text) {
  std::u16string taken = text ? text : u"";
  YyxFree(text);
  return taken;
}

// Members are destroyed in reverse order, so the module goes first and the host window, the
// service core, the plug-in list and the store are still there while it is released. Keep the
// module last in the list.
class HistoryPanelModuleTest : public ::testing::Test {
 protected:
  HistoryPanelModuleTest() {
    // The temporary ComPtr adds a reference and Detach gives that one away, so the fixture's own
    // pointer keeps its reference. The fakes below are plain members and go in as bare pointers.
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    plugins.Add("HistoryManager", static_cast<YzIHistoryManager*>(&store));
    // Start of the local day plus 43200 seconds. Noon lies far from both ends of the day, so the
    // entry belongs to today's folder.
    const long long todayNoon = history::RangeOfDay(history::LocalToday()).from + 12 * 3600;
    store.entries.push_back({u"a", u"https://a.example/", u"A", todayNoon});
    // Adopt takes over the reference the factory returns instead of adding one; As then asks the
    // object for its panel interface. It runs after the services and the store are in place.
    module = UnknownPtr::Adopt(CreateHistoryPanelModule()).As<YIPanelPlugin>();
  }
  ~HistoryPanelModuleTest() override {
    // The window is closed while the host and the services still live. A test that closed it
    // already causes a second call here, so DestroyWindow must bear being repeated.
    if (module) module->DestroyWindow();
  }
  // The downcast holds because the module came from CreateHistoryPanelModule. Call it only after
  // CreateWindow, as the tests use the result without a null check.
  history::TreeHoldWnd* Window() { return static_cast<HistoryPanelModule*>(module.Get())->window(); }

  ComPtr<EventService> events = EventService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  FakeHistory store;
  core_library::testing::TestPluginService plugins;
  TestServiceCore core;
  tw::testing::TestWindow host;
  ComPtr<YIPanelPlugin> module;
};

// These answers need neither InitializePlugin nor a window. The GUID, version and icon path are
// pinned exactly, while the display name need only be non-empty.
TEST_F(HistoryPanelModuleTest, AnswersAsThePanelPluginOfTheHistoryTab) {
  ASSERT_TRUE(module);
  WCHAR* guid = nullptr;
  module->GetPluginGuid(&guid);
  EXPECT_EQ(Take(guid), u"{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}");
  EXPECT_EQ(module->GetPluginVersion(), 100);
  WCHAR* icon = nullptr;
  module->GetIcon(&icon);
  EXPECT_EQ(Take(icon), u"panel\\HistoryPanel.png");
  WCHAR* name = nullptr;
  module->GetName(&name);
  EXPECT_FALSE(Take(name).empty());
  EXPECT_FALSE(module->PanelReserved(1, 2));
}

TEST_F(HistoryPanelModuleTest, SettingsComeFromTheHistoryPanelSectionWithTheirDefaults) {
  // Properties are written before InitializePlugin and the settings are read after it. The three
  // fields with no property set here (closeNotActiveTree, useRowStyleLinks and showPlus) show
  // their defaults.
  properties->SetValue(u"client.HistoryPanelSetting-OpenItemOnASingleClick", u"false");
  properties->SetValue(u"client.HistoryPanelSetting-ShowUriInToolTip", u"true");
  ASSERT_TRUE(module->InitializePlugin());
  const history::HistoryPanelSettings& settings = static_cast<HistoryPanelModule*>(module.Get())->settings();
  EXPECT_FALSE(settings.openItemOnASingleClick);
  EXPECT_TRUE(settings.closeNotActiveTree);
  EXPECT_TRUE(settings.useRowStyleLinks);
  EXPECT_FALSE(settings.showPlus);
  EXPECT_TRUE(settings.showUriInToolTip);
}

TEST_F(HistoryPanelModuleTest, PanelWindowHoldsTheHistoryRootAndItsMessagesDriveTheRows) {
  module->InitializePlugin();
  HWND panel = module->CreateWindow(host);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(::GetParent(panel), host.hwnd());
  YTreeCtrl& tree = Window()->inner().tree();
  HTREEITEM root = tree.GetRootItem();
  ASSERT_TRUE(root);
  // Index 0 is the folder of today, which here sits directly under the root.
  HTREEITEM today = Window()->category()->Folder(0);
  ASSERT_TRUE(today);
  EXPECT_EQ(tree.GetParentItem(today), root);
  // The expanding message fills the folder, so the page row is looked up only after it. The row
  // handle travels in LPARAM, and 1 says the message was handled.
  EXPECT_EQ(::SendMessageW(panel, history::kItemExpanding, TVE_EXPAND, LPARAM(today)), 1);
  HTREEITEM page = tree.GetChildItem(today);
  ASSERT_TRUE(page);
  EXPECT_EQ(std::u16string(tree.GetItemText(page).c_str()), u"A");
  // Deleting the row must reach both sides: the entry leaves the store and the row leaves the
  // tree.
  EXPECT_EQ(::SendMessageW(panel, history::kDeleteRow, 0, LPARAM(page)), 1);
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(tree.GetChildItem(today), nullptr);
  EXPECT_EQ(::SendMessageW(panel, history::kActivateRow, 16, 0), 0);  // no row, nothing done
  ::SetFocus(panel);  // the panel hands the focus to its tree
  EXPECT_EQ(::GetFocus(), tree.GetHwnd());
  // The panel's window is gone after this, though the module object lives on until the fixture
  // ends.
  module->DestroyWindow();
  EXPECT_FALSE(::IsWindow(panel));
}

TEST_F(HistoryPanelModuleTest, TheTreesKeysTipsPaintsAndMenusReachTheCategory) {
  // Both tooltip settings are on, so the tip has two lines, title then address. They are set
  // before InitializePlugin so that the module picks them up.
  properties->SetValue(u"client.HistoryPanelSetting-ShowTitleInToolTip", u"true");
  properties->SetValue(u"client.HistoryPanelSetting-ShowUriInToolTip", u"true");
  module->InitializePlugin();
  HWND panel = module->CreateWindow(host);
  ASSERT_NE(panel, nullptr);
  YTreeCtrl& tree = Window()->inner().tree();
  HTREEITEM today = Window()->category()->Folder(0);
  tree.Expand(today, TVE_EXPAND);
  HTREEITEM page = tree.GetChildItem(today);
  ASSERT_TRUE(page);

  // The tree asks its holder for a tip: the holder answers with the page's title and address.
  WCHAR text[INFOTIPSIZE] = {};
  // The notification is built by hand as the tree control would send it, with the tree as sender,
  // and goes to the inner window, which is the one that holds the tree.
  NMTVGETINFOTIPW tip{};
  tip.hdr = NMHDR{tree.GetHwnd(), 1, TVN_GETINFOTIPW};
  tip.pszText = text;
  tip.cchTextMax = INFOTIPSIZE;
  tip.hItem = page;
  ::SendMessageW(Window()->inner().GetHwnd(), WM_NOTIFY, 1, LPARAM(&tip));
  EXPECT_EQ(std::u16string(text), u"A\nhttps://a.example/");
  // The length includes the closing null: of 3 places, two go to the letter A and the line break,
  // and the third ends the string.
  tip.cchTextMax = 3;  // a short buffer takes what fits
  EXPECT_EQ(::SendMessageW(panel, history::kInfoTip, 0, LPARAM(&tip)), 1);
  EXPECT_EQ(std::u16string(text), u"A\n");
  // A null LPARAM carries no tip structure, and the handler must answer 0 instead of reading
  // through it.
  EXPECT_EQ(::SendMessageW(panel, history::kInfoTip, 0, 0), 0);

  // Painting a row: the category draws over it and the tree still draws the row.
  NMTVCUSTOMDRAW draw{};
  draw.nmcd.hdr = NMHDR{tree.GetHwnd(), 1, NM_CUSTOMDRAW};
  // The drawing code gets a real device context of the tree. It is borrowed for the three stages
  // below and released after the last of them.
  draw.nmcd.hdc = ::GetDC(tree.GetHwnd());
  draw.nmcd.dwItemSpec = DWORD_PTR(page);
  HWND inner = Window()->inner().GetHwnd();
  // The stages depend on each other's answers. CDRF_NOTIFYITEMDRAW at the start asks for a notice
  // per row, CDRF_NOTIFYPOSTPAINT at the row asks for one more after it is drawn, and the last
  // answer asks for nothing further. A wrong answer at an early stage would keep the later ones
  // from arriving in real painting.
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  EXPECT_EQ(::SendMessageW(inner, WM_NOTIFY, 1, LPARAM(&draw)), CDRF_NOTIFYITEMDRAW);
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  EXPECT_EQ(::SendMessageW(inner, WM_NOTIFY, 1, LPARAM(&draw)), CDRF_NOTIFYPOSTPAINT);
  draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
  EXPECT_EQ(::SendMessageW(inner, WM_NOTIFY, 1, LPARAM(&draw)), CDRF_DODEFAULT);
  ::ReleaseDC(tree.GetHwnd(), draw.nmcd.hdc);

  // The history is no drag source or target; a menu without its services shows nothing.
  for (UINT drag : {history::kBeginDrag, history::kDragLeave, history::kDragOver, history::kDragNotify, history::kDrop})
    EXPECT_EQ(::SendMessageW(panel, drag, 0, LPARAM(page)), 0) << drag;
  // No popup plug-in is registered in this fixture, so the page gets no menu and the answer is 0.
  // The root is answered with 1 all the same.
  EXPECT_EQ(::SendMessageW(panel, history::kContextMenu, 1, LPARAM(page)), 0);
  EXPECT_EQ(::SendMessageW(panel, history::kContextMenu, 16, LPARAM(tree.GetRootItem())), 1);

  // The middle button folds a folder; Delete deletes the selected row.
  EXPECT_EQ(::SendMessageW(panel, history::kMiddleClick, 0, LPARAM(today)), 1);
  // The folder was expanded at the start of the test, so the click had something to fold.
  EXPECT_FALSE(tree.GetItemState(today, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(::SendMessageW(panel, history::kMiddleClick, 0, 0), 0);
  tree.Expand(today, TVE_EXPAND);
  // Expanding today's folder fills it again, so the row handle from before may be stale and is
  // fetched anew.
  page = tree.GetChildItem(today);
  // The Delete key carries no row of its own; it acts on the selection, which must therefore be
  // set first.
  tree.SelectItem(page);
  ::SendMessageW(tree.GetHwnd(), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(tree.GetChildItem(today), nullptr);
}

TEST_F(HistoryPanelModuleTest, FacetsNameThePanelAndItsInfoEmptiesTheHistory) {
  module->InitializePlugin();
  ASSERT_TRUE(module->CreateWindow(host));
  // The faces are all asked from the same module object through As, so a missing interface shows
  // up as a null pointer in the checks that follow.
  ComPtr<YIEventSink> sink = UnknownPtr(module.Get()).As<YIEventSink>();
  ASSERT_TRUE(sink);
  ComPtr<YIPanelEventSink> events = UnknownPtr(module.Get()).As<YIPanelEventSink>();
  ASSERT_TRUE(events);
  // Each event face answers for itself: the theme sink for the theme change only, the further
  // face for its own event as well.
  const struct {
    // An event's identity is the IID of its interface. For example, the panel event is refused by
    // the first face and accepted by the second, and the plain event interface is refused by both.
    IID event;
    bool bySink, byFurtherFace;
  } answers[] = {{__uuidof(YISkinEventSink), true, true},
                 {__uuidof(YIPanelEventSink), false, true},
                 {__uuidof(YIEventSink), false, false}};
  for (const auto& answer : answers) {
    EXPECT_EQ(sink->IsEventEnabled(answer.event), answer.bySink);
    EXPECT_EQ(events->IsEventEnabled(answer.event), answer.byFurtherFace);
  }
  EXPECT_TRUE(events->PanelEventReserved1());
  EXPECT_TRUE(events->PanelEventReserved2());
  EXPECT_TRUE(UnknownPtr(module.Get()).As<YISkinEventSink>()->OnSkinChanged());
  ComPtr<YIPluginInfoProvider> provider = UnknownPtr(module.Get()).As<YIPluginInfoProvider>();
  ASSERT_TRUE(provider);
  // GetInfo returns a reference the caller owns. Adopt takes it over without adding another, so it
  // is released once.
  ComPtr<YIPluginInfo> info = ComPtr<YIPluginInfo>::Adopt(provider->GetInfo());
  ASSERT_TRUE(info);
  WCHAR* id = nullptr;
  info->GetId(&id);
  EXPECT_EQ(Take(id), u"HistoryPanel");
  // Clearing through the info object must reach the history manager behind the panel; the fake
  // store notes the call in its flag.
  info->Clear();
  EXPECT_TRUE(store.cleared);
  EXPECT_TRUE(UnknownPtr(module.Get()).As<YIToolTip>());
  ComPtr<YIPanelToolBarButton> button = UnknownPtr(module.Get()).As<YIPanelToolBarButton>();
  ASSERT_TRUE(button);
  WCHAR* bitmap = nullptr;
  button->GetHotBitmap(&bitmap);
  EXPECT_EQ(Take(bitmap), u"panel\\HistoryToolBarH.bmp");
  EXPECT_EQ(button->GetButtonState(true), 10);
  EXPECT_EQ(button->GetButtonState(false), 9);
  // Starts as null, so the check below holds only if the call leaves the pointer alone or sets it
  // to null.
  WCHAR* text = nullptr;
  button->GetButtonText(2, &text);
  EXPECT_EQ(text, nullptr);  // only the show and search buttons have texts
  EXPECT_EQ(button->EchoValue(42), 42);
  EXPECT_TRUE(UnknownPtr(module.Get()).As<YIPanelSearch>());
}

// Runs the same window creation over several style sheets and reads the colours back from the
// control itself, so it covers the way from JSON text to painted tree.
TEST_F(HistoryPanelModuleTest, TheWidgetsWindowStyleColoursTheTree) {
  ComPtr<XmlService> xml = XmlService::Create();
  core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
  ComPtr<XmlWidgetManager> widgets = XmlWidgetManager::Create();
  plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(widgets.Get()));
  struct Case {
    const char16_t* style;
    COLORREF background;
    COLORREF text;
  };
  // Styles are written red first, while a COLORREF keeps red in its lowest byte: FF0000 becomes
  // 0x0000FF and 00ff80 becomes 0x80FF00. A value that cannot be used falls back to white for the
  // background and black for the text. 1000000 has seven digits and is one more than FFFFFF, the
  // largest colour.
  const Case cases[] = {
      {u"{\".Window\": {\"background-color\": \"FF0000\", \"text-color\": \"00ff80\"}}", 0x0000FF, 0x80FF00},
      {u"{\".Window\": {\"background-color\": \"1000000\"}}", 0xFFFFFF, 0},  // out of range; missing
      {u"{\".Window\": {\"background-color\": \"red\", \"text-color\": \"\"}}", 0xFFFFFF, 0},
  };
  module->InitializePlugin();
  for (const Case& c : cases) {
    // Without this, a colour from the previous case could remain in force and hide a missing
    // fallback.
    widgets->RemoveStyle(u".Window");
    ASSERT_EQ(widgets->LoadStyles(u"test.json", c.style), S_OK);
    // The style is loaded before the window is made, and each case gets a new window, so the
    // colours read below stem from this case's style.
    ASSERT_TRUE(module->CreateWindow(host));
    HWND tree = Window()->inner().tree().GetHwnd();
    EXPECT_EQ(COLORREF(::SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)), c.background) << tw::Utf16ToUtf8(c.style);
    EXPECT_EQ(COLORREF(::SendMessageW(tree, TVM_GETTEXTCOLOR, 0, 0)), c.text) << tw::Utf16ToUtf8(c.style);
    module->DestroyWindow();
  }
  // The widget manager is a local and goes at the end of this test, while the plug-in list lives
  // on in the fixture. It is therefore taken out of the list first.
  plugins.Remove("XmlWidgetManager");
}

// A visit of ten days ago gives a closed folder with its placeholder row, on a panel on screen.
class HistoryPanelDragTest : public HistoryPanelModuleTest {
 protected:
  // The second visit must be in the store before the window is made, because the folders are built
  // from what the store holds then. The window is sized and shown so that rows have real places on
  // the screen.
  void SetUp() override {
    const long long older = history::RangeOfDay(history::AddDays(history::LocalToday(), -10)).from + 12 * 3600;
    store.entries.push_back({u"old", u"https://old.example/", u"Old", older});
    module->InitializePlugin();
    panel = module->CreateWindow(host);
    ASSERT_TRUE(panel);
    ::MoveWindow(host, 0, 0, 400, 500, FALSE);
    ::MoveWindow(panel, 0, 0, 300, 400, FALSE);
    ::ShowWindow(host, SW_SHOW);
    YTreeCtrl& tree = Window()->inner().tree();
    HTREEITEM root = tree.GetRootItem();
    // With one visit today and one ten days ago, the only other row under the root is the older
    // folder.
    for (HTREEITEM row = tree.GetChildItem(root); row; row = tree.GetNextSiblingItem(row))
      if (row != Window()->category()->Folder(0)) folder = row;
    ASSERT_TRUE(folder);
    // The folder reports children although it was never opened; without them the tree could not
    // expand it.
    ASSERT_TRUE(tree.ItemHasChildren(folder));
  }
  // The middle of the row on the screen.
  POINTL PointOf(HTREEITEM row) {
    // The last argument asks for the rectangle of the label only, not of the whole line, so the
    // point lies on the row's text. It is in client coordinates until the conversion below.
    RECT rect{};
    Window()->inner().tree().GetItemRect(row, &rect, true);
    POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ::ClientToScreen(Window()->inner().tree().GetHwnd(), &point);
    return POINTL{point.x, point.y};
  }
  // Masks the returned state, since GetItemState may also carry other bits.
  bool Open(HTREEITEM row) { return Window()->inner().tree().GetItemState(row, TVIS_EXPANDED) & TVIS_EXPANDED; }
  // Moves the virtual clock on and lets the panel's timers run.
  void Wait(std::uint64_t millis) {
    // Advancing the clock only makes timers due. Their messages are handled when the queue is
    // pumped, so both steps are needed.
    clock.Advance(millis);
    tw::testing::PumpMessages();
  }

  tw::testing::VirtualClock clock;
  HWND panel = nullptr;
  HTREEITEM folder = nullptr;
};

TEST_F(HistoryPanelDragTest, ADragRestingOnAClosedFolderForASecondOpensItAndNothingIsDropped) {
  YIDataDropSink* target = Window()->inner().dropTarget();
  ASSERT_TRUE(target);
  const POINTL point = PointOf(folder);
  ::SetCursorPos(point.x, point.y);
  // The effect goes in as what the source offers and comes out as what the target accepts. It is
  // set again before later calls, because the previous call has overwritten it with none.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
  target->DragEnter(nullptr, nullptr, 0, point, &effect);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));  // the history takes no drop
  effect = DROPEFFECT_COPY;
  target->DragOver(nullptr, nullptr, 0, point, &effect, 0);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  // The row under the drag is remembered, and its timer runs from here.
  EXPECT_EQ(Window()->inner().hoverRow(), folder);
  Wait(600);
  target->DragOver(nullptr, nullptr, 0, point, &effect, 0);  // resting on the row keeps its timer
  // 600 and 399 make 999 milliseconds, one short of the second, so the folder is still closed. The
  // next single millisecond opens it. Had the DragOver in between restarted the timer, the folder
  // would open only at 1600 and the check after that millisecond would fail.
  Wait(399);
  EXPECT_FALSE(Open(folder));
  Wait(1);
  EXPECT_TRUE(Open(folder));
  // Once the folder is open the hover is over, so no row stays remembered.
  EXPECT_EQ(Window()->inner().hoverRow(), nullptr);
  effect = DROPEFFECT_COPY;
  EXPECT_FALSE(target->Drop(nullptr, nullptr, 0, point, &effect));
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
}

TEST_F(HistoryPanelDragTest, ADragThatMovesOnLeavesOrDropsBeforeTheSecondOpensNothing) {
  YIDataDropSink* target = Window()->inner().dropTarget();
  const POINTL point = PointOf(folder);
  const POINTL elsewhere = PointOf(Window()->category()->Folder(0));
  DWORD effect = DROPEFFECT_COPY;
  // Each case is a way to end the rest on the folder early, and the name tells in a failure
  // message which one it was.
  struct Case {
    const char* name;
    std::function<void()> then;
  };
  const Case cases[] = {
      {"moved to another row", [&] { target->DragOver(nullptr, nullptr, 0, elsewhere, &effect, 0); }},
      {"left", [&] { target->DragLeave(nullptr); }},
      {"dropped", [&] { target->Drop(nullptr, nullptr, 0, point, &effect); }},
      {"the cursor gone from the row", [&] { ::SetCursorPos(elsewhere.x, elsewhere.y); }},
  };
  // Half a second of rest, then the interruption, then a full second more: 1500 milliseconds in
  // all, well past the moment the folder would have opened. The cursor is put back on the folder
  // at the start because the last case moves it away.
  for (const Case& c : cases) {
    ::SetCursorPos(point.x, point.y);
    target->DragOver(nullptr, nullptr, 0, point, &effect, 0);
    Wait(500);
    c.then();
    Wait(1000);
    EXPECT_FALSE(Open(folder)) << c.name;
  }
}

// OmbrixLib's theme manager over the visual style the platform reports.
class HistoryPanelThemeTest : public HistoryPanelModuleTest {
 protected:
  // The base fixture has already made the module at this point, but no window exists yet; windows
  // come later, in the test body.
  HistoryPanelThemeTest() { YyxInit(nullptr, nullptr); }
  ~HistoryPanelThemeTest() override {
    // The base destructor runs after this one and would close the window only once the library is
    // shut down, so it is closed here first.
    if (module) module->DestroyWindow();
    YyxTerminate();
  }
  // Changes what the platform reports and then lets the theme manager read it again. Existing
  // windows learn of it only through WM_THEMECHANGED, which the test sends itself.
  void Themes(bool on) {
    tw::VisualStyleSettings settings;
    settings.active = on;
    tw::SetVisualStyleSettings(settings);
    YyxGetThemeManager()->Initialize();
  }
  bool Lines() {
    return ::GetWindowLongPtrW(Window()->inner().tree().GetHwnd(), GWL_STYLE) & TVS_HASLINES;
  }

  tw::testing::ScopedVisualStyle style;  // puts the reported style back at the end
};

TEST_F(HistoryPanelThemeTest, TheTreeTakesTheExplorerLookWithStylesAndItsLinesFollowTheTheme) {
  properties->SetValue(u"client.HistoryPanelSetting-ShowPlusInTreeControl", u"true");
  Themes(true);
  module->InitializePlugin();
  HWND panel = module->CreateWindow(host);
  ASSERT_TRUE(panel);
  HWND tree = Window()->inner().tree().GetHwnd();
  EXPECT_TRUE(::GetWindowLongPtrW(tree, GWL_STYLE) & TVS_HASBUTTONS);
  // With a visual style the tree has no lines; without one it has them. The buttons come from the
  // property set above.
  EXPECT_FALSE(Lines());
  EXPECT_TRUE(Window()->inner().themed());
  // This handle is used again after the theme change, so the root row must survive it.
  HTREEITEM root = Window()->inner().tree().GetRootItem();

  Themes(false);
  ::SendMessageW(panel, WM_THEMECHANGED, 0, 0);
  EXPECT_TRUE(Lines());
  EXPECT_FALSE(Window()->inner().themed());
  EXPECT_TRUE(Window()->inner().tree().GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);  // folded and opened again

  // Switching back shows that the change works in both directions and is not made just once.
  Themes(true);
  ::SendMessageW(panel, WM_THEMECHANGED, 0, 0);
  EXPECT_FALSE(Lines());
  EXPECT_TRUE(Window()->inner().themed());
}

TEST_F(HistoryPanelModuleTest, AnImportShowsTheImportedHistoryOnceItIsOver) {
  module->InitializePlugin();
  ASSERT_TRUE(module->CreateWindow(host));
  YTreeCtrl& tree = Window()->inner().tree();
  HTREEITEM rootBefore = tree.GetRootItem();
  const long long lastWeek = history::RangeOfDay(history::AddDays(history::LocalToday(), -10)).from + 12 * 3600;
  // The entry is put straight into the store, so the tree cannot know of it until an event makes
  // it look again.
  store.entries.push_back({u"imported", u"https://imported.example/", u"Imported", lastWeek});
  tab::FireNow(u"V2ActionImport.DoImport", tab::MakeParameters({{u"timing", u"before"}}).Get());
  // The event with the timing "before" must change nothing: the root keeps its handle although the
  // store already holds the new entry.
  EXPECT_EQ(tree.GetRootItem(), rootBefore);
  EXPECT_EQ(Window()->category()->Folder(9), nullptr);
  tab::FireNow(u"V2ActionImport.DoImport", tab::MakeParameters({{u"timing", u"after"}}).Get());
  ASSERT_TRUE(tree.GetRootItem());
  EXPECT_EQ(tree.GetNextSiblingItem(tree.GetRootItem()), nullptr);  // one root, made anew
  bool found = false;
  // The search takes in folders 1 to 12, so the test does not depend on which of them receives a
  // visit ten days old.
  for (int folder = 1; folder < 13; ++folder) found = found || Window()->category()->Folder(folder);
  EXPECT_TRUE(found);
}

}  // namespace
