// "historypanel.yx": the legacy host's history panel, a panel plug-in of the older interface
// showing the history store as a tree grouped by age (the category of YTreeCategoryHistory).
// The module object keeps the panel's settings and owns its outer window, which holds the tree's
// window and the category, and turns the tree's notifications into the category's operations
// through the messages 1124 to 1137. UI thread; the count is atomic.
#pragma once

#include <memory>
#include <string>

#include "HistoryPanelFacets.h"
#include "YTreeCategoryHistory.h"
#include "modules/LegacyModule.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YStatusBarItemData.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YImageList.h"
#include "ombrixlib/YTreeCtrl.h"
#include "ombrixlib/YWnd.h"

namespace history {

inline constexpr char16_t kHistoryPanelGuid[] = u"{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}";

// The messages of the tree's window to the outer window.
enum HistoryPanelMessage : UINT {
  kActivateRow = WM_USER + 100,  // 1124: wParam 16 a click, 0 the Enter key
  kContextMenu = 1125,           // wParam 16 from the keyboard, 1 from the mouse
  kBeginDrag = 1126,
  kDragLeave = 1127,
  kDragOver = 1128,
  kDragNotify = 1129,
  kDrop = 1130,
  kItemExpanding = 1131,  // wParam the action
  kDeleteRow = 1132,
  kDrawRow = 1135,      // wParam the NMTVCUSTOMDRAW of the row's post-paint
  kMiddleClick = 1136,  // lParam the row under the cursor or none
  kInfoTip = 1137,      // lParam the NMTVGETINFOTIPW
};

// What a drag message hands the outer window: the drag's data, the row under its point (or
// none) and the effect the panel allows, which starts as the drag offered it.
struct TreeDrag {
  IDataObject* data = nullptr;
  HTREEITEM row = nullptr;
  DWORD* effect = nullptr;
};

struct HistoryPanelSettings {
  bool openItemOnASingleClick = true;
  bool closeNotActiveTree = true;
  bool useRowStyleLinks = true;
  bool showPlus = false;
  bool showTitleInToolTip = false;
  bool showUriInToolTip = false;
};

class TreeHoldWindow;

// The tree's receiver of the drags that the legacy drag-and-drop module reports; it passes them
// to its window while that lives.
class TreeDropTarget final : public tw::ComObject<TreeDropTarget, NullDispatch<YIDataDropSink>> {
 public:
  explicit TreeDropTarget(TreeHoldWindow* window) : window_(window) {}
  void Detach() { window_ = nullptr; }

  DWORD STDMETHODCALLTYPE DragEnter(HWND, IDataObject* data, DWORD, POINTL point, DWORD* effect) override;
  void STDMETHODCALLTYPE DragLeave(HWND) override;
  DWORD STDMETHODCALLTYPE DragOver(HWND, IDataObject* data, DWORD, POINTL point, DWORD* effect, DWORD) override;
  DWORD STDMETHODCALLTYPE DragNotify(HWND, IDataObject* data, POINTL point, DWORD) override;
  bool STDMETHODCALLTYPE Drop(HWND, IDataObject* data, DWORD, POINTL point, DWORD* effect) override;

 private:
  TreeHoldWindow* window_;
};

// The window that holds the tree control and reports the tree's input to its parent.
class TreeHoldWindow final : public YHoldWnd {
 public:
  // Timer 52 runs while a drag rests over a folder row; it opens the row after 1000 ms.
  static constexpr UINT_PTR kHoverTimer = 52;
  static constexpr UINT kHoverMilliseconds = 1000;

  ~TreeHoldWindow() override;
  bool CreateTree(DWORD treeStyle, HWND parent);
  YTreeCtrl& tree() { return tree_; }
  void SetFlags(const HistoryPanelSettings& settings) { settings_ = settings; }

  void OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The tree's middle button and Alt+Enter, which the tree itself does not report.
  bool PreTranslateMessage(MSG* message) override;
  // The icon title font, and the explorer look while visual styles are on; a tree that had the
  // look loses it when they go.
  void ApplyTheme();
  bool themed() const { return themed_; }
  // The drags the drop target reports, sent on to the parent as its messages; the point is on
  // the screen. The answer is the parent's.
  LRESULT ReportDrag(UINT message, IDataObject* data, POINTL point, DWORD* effect);
  HTREEITEM hoverRow() const { return hoverTimer_ ? hoverRow_ : nullptr; }
  // The receiver given to the legacy drag-and-drop module with the tree.
  YIDataDropSink* dropTarget() { return dropTarget_.Get(); }

 private:
  HTREEITEM RowUnderCursor();
  HTREEITEM RowAt(POINT screenPoint);
  void HoverOver(HTREEITEM row);
  void StopHover();
  void OnHoverTimer();
  void RegisterDropTarget();
  void RevokeDropTarget();
  void CollapseExpandedSibling(HTREEITEM row);
  void OnClick();
  bool OnKeyDown(WORD key);
  LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
  void ContextMenuAt(LPARAM screenPoint);

  YTreeCtrl tree_;
  HistoryPanelSettings settings_;
  HTREEITEM hoverRow_ = nullptr;
  bool hoverTimer_ = false;
  HFONT font_ = nullptr;
  bool themed_ = false;
  tw::ComRef<TreeDropTarget> dropTarget_;
};

// The outer window: the tree's window filling it, and the category of its rows.
class TreeHoldWnd final : public YHoldWnd {
 public:
  explicit TreeHoldWnd(const HistoryPanelSettings& settings);
  ~TreeHoldWnd() override;
  bool CreatePanel(HWND parent);
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  YTreeCategoryHistory* category() { return category_.get(); }
  TreeHoldWindow& inner() { return inner_; }
  // The tree's images again: after a change of theme or skin.
  void LoadImageLists();
  // The drawn image list of the resource manager; null when the tree has a list of its own.
  YIImageListEx* drawnImages() { return drawnImages_.Get(); }

 private:
  void Rebuild();
  void ApplyColours();
  void OnThemeChanged();
  LRESULT OnDragMessage(UINT message);
  LRESULT OnRowMessage(UINT message, WPARAM wParam, LPARAM lParam);

  const HistoryPanelSettings& settings_;
  TreeHoldWindow inner_;
  std::unique_ptr<YTreeCategoryHistory> category_;
  ComPtr<YISkinImages> skinImages_;
  ComPtr<YIImageListEx> drawnImages_;
  YImageList plainImages_;
  std::u16string infoTip_;  // the text of the last info tip, which the tree reads after the answer
  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzIEventListener> importListener_;
};

// The module's two event faces each answer IsEventEnabled for themselves: both derive from
// YIEventSink, so one override in the module would give both faces one answer, and the
// theme-change sink would then claim the further face's event too. Each face's answer lives in
// its own base, final there, and the module overrides neither.
class HistoryPanelThemeSink : public NullDispatch<YISkinEventSink> {
 public:
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) final { return eventId == __uuidof(YISkinEventSink); }
};

class HistoryPanelEvents : public NullDispatch<YIPanelEventSink> {
 public:
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) final {
    return eventId == __uuidof(YIPanelEventSink) || eventId == __uuidof(YISkinEventSink);
  }
  bool STDMETHODCALLTYPE PanelEventReserved1() final { return true; }
  bool STDMETHODCALLTYPE PanelEventReserved2() final { return true; }
};

class HistoryPanelModule final
    : public LegacyModule<HistoryPanelModule, ModuleInterface<YIPanelPlugin>,
                          tw::AlsoAnswers<HistoryPanelThemeSink, __uuidof(YIEventSink)>, HistoryPanelEvents,
                          NullDispatch<YIPluginInfoProvider>, NullDispatch<YIPluginInfo>, NullDispatch<YIToolTip>,
                          NullDispatch<YIPanelToolBarButton>, NullDispatch<YIPanelSearch>> {
 public:
  HistoryPanelModule() : LegacyModule(kHistoryPanelGuid) {}

  bool STDMETHODCALLTYPE InitializePlugin() override;
  HWND STDMETHODCALLTYPE CreateWindow(HWND parent) override;
  void STDMETHODCALLTYPE DestroyWindow() override;
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG*) override { return false; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  void STDMETHODCALLTYPE GetIcon(WCHAR** icon) override;
  bool STDMETHODCALLTYPE PanelReserved(UINT_PTR, UINT_PTR) override { return false; }
  // The notification sink: the tree's images follow a change of skin.
  bool STDMETHODCALLTYPE OnSkinChanged() override;
  bool STDMETHODCALLTYPE PluginInfoProviderReserved() override { return true; }
  YIPluginInfo* STDMETHODCALLTYPE GetInfo() override;
  void STDMETHODCALLTYPE GetId(WCHAR** id) override;
  void STDMETHODCALLTYPE GetDisplayName(WCHAR** name) override;
  // Empties the history of every category.
  void STDMETHODCALLTYPE Clear() override;
  void STDMETHODCALLTYPE GetToolTipText(WCHAR** text) override;
  int STDMETHODCALLTYPE ButtonReserved() override { return 0; }
  void STDMETHODCALLTYPE GetNormalBitmap(WCHAR** path) override;
  void STDMETHODCALLTYPE GetHotBitmap(WCHAR** path) override;
  int STDMETHODCALLTYPE GetButtonState(bool pressed) override { return pressed ? 10 : 9; }
  void STDMETHODCALLTYPE GetButtonText(int index, WCHAR** text) override;
  INT_PTR STDMETHODCALLTYPE EchoValue(INT_PTR value) override { return value; }
  bool STDMETHODCALLTYPE ButtonReserved2() override { return true; }
  bool STDMETHODCALLTYPE ButtonReserved3() override { return true; }
  void STDMETHODCALLTYPE GetSearchDescription(WCHAR** text) override;
  // Shows the history's search page for the query in a tab.
  bool STDMETHODCALLTYPE Search(const WCHAR* query) override;

  const HistoryPanelSettings& settings() const { return settings_; }
  TreeHoldWnd* window() { return window_.get(); }

 private:
  HistoryPanelSettings settings_;
  std::unique_ptr<TreeHoldWnd> window_;
  bool sinkAdded_ = false;
};

}  // namespace history

IUnknown* CreateHistoryPanelModule();
