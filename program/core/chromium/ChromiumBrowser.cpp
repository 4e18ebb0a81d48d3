/*
 * Keeps a browser's named texts, answers the generic property calls and turns navigation,
 * scrolling and activation into engine commands. GetProperty and SetProperty try their own keys
 * first and then the property table, whose rows work on this object through accessors such as
 * GetUri and Navigate. The engine's news arrives through the On... methods, which update the
 * stored texts, the scroll position and the load state. Navigate reads that state (phase_,
 * uriAssigned_ and the stored address) to decide whether an address is sent, only noted, or
 * replaces the blank start page. Delayed work holds a weak handle, so it may outlive the browser.
 */
#include "ChromiumBrowser.h"

#include <atomic>

#include "BrowserSupport.h"
#include "ChromiumEngine.h"
#include "core_library/BrowserPropertyTable.h"
#include "core_library/CorePages.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace chromium_browser;

namespace {

// Never 0 (the key of no browser) and never given twice in a process.
uint32_t NextBrowserKey() {
  static std::atomic<uint32_t> next{0};
  // The increment comes before the read, so the first browser gets 1.
  return ++next;
}

// Passes the reference on to the caller, who must release it. When the object could not be made,
// *value is left untouched, so a caller should set it to null beforehand: GetProperty can still
// return S_OK in that case.
template <class T>
void HandOut(ComPtr<T> made, IUnknown** value) {
  if (made) *value = static_cast<IUnknown*>(made.Detach());
}

ComPtr<YziVariant> MakeVariant(YziVariant::Value value) { return YziVariant::Create(std::move(value)); }

// Collects the entries from one index to another, both included, in the direction of step, which
// must not be 0 or the loop would not end. With five entries and the current index 2, the back
// list is 1, 0 and the forward list 3, 4, so the nearest entry comes first in both. At either end
// of the history the range is empty: going back from index 0 starts at -1, which is already below
// 0.
ComPtr<YziArray> HistoryArray(const NavigationList& history, int from, int to,
                              int step) {
  auto array = YziArray::Create();
  if (!array) return array;
  for (int i = from; step < 0 ? i >= to : i <= to; i += step) {
    // The current index may lie outside the list, so each position is checked before the entries
    // are read.
    if (i < 0 || i >= static_cast<int>(history.size())) continue;
    auto entry = YziStringDictionary::Create();
    if (!entry) continue;
    entry->SetValue(u"uri", history[i].first.c_str());
    entry->SetValue(u"title", history[i].second.c_str());
    array->Add(static_cast<YzIStringDictionary*>(entry.Get()));
  }
  return array;
}

// Titles and addresses are asked for separately but built in the same order, so the same position
// in both arrays means the same feed.
ComPtr<YziStringArray> FeedTexts(const FeedList& feeds, bool titles) {
  auto array = YziStringArray::Create();
  if (!array) return array;
  for (const auto& [uri, title] : feeds) array->Add((titles ? title : uri).c_str());
  return array;
}

}  // namespace

namespace {

// The names of the property table that keep a text, each with its field.
constexpr std::pair<std::u16string_view, BrowserProperties::Text BrowserProperties::*> kPropertyFields[] = {
    {u"engine-id", &BrowserProperties::engineId},
    {u"browser-id", &BrowserProperties::browserId},
    {u"uri", &BrowserProperties::uri},
    {u"navigating-uri", &BrowserProperties::navigatingUri},
    {u"Navigate", &BrowserProperties::navigate},
    {u"history", &BrowserProperties::history},
    {u"title", &BrowserProperties::title},
    {u"description", &BrowserProperties::description},
    {u"status-text", &BrowserProperties::statusText},
    {u"favicon-uri", &BrowserProperties::faviconUri},
    {u"rss-uri", &BrowserProperties::rssUri},
    {u"selected-text", &BrowserProperties::selectedText},
    {u"selected-source", &BrowserProperties::selectedSource},
    {u"font-size", &BrowserProperties::fontSize},
    {u"encode", &BrowserProperties::encode},
    {u"zoom-ratio", &BrowserProperties::zoomRatio},
    {u"width", &BrowserProperties::width},
    {u"height", &BrowserProperties::height},
    {u"security-status", &BrowserProperties::securityStatus},
    {u"mainframe-loaded", &BrowserProperties::mainframeLoaded},
};

}  // namespace

// Returns a pointer into this object, even when the field holds no text. Null means that the name
// belongs in others_; Find, Stored and Erase all rely on this split, so a name is never kept in
// both places.
BrowserProperties::Text* BrowserProperties::Field(std::u16string_view name) {
  for (const auto& [fieldName, field] : kPropertyFields)
    if (fieldName == name) return &(this->*field);
  return nullptr;
}

const BrowserProperties::Text* BrowserProperties::Field(std::u16string_view name) const {
  // The cast is sound because the other overload only works out an address and changes nothing;
  // the result becomes a pointer to const again.
  return const_cast<BrowserProperties*>(this)->Field(name);
}

const std::u16string* BrowserProperties::Find(std::u16string_view name) const {
  // A name of the table ends here even when its field is absent; others_ is not searched for it.
  if (const Text* field = Field(name)) return field->has_value() ? &**field : nullptr;
  const auto other = others_.find(name);
  return other == others_.end() ? nullptr : &other->second;
}

// The reference stays valid while other names are added, since a std::map does not move its
// entries. It ends when this name is erased.
std::u16string& BrowserProperties::Stored(std::u16string_view name) {
  if (Text* field = Field(name)) return Stored(*field);
  const auto other = others_.find(name);
  if (other != others_.end()) return other->second;
  return others_.emplace(std::u16string(name), std::u16string()).first->second;
}

void BrowserProperties::Erase(std::u16string_view name) {
  if (Text* field = Field(name)) {
    // Makes the field absent rather than empty, so Find gives null for it afterwards.
    field->reset();
    return;
  }
  const auto other = others_.find(name);
  if (other != others_.end()) others_.erase(other);
}

ChromiumBrowser::ChromiumBrowser(ChromiumEngine* engine)
    : engineReference_(static_cast<YzIPlugin*>(engine)),
      engine_(engine),
      key_(NextBrowserKey()) {
  properties_.engineId = ChromiumEngine::kEngineGuid;
  properties_.browserId = CStringToStdString(CreateGuidString());
  // Last, because the listeners compare the browser id, which must be stored before the first
  // event arrives.
  listeners_.Start();
}

ChromiumBrowser::~ChromiumBrowser() {
  // Tasks of this browser hold only the weak handle; they end on their own.
  self_.Invalidate();
  // The listeners refer to this browser without holding it, so none may be called once the members
  // go.
  listeners_.Stop();
  if (engine_) {
    // A tab the engine has not named yet is closed by the answer that names it, since no
    // browser waits for it then.
    if (ServiceByName<YzITaskService>("TaskService") && engine_->Browsers().TabIdOf(this) != 0) engine_->Commands().CloseTab(this);
    // Told last, after the calls that still look this browser up in the engine. engineReference_
    // is released only after this body, so engine_ is valid throughout.
    engine_->BrowserDestroyed(this);
  }
}

// Uses Find and not Stored, so that asking for an absent name does not create it. The result is
// empty both for an absent and for an empty text; HasText tells them apart.
std::u16string ChromiumBrowser::GetText(const std::u16string& name) const {
  const std::u16string* text = properties_.Find(name);
  return text ? *text : std::u16string();
}

// Sends nothing to the engine. Setting uriAssigned_ makes the next Navigate open its address
// directly, without treating the tab as a blank page to be replaced, even when the address given
// here is empty.
void ChromiumBrowser::SetInitialUri(const std::u16string& address) {
  properties_.uri = address;
  uriAssigned_ = true;
}

// --- the engine's news of the page ---

void ChromiumBrowser::OnRestoredFromSession(NavigationList history, int index, const std::u16string& uri,
                                            const std::u16string& title) {
  history_.Replace(std::move(history), index);
  properties_.uri = uri;
  properties_.title = title;
  uriAssigned_ = true;
  // Makes Navigate take the next address as the one the engine is already opening, so that the
  // restored page is not loaded a second time.
  phase_ = LoadPhase::kRestored;
}

// Leaves uriAssigned_ alone: a tab adopted with "about:blank" still has its first real address
// handled as the replacement of a blank page.
void ChromiumBrowser::OnAdoptedFromEngine(const std::u16string& address) {
  properties_.uri = address;
  OnPageAlreadyLoaded();
}

void ChromiumBrowser::OnScrollOffsetChanged(const ScrollState& scroll) { scroll_ = scroll; }

void ChromiumBrowser::OnLoadCompletedMainFrame() {
  // The load may finish before the tab has passed on its first address. Leaving kRestored here too
  // means that an address coming later is really opened.
  if (phase_ == LoadPhase::kRestored || phase_ == LoadPhase::kRestoredOpening) phase_ = LoadPhase::kRestoredLoaded;
  if (!loadedOnce_) {
    // Set before the flush, so HasLoadedPage is already true while the waiting commands go out.
    // Later loads skip the flush and only run OnMainFrameLoaded.
    loadedOnce_ = true;
    engine_->Commands().FlushPending(this);
  }
  OnMainFrameLoaded();
}

STDMETHODIMP ChromiumBrowser::GetBrowserId(YzIString** id) {
  if (!id) return E_POINTER;
  *id = YziString::FromStdString(BrowserProperties::Stored(properties_.browserId));
  return S_OK;
}

// Compares the name with the keys handled here before it asks the property table, so
// "selected-text" gives S_FALSE although a field of that name exists. S_FALSE and the error
// results leave *value as it was.
STDMETHODIMP ChromiumBrowser::GetProperty(LPCWSTR name, IUnknown** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  const std::u16string key = name;
  const int count = history_.Count();
  const int historyIndex = history_.Index();
  if (key == u"__back-history") {
    // While the blank start page is being replaced, both lists read as empty and both counts as 0,
    // so nobody is offered a way back to it.
    HandOut(blankReplacePending_ ? YziArray::Create() : HistoryArray(history_.Entries(), historyIndex - 1, 0, -1), value);
  } else if (key == u"__back-history-count") {
    HandOut(MakeVariant(INT(blankReplacePending_ || historyIndex >= count || historyIndex < 0 ? 0 : historyIndex)), value);
  } else if (key == u"__forward-history") {
    HandOut(blankReplacePending_ ? YziArray::Create() : HistoryArray(history_.Entries(), historyIndex + 1, count - 1, 1), value);
  } else if (key == u"__forward-history-count") {
    // With four entries and the current index 1, two lie ahead: 4 - 1 - 1. The back count is the
    // index itself, here 1.
    const int forward = !blankReplacePending_ && historyIndex + 1 < count ? count - historyIndex - 1 : 0;
    HandOut(MakeVariant(INT(forward)), value);
  } else if (key == u"__rss-titles" || key == u"__rss-uris") {
    HandOut(FeedTexts(feeds_, key == u"__rss-titles"), value);
  } else if (key == u"__busy") {
    // An absent "__busy" reads as false, and this lookup stores it as empty.
    HandOut(MakeVariant(properties_.Stored(u"__busy") == u"true"), value);
  } else if (key == u"scroll-pos-x" || key == u"scroll-pos-y" || key == u"scroll-width" || key == u"scroll-height") {
    const int number = key == u"scroll-pos-x" ? scroll_.x : key == u"scroll-pos-y" ? scroll_.y
                       : key == u"scroll-width" ? scroll_.width : scroll_.height;
    HandOut(MakeVariant(INT(number)), value);
  } else if (key == u"__ui-state") {
    HandOut(pageSettings_.BuildExtensionUiState(), value);
  } else if (key == u"selected-text") {
    return S_FALSE;
  } else if (key == u"find-text") {
    if (findText_.empty()) return S_FALSE;
    HandOut(MakeVariant(findText_), value);
  } else if (key == u"__security") {
    const std::u16string* security = properties_.Find(u"__security");
    // An absent status is an error, whereas an empty find text above gives S_FALSE.
    if (!security) return E_FAIL;
    HandOut(MakeVariant(*security), value);
  } else if (auto* row = FindBrowserProperty<ChromiumBrowser>(key)) {
    std::u16string text;
    const HRESULT result = row->getter(*this, key, text);
    // The row's own result goes back to the caller; a value is handed out only when it succeeded.
    if (SUCCEEDED(result)) HandOut(MakeVariant(text), value);
    return result;
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

// Accepts a bool value for "active" alone, and a string value or a plain string for the other
// names. Any other kind of object is refused before a name is acted on.
STDMETHODIMP ChromiumBrowser::SetProperty(LPCWSTR name, IUnknown* value) {
  if (!name || !value) return E_INVALIDARG;
  const std::u16string key = name;
  auto variant = UnknownPtr(value).As<YzIVariant>();
  std::u16string text;
  if (variant) {
    bool kind = false;
    if (SUCCEEDED(variant->IsBool(&kind)) && kind) {
      if (key != u"active") return E_INVALIDARG;
      bool active = false;
      variant->GetBool(&active, false);
      // The cabinet's page covers every tab while it shows: no browser is the active one then.
      if (IsCabinetShown()) {
        // Also makes the next "active" = true count as a change, so Activate runs again once the
        // cabinet's page is gone.
        active_ = false;
        return S_OK;
      }
      // Repeating the current state does nothing, so Activate runs once per change.
      if (active == active_) return S_OK;
      active_ = active;
      if (active) Activate();
      return S_OK;
    }
    if (SUCCEEDED(variant->IsString(&kind)) && kind) {
      LPCWSTR chars = nullptr;
      variant->GetString(&chars);
      text = chars ? chars : u"";
    } else {
      return E_INVALIDARG;
    }
  } else if (auto string = UnknownPtr(value).As<YzIString>()) {
    // Callers that hand a plain string mean the same as a string value.
    text = GetStdStringFromInterface(string.Get(), u"");
  } else {
    return E_INVALIDARG;
  }
  if (key == u"__hist-pos") {
    // The text is an offset from the current entry: "-2" at index 3 aims at index 1. Text without
    // a leading number counts as 0.
    const int offset = ParseDecimal(text);
    const int target = history_.Index() + offset;
    // A diverted move leaves this browser's history where it is, and the caller still gets S_OK.
    if (IsHistoryMoveDiverted(target)) return S_OK;
    // The list moves at once, without waiting for the engine, so a second move right after this
    // one counts from the new entry.
    history_.MoveTo(target);
    engine_->Commands().NavigationGoToOffset(this, offset);
    return S_OK;
  }
  if (key == u"user-agent-id") {
    pageSettings_.SetUserAgentId(text);
    return S_OK;
  }
  // The engine takes the horizontal offset in x and the vertical one in y; the other axis
  // keeps where the page is, so setting one never scrolls the other back to 0.
  if (key == u"scroll-pos-x") return SetScrollOffset(ParseDecimal(text), scroll_.y);
  if (key == u"scroll-pos-y") return SetScrollOffset(scroll_.x, ParseDecimal(text));
  if (auto* row = FindBrowserProperty<ChromiumBrowser>(key)) return row->setter(*this, key, text);
  return E_INVALIDARG;
}

// Tells the engine which tab is active and then brings its window in. If the window exists,
// SwitchParent runs at once; otherwise a task repeats until the window is there.
void ChromiumBrowser::Activate() {
  engine_->Commands().SetActiveTab(this);
  const std::u16string token = engine_->ProcessHost().GetIpcTokenOf(this);
  EngineProcess* process = engine_->ProcessHost().Process();
  if (process && process->PeekEngineWindow(token)) {
    SwitchParent(token);
    return;
  }
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // The task name is shared by all browsers, so the browser activated last takes over the wait and
  // an earlier one can no longer bring its window in late.
  tasks->CancelTask(u"ChromiumBrowser.Activate");
  const WeakSelf<ChromiumBrowser>::Weak weak = self_.Handle();
  auto task = ComPtr<YzITask>::Adopt(MakeTask([weak, token] {
    ChromiumBrowser* browser = weak.Get();
    auto taskService = ServiceByName<YzITaskService>("TaskService");
    if (!browser) {
      // The task repeats by itself, so it must be cancelled even when its browser is gone.
      if (taskService) taskService->CancelTask(u"ChromiumBrowser.Activate");
      return;
    }
    EngineProcess* engineProcess = browser->Engine()->ProcessHost().Process();
    // No window yet: returning without a cancel leaves the task in place for its next turn.
    if (!engineProcess || !engineProcess->PeekEngineWindow(token)) return;
    if (taskService) taskService->CancelTask(u"ChromiumBrowser.Activate");
    browser->SwitchParent(token);
  }));
  if (task) tasks->PostDelayedTask(task.Get(), u"ChromiumBrowser.Activate", 1, true);
}

// Asks the tab model rather than active_, which only records what SetProperty was told. The ids
// are compared as texts, and a failed lookup means false.
bool ChromiumBrowser::IsActiveBrowser() const {
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!manager) return false;
  ComPtr<YzITab> tab;
  if (FAILED(manager->GetActiveTab(tab.Put())) || !tab) return false;
  ComPtr<YzIBrowser> browser;
  if (FAILED(tab->GetBrowser(browser.Put())) || !browser) return false;
  StringPtr id;
  if (FAILED(browser->GetBrowserId(id.Put())) || !id) return false;
  return GetStdStringFromInterface(id.Get(), u"") == GetText(u"browser-id");
}

ComPtr<YzITab> ChromiumBrowser::FindOwnTab() const { return FindTabByBrowserId(GetText(u"browser-id")); }

bool ChromiumBrowser::IsTabLocked() const {
  auto tab = FindOwnTab();
  // A browser without a tab counts as not locked.
  return tab && IsTabNavigationLocked(tab.Get());
}

// Decides whether a history move must leave this tab alone because its navigation is locked. The
// setting value "lock" turns the diversion off, so the move stays in this tab; without a tab
// controller it stays here as well.
bool ChromiumBrowser::IsHistoryMoveDiverted(int targetIndex) {
  if (SettingText(u"client.TabDockSetting-TabLockWithNavigationLockEx") == u"lock") return false;
  if (!IsTabLocked()) return false;
  auto controller = TabControllerOf();
  if (!controller) return false;
  // An index outside the list opens nothing, yet the move still counts as diverted. With three
  // entries, a target of 3 is swallowed and the locked tab stays put.
  if (targetIndex >= 0 && targetIndex < history_.Count()) {
    controller->OpenUri(history_.Entries()[targetIndex].first.c_str(), nullptr, nullptr, nullptr);
  }
  return true;
}

// --- the property table's accessors ---

HRESULT ChromiumBrowser::GetWindowHandleText(std::u16string& text) {
  UINT_PTR handle = 0;
  if (YzWindow* host = engine_->ProcessHost().HostWindow()) {
    HandlePtr value;
    HANDLE raw = nullptr;
    if (SUCCEEDED(host->GetHandle(value.Put())) && value && SUCCEEDED(value->GetValue(&raw))) {
      handle = reinterpret_cast<UINT_PTR>(raw);
    }
  }
  // The low 32 bits as a decimal number: 0x10010 gives "65552". Without a host window, or when its
  // handle cannot be read, the text is "0" and the call still succeeds.
  text = tw::Utf8ToUtf16(std::to_string(static_cast<uint32_t>(handle)));
  return S_OK;
}

HRESULT ChromiumBrowser::GetStoredProperty(const std::u16string& name, std::u16string& text) {
  const std::u16string* stored = properties_.Find(name);
  // Only a name never stored, or erased since, is refused; a stored empty text is returned with
  // S_OK.
  if (!stored) return E_INVALIDARG;
  text = *stored;
  return S_OK;
}

HRESULT ChromiumBrowser::SetStoredProperty(const std::u16string& name, const std::u16string& text) {
  properties_.Store(name, text);
  return S_OK;
}

// Fails while no address has been stored at all. An address stored as empty is replaced by the one
// the tab is on its way to, so a new tab can already name its page before the engine reports it.
HRESULT ChromiumBrowser::GetUri(std::u16string& text) {
  if (!properties_.uri) return E_INVALIDARG;
  text = *properties_.uri;
  if (text.empty() && properties_.navigatingUri) text = *properties_.navigatingUri;
  return S_OK;
}

HRESULT ChromiumBrowser::Navigate(const std::u16string& value) {
  if (value == u"_") return S_FALSE;
  std::u16string address = value;
  // An absolute path of this system (a file given on the command line, or typed) is the file it
  // names, as a drive path is on the system the addresses were first written for: without its
  // file URL it would become the address of a host named after its first folder.
  if (!address.empty() && address.front() == u'/' && address.rfind(u"//", 0) != 0) {
    address = FileUrlOfPath(address);
  } else if (address.rfind(u"\\\\", 0) != 0) {
    const auto colon = address.find(u':');
    const auto dot = address.find(u'.');
    if (colon == std::u16string::npos || (dot != std::u16string::npos && dot < colon)) address = u"http://" + address;
  }
  // Stored before the phase is tested, so GetUri can fall back on it even when no command is sent.
  properties_.navigatingUri = address;
  if (phase_ == LoadPhase::kRestored) {
    // The restored entries were just handed over; the engine is opening the current one.
    phase_ = LoadPhase::kRestoredOpening;
    // Only this one address is held back. The next one finds another phase and, as the restore set
    // uriAssigned_, goes to the engine.
    return S_OK;
  }
  // Stores an absent address as empty, and from then on GetUri succeeds and can answer with
  // navigatingUri.
  const std::u16string uri = BrowserProperties::Stored(properties_.uri);
  if ((!uri.empty() && uri != u"about:blank") || uriAssigned_) {
    engine_->Commands().OpenUrl(this, address);
  } else if (address == u"about:blank") {
    // A fresh tab is already blank, so nothing is sent. uriAssigned_ stays false, and the next
    // real address is still the first one.
    properties_.uri = value;
    properties_.title = value;
  } else {
    // Both flags are set before the command goes out, so whatever asks IsReplacingBlankPage in the
    // meantime already sees the replacement.
    blankReplacePending_ = true;
    uriAssigned_ = true;
    engine_->Commands().OpenUrl(this, address);
  }
  return S_OK;
}

// Takes the position as given and does not limit it to the width and height in scroll_.
HRESULT ChromiumBrowser::SetScrollOffset(LONG x, LONG y) {
  // The page goes where it was sent; the engine's next report confirms or corrects it, and a
  // second setter call before that keeps the first one's axis.
  scroll_.x = x;
  scroll_.y = y;
  engine_->Commands().SetScrollOffset(this, x, y);
  return S_OK;
}

// --- the core's own pages ---

bool ChromiumBrowser::IsSiteUpdatesPage() {
  std::u16string uri;
  if (FAILED(GetUri(uri))) return false;
  return IsSiteUpdatesPageUrl(uri);
}

bool ChromiumBrowser::IsCabinetPage() {
  std::u16string uri;
  if (FAILED(GetUri(uri))) return false;
  return IsCabinetPageUrl(uri);
}

void ChromiumBrowser::RefreshSiteUpdates() {
  if (!IsSiteUpdatesPage()) return;
  auto parameters = YziStringDictionary::Create();
  // The event says only that a refresh is wanted, so its dictionary stays empty.
  if (parameters) FireNow(u"SiteUpdateManager.RefreshEntries", parameters.Get());
}
