/*
 * Creates and arranges the host window, search box and tree, and routes tree events to virtual
 * handlers. Create works in a fixed order: host, tree, edit, first layout, widget, first fill
 * through OnSearch, then subscriptions. The search text lives in searchText_, which subclasses
 * read while filling and MatchesSearch uses when there is no matching plug-in. SetSearchBoxVisible
 * is the switch for the box, both at creation and when options are applied, and Layout then
 * divides the host's client area.
 */
#include "PanelTreeControls.h"

#include <utility>

#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace panel {
namespace {

constexpr char16_t kHostClass[] = u"YzPanelTreeControls";
constexpr UINT_PTR kEditSubclassId = 0x50454454;  // "PEDT"

// Null if the service, the handle or its value can't be had; Create then makes no windows at all.
HWND HiddenWindow() {
  auto service = ServiceByName<YzIHiddenWindowService>("HiddenWindowService");
  HandlePtr handle;
  if (!service || FAILED(service->GetHiddenWindow(u"HiddenWindow", handle.Put())) || !handle) return nullptr;
  HANDLE value = nullptr;
  return SUCCEEDED(handle->GetValue(&value)) ? static_cast<HWND>(value) : nullptr;
}

void RegisterHostClass(WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows expects a system colour index plus one in place of a brush here.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHostClass;
  RegisterClassExW(&wc);  // a class registered before is reused
}

}  // namespace

// tree_ is built from the member eventPrefix_, not from the parameter, which has already been
// moved from. This relies on eventPrefix_ being declared before tree_.
PanelTreeControls::PanelTreeControls(std::u16string eventPrefix, std::u16string panelId)
    : eventPrefix_(std::move(eventPrefix)), panelId_(std::move(panelId)), tree_(eventPrefix_) {
  migemo_ = PluginByName<YzIMigemoSearch>("MigemoSearchPlugin");
  subscriptions_ = ComPtr<EventSubscriptions>(EventSubscriptions::Make());
}

// Tasks and subscriptions go first, so no callback arrives while the windows are being torn down.
// The widget lets go of the handle before the window is destroyed, and the font is deleted after
// the edit that used it.
PanelTreeControls::~PanelTreeControls() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask((eventPrefix_ + u".SyncTimer").c_str());
  if (subscriptions_) subscriptions_->RemoveAll();
  if (registered_)
    if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) widgets->Unregister(panelId_.c_str());
  if (hostWidget_) hostWidget_->ClearWindowHandle();
  // Destroying the host takes the tree and edit with it. The IsWindow test covers a host already
  // destroyed together with its parent.
  if (host_ && IsWindow(host_)) DestroyWindow(host_);
  if (editFont_) DeleteObject(editFont_);
}

void PanelTreeControls::Create() {
  HWND parent = HiddenWindow();
  if (!parent) return;  // a child window needs its parent
  RegisterHostClass(&HostProc);
  host_ = CreateWindowExW(WS_EX_COMPOSITED, kHostClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                          0, 0, 100, 100, parent, nullptr, nullptr, this);
  if (!host_) return;
  HWND tree = CreateWindowExW(WS_EX_COMPOSITED, WC_TREEVIEWW, u"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_NOHSCROLL |
                                  TVS_FULLROWSELECT | TVS_INFOTIP | TVS_TRACKSELECT | TVS_SHOWSELALWAYS,
                              0, 0, 100, 100, host_, nullptr, nullptr, nullptr);
  if (tree) tree_.Attach(tree);
  edit_ = CreateWindowExW(WS_EX_COMPOSITED, u"EDIT", u"",
                          WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | ES_WANTRETURN | ES_AUTOHSCROLL, 0, 0, 10, 10,
                          host_, nullptr, nullptr, nullptr);
  if (edit_) {
    SetWindowSubclass(edit_, &EditProc, kEditSubclassId, reinterpret_cast<DWORD_PTR>(this));
    editFont_ = CreateMenuFont(false, false, false);
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(editFont_), FALSE);
  }
  // The edit is made hidden while the box counts as shown; the first decision shows or hides
  // both together.
  const bool enabled = IsSearchBoxEnabled();
  // SetSearchBoxVisible returns early if nothing changes, so the opposite is stored first. With
  // enabled true the field goes to false and then true; either way the first Layout runs if the
  // edit exists.
  searchBoxShown_ = !enabled;
  SetSearchBoxVisible(enabled);
  hostWidget_ = ComPtr<ControlHostWidget>(ControlHostWidget::Make());
  hostWidget_->SetWindowHandle(host_);
  // The search text is still empty, so this first fill is the unfiltered one. Subscribing
  // afterwards means events find a filled tree.
  OnSearch();
  SubscribeEvents();
}

// The handler moves into a listener held by subscriptions_, which the destructor empties; that is
// why handlers may capture this.
void PanelTreeControls::Subscribe(const std::u16string& eventName, std::function<HRESULT(YzIEvent*)> handler) {
  auto listener = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([handler = std::move(handler)](LPCWSTR, YzIEvent* event) { return handler(event); }));
  if (subscriptions_ && listener) subscriptions_->Add(eventName.c_str(), listener.Get(), 0);
}

// An override must call this version, or the tree's events and option changes go unheard. The
// names use the prefix that tree_ was given.
void PanelTreeControls::SubscribeEvents() {
  Subscribe(eventPrefix_ + u".ItemSelected",
            [this](YzIEvent* event) { return OnItemSelected(event, eventPrefix_ + u".ItemSelected", false); });
  Subscribe(eventPrefix_ + u".ItemMiddleSelected",
            [this](YzIEvent* event) { return OnItemSelected(event, eventPrefix_ + u".ItemMiddleSelected", true); });
  Subscribe(eventPrefix_ + u".ItemRClick",
            [this](YzIEvent* event) { return OnItemRClick(event, eventPrefix_ + u".ItemRClick"); });
  Subscribe(eventPrefix_ + u".ItemDeleted",
            [this](YzIEvent* event) { return OnItemDeleted(event, eventPrefix_ + u".ItemDeleted"); });
  Subscribe(u"Option.Apply", [this](YzIEvent*) {
    SetSearchBoxVisible(IsSearchBoxEnabled());
    RepaintHost();
    return S_OK;
  });
}

ComPtr<YzIWidget> PanelTreeControls::GetWidget() const {
  return hostWidget_ ? ComPtr<YzIWidget>(static_cast<YzIWidget*>(hostWidget_.Get())) : ComPtr<YzIWidget>();
}

HRESULT PanelTreeControls::RegisterWidget() {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets || !hostWidget_) return E_FAIL;
  const HRESULT hr = widgets->Register(panelId_.c_str(), static_cast<YzIWidget*>(hostWidget_.Get()));
  // Once true it stays true: if a repeated registration fails, the destructor still undoes the
  // earlier one.
  registered_ = registered_ || SUCCEEDED(hr);
  return hr;
}

void PanelTreeControls::SetSearchBoxVisible(bool show) {
  if (searchBoxShown_ == show) return;
  searchBoxShown_ = show;
  if (!edit_) return;
  // Focus is noted before the edit is hidden and passed to the tree at the end, so typing doesn't
  // go to an invisible box.
  const bool hadFocus = GetFocus() == edit_;
  ShowWindow(edit_, show ? SW_SHOW : SW_HIDE);
  Layout();
  RepaintHost();
  if (show) return;
  // A hidden box must not leave a filter behind; with the text cleared, the next fill is a full
  // one.
  SetWindowTextW(edit_, u"");
  searchText_.clear();
  if (hadFocus && tree_.Window()) SetFocus(tree_.Window());
}

void PanelTreeControls::FocusSearchBox() {
  // IsWindowVisible also requires visible ancestors, so a shown edit inside a hidden parent gets
  // no focus.
  if (edit_ && IsWindowVisible(edit_)) SetFocus(edit_);
}

void PanelTreeControls::ParkInHiddenWindow() {
  // Destroying a window destroys its children, so moving the host here lets it survive the window
  // it was placed in.
  if (HWND parent = HiddenWindow(); parent && host_) SetParent(host_, parent);
}

void PanelTreeControls::RepaintHost() {
  if (host_) InvalidateRect(host_, nullptr, TRUE);
}

// Must run before a series of MatchesSearch calls when the plug-in is present; the fallback reads
// searchText_ directly.
void PanelTreeControls::PrepareSearch() const {
  if (migemo_) migemo_->SetSearchText(searchText_.c_str());
}

bool PanelTreeControls::MatchesSearch(const std::u16string& text) const {
  if (migemo_) return migemo_->Match(text.c_str()) == S_OK;
  if (searchText_.empty()) return true;
  if (text.size() < searchText_.size()) return false;
  // Tries each start that leaves room for the whole search text: 5 units against 3 gives starts 0
  // to 2.
  for (std::size_t at = 0; at + searchText_.size() <= text.size(); ++at)
    if (tw::WideCompareNoCaseN(text.c_str() + at, searchText_.c_str(), searchText_.size()) == 0) return true;
  return false;
}

std::u16string PanelTreeControls::EditText() const {
  if (!edit_) return {};
  const int length = GetWindowTextLengthW(edit_);
  // The extra unit holds the terminating null. The length may be reported too large, so the text
  // is cut to what was actually copied.
  std::u16string text(std::size_t(length) + 1, u'\0');
  const int copied = GetWindowTextW(edit_, text.data(), length + 1);
  text.resize(std::size_t(std::max(copied, 0)));
  return text;
}

// --- geometry ---

RECT PanelTreeControls::SearchBoxRect() const {
  RECT client{};
  GetClientRect(host_, &client);
  // At a scale of 1, a client 200 wide gives a box from (2, 2) to (198, 25), and the clear button
  // takes x 177 to 198.
  return RECT{ScaleByDpi(2), ScaleByDpi(2), client.right - ScaleByDpi(2), ScaleByDpi(2) + ScaleByDpi(23)};
}

RECT PanelTreeControls::ClearButtonRect() const {
  RECT box = SearchBoxRect();
  box.left = box.right - ScaleByDpi(21);
  return box;
}

void PanelTreeControls::Layout() {
  if (!host_) return;
  RECT client{};
  GetClientRect(host_, &client);
  int treeTop = ScaleByDpi(2);
  if (searchBoxShown_ && edit_) {
    const RECT box = SearchBoxRect();
    // In the same example the inside spans x 9 to 175 and y 4 to 23. The text ends before the
    // clear button, the edit sits at y 7 with height 16, and the tree starts at 28.
    const RECT inside{box.left + ScaleByDpi(7), box.top + ScaleByDpi(2), box.right - ScaleByDpi(7) - ScaleByDpi(16),
                      box.bottom - ScaleByDpi(2)};
    treeTop = inside.bottom + ScaleByDpi(5);
    // Composition and visual styles are absent here: the classic edit sits S(3) lower.
    MoveWindow(edit_, inside.left, inside.top + ScaleByDpi(3), inside.right - inside.left,
               inside.bottom - inside.top - ScaleByDpi(3), TRUE);
  } else if (edit_) {
    ShowWindow(edit_, SW_HIDE);
  }
  if (tree_.Window())
    MoveWindow(tree_.Window(), 0, treeTop, client.right, std::max(0, static_cast<int>(client.bottom) - treeTop), TRUE);
}

}  // namespace panel
