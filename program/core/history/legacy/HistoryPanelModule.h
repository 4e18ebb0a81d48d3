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

struct HistoryPanelSettings {
  bool openItemOnASingleClick = true;
  bool closeNotActiveTree = true;
  bool useRowStyleLinks = true;
  bool showPlus = false;
  bool showTitleInToolTip = false;
  bool showUriInToolTip = false;
};

// The window that holds the tree control and reports the tree's input to its parent.
class TreeHoldWindow final : public YHoldWnd {
 public:
  bool CreateTree(DWORD treeStyle, HWND parent);
  YTreeCtrl& tree() { return tree_; }
  void SetFlags(const HistoryPanelSettings& settings) { settings_ = settings; }

  void OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The tree's middle button and Alt+Enter, which the tree itself does not report.
  bool PreTranslateMessage(MSG* message) override;

 private:
  HTREEITEM RowUnderCursor();
  void CollapseExpandedSibling(HTREEITEM row);
  void OnClick();
  bool OnKeyDown(WORD key);
  LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
  void ContextMenuAt(LPARAM screenPoint);

  YTreeCtrl tree_;
  HistoryPanelSettings settings_;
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

class HistoryPanelModule final
    : public LegacyModule<HistoryPanelModule, ModuleInterface<YIPanelPlugin>,
                          tw::AlsoAnswers<NullDispatch<YISkinEventSink>, __uuidof(YIEventSink)>,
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
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override { return eventId == __uuidof(YISkinEventSink); }
  bool STDMETHODCALLTYPE OnSkinChanged() override;
  bool STDMETHODCALLTYPE PluginInfoProviderReserved() override { return true; }
  YIPluginInfo* STDMETHODCALLTYPE GetInfo() override;
  void STDMETHODCALLTYPE GetId(WCHAR** id) override;
  void STDMETHODCALLTYPE GetDisplayName(WCHAR** name) override;
  // Empties the history of every category.
  void STDMETHODCALLTYPE PluginInfoReserved() override;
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
