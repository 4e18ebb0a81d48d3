// The named properties of a legacy browser: what GetProperty answers and what SetProperty
// changes, each through the old browser, its window's current browser, its factory's settings
// or the wrapper's own state.
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "browser/LegacyBrowser.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "platform/utf16.h"

namespace {

using Answer = std::optional<HRESULT>;  // empty: an object along the way is missing

// What a name answers when the wrapper has no old browser, or when an object on its way is
// missing.
enum class Fallback { kOwnState, kSFalse, kOkNoValue, kInvalidArg };

// Moves a reference to the caller without counting, so the object must arrive with a reference of
// its own. Null means that making it failed; *out then stays as it was.
HRESULT PutUnknown(IUnknown** out, IUnknown* made) {
  if (!made) return E_OUTOFMEMORY;
  *out = made;
  return S_OK;
}
HRESULT PutText(IUnknown** out, const std::u16string& text) {
  return PutUnknown(out, static_cast<YzIString*>(YziString::FromStdString(text)));
}
HRESULT PutBoolText(IUnknown** out, bool value) { return PutText(out, value ? u"true" : u"false"); }
HRESULT PutNumberText(IUnknown** out, long long value) { return PutText(out, tw::WideFormat(u"%lld", value)); }
// Detach gives up the smart pointer's reference in favour of the caller; otherwise the variant
// would be released on return and *out would point to a dead object.
HRESULT PutVariant(IUnknown** out, VariantPtr variant) { return PutUnknown(out, variant.Detach()); }

// Takes text from a string object or from a variant that holds a string. Anything else gives no
// text, which is not the same as an empty one: "__encode", for instance, skips the first and
// passes on the second.
std::optional<std::u16string> TextOfValue(IUnknown* value) {
  if (!value) return std::nullopt;
  if (auto text = UnknownPtr(value).As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  if (auto variant = UnknownPtr(value).As<YzIVariant>()) {
    bool isText = false;
    LPCWSTR chars = nullptr;
    if (SUCCEEDED(variant->IsString(&isText)) && isText && SUCCEEDED(variant->GetString(&chars)))
      return std::u16string(chars ? chars : u"");
  }
  return std::nullopt;
}

int DecimalOf(const std::u16string& text) { return tw::WideToInt(text.c_str()); }
// The match is exact: "True", "1" and an empty text all count as false.
bool BoolOf(const std::u16string& text) { return text == u"true"; }

// These settings belong to the factory, not to the page, so a change made through them is not kept
// in this wrapper. A null browser gives an empty pointer, which lets callers pass CurrentBrowser()
// without testing it.
ComPtr<YIBrowserEngineSettings> SettingsOf(YIBrowser* browser) {
  if (!browser) return {};
  ComPtr<YIBrowserFactory> factory = ComPtr<YIBrowserFactory>::Adopt(browser->GetFactory());
  return factory.As<YIBrowserEngineSettings>();
}

template <class Interface>
ComPtr<Interface> Companion(YIBrowser* browser) {
  ComPtr<Interface> part;
  if (browser) browser->QueryInterface(__uuidof(Interface), part.PutVoid());
  return part;
}

// Reads a named value through the browser found under the value id and takes over the reference
// GetValue returns. An empty result covers both a missing browser and a missing value.
ComPtr<YIValue> OwnValue(YIBrowser* browser, LPCWSTR name) {
  ComPtr<YIBrowser> valued = BrowserAtId(browser, kYIBrowserValueId);
  return valued ? ComPtr<YIValue>::Adopt(valued->GetValue(name)) : ComPtr<YIValue>();
}

// Applies the font-size text to the current index: steps, names or a single digit.
int NextFontSize(const std::u16string& text, int current) {
  // Steps stop at the ends: "--" at 0 stays 0, "++" at 3 gives 4 and at 4 stays 4. An index
  // outside 0 to 4 is kept as it is.
  if (text == u"--") return current >= 1 && current <= 4 ? current - 1 : current;
  if (text == u"++") return current >= 0 && current <= 3 ? current + 1 : current;
  static const std::pair<const char16_t*, int> kNames[] = {
      {u"largest", 4}, {u"large", 3}, {u"middle", 2}, {u"small", 1}, {u"smallest", 0}};
  for (const auto& [name, index] : kNames)
    if (tw::WideCompareNoCase(text, name) == 0) return index;
  // "2" gives 2. "7", "10" or an unknown word keeps the current index, so the caller then sets the
  // size the page already has.
  if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'4') return text[0] - u'0';
  return current;
}

// Turns a level name into its position in the list, ignoring case: "middle" gives 3. An empty or
// unknown text gives 6, one past the last name.
int PrivacyLevelOf(const std::u16string& text) {
  // The position is the number handed to SetPrivacyLevel, so the order must not change, and both
  // the loop bound and the final 6 depend on the length.
  static const char16_t* const kLevels[] = {u"BlockAll", u"High", u"Middle-High", u"Middle", u"Low", u"AcceptAll"};
  for (int i = 0; i < 6; ++i)
    if (tw::WideCompareNoCase(text, kLevels[i]) == 0) return i;
  return 6;
}

}  // namespace

// Being nested in the class, this struct lets the table functions reach the wrapper's private
// fields without the header having to list them.
struct LegacyBrowser::Access {
  using Getter = std::function<Answer(LegacyBrowser&, IUnknown**)>;
  // GetProperty uses the fallback at two points: before the getter, when there is no old browser,
  // and after it, when the getter returns an empty answer.
  struct GetRow {
    Fallback fallback;
    Getter get;
  };
  using Setter = std::function<void(LegacyBrowser&, const std::optional<std::u16string>&)>;

  static const std::unordered_map<std::u16string, GetRow>& Getters();
  static const std::unordered_map<std::u16string, Setter>& Setters();
  // The page's address: the old browser's location, else the address asked for last.
  static std::u16string CurrentAddress(LegacyBrowser& b) {
    // The remembered address serves just while there is no old browser. With one, its location is
    // returned as it is, even when empty.
    if (!b.old_) return b.uri_;
    WCHAR* address = nullptr;
    b.old_->GetLocationUrl(&address);
    return TakeFrameworkText(address);
  }
};

// The helpers return closures that live as long as the static table, long after this call has
// ended, so they capture by value. Names are captured as bare pointers and must therefore be
// string literals.
const std::unordered_map<std::u16string, LegacyBrowser::Access::GetRow>& LegacyBrowser::Access::Getters() {
  using F = Fallback;
  // Hands out the list as it stands. Reading it does not call UpdateHistory; that is done by the
  // separate name "__update-history".
  auto history = [](bool back) {
    return [back](LegacyBrowser& b, IUnknown** out) -> Answer {
      return PutVariant(out, MakeInterfaceVariant(back ? b.backHistory_.Get() : b.forwardHistory_.Get()));
    };
  };
  auto historyCount = [](bool back) {
    return [back](LegacyBrowser& b, IUnknown** out) -> Answer {
      // Starts at 0 so that a list not made yet counts as empty, which lets the count names answer
      // without an old browser too.
      UINT count = 0;
      if (const auto& array = back ? b.backHistory_ : b.forwardHistory_) array->GetCount(&count);
      return PutVariant(out, MakeIntVariant(INT(count)));
    };
  };
  auto ownNumber = [](LPCWSTR name) {
    return [name](LegacyBrowser& b, IUnknown** out) -> Answer {
      ComPtr<YIValue> value = OwnValue(b.old_, name);
      if (!value) return std::nullopt;
      return PutVariant(out, MakeIntVariant(value->GetInt()));
    };
  };
  auto clientSize = [](bool width) {
    return [width](LegacyBrowser& b, IUnknown** out) -> Answer {
      ComPtr<YIBrowser> valued = BrowserAtId(b.old_, kYIBrowserValueId);
      RECT client{};
      // GetClientRect fails for a missing window, and the empty answer then becomes E_INVALIDARG
      // for "width" and "height". A client area 800 wide comes out as the text "800".
      if (!valued || !GetClientRect(valued->GetWindowHandle(), &client)) return std::nullopt;
      return PutNumberText(out, width ? client.right - client.left : client.bottom - client.top);
    };
  };
  auto stopDialog = [](bool noisy) {
    return [noisy](LegacyBrowser& b, IUnknown** out) -> Answer {
      ComPtr<YIBrowserEngineSettings> settings = SettingsOf(b.old_);
      if (!settings) return std::nullopt;
      // A setting the engine does not have gives S_OK and no value. The caller has to look at
      // *value, not just at the result, to tell this from "false".
      if (!(noisy ? settings->HasBlockScriptError() : settings->HasBlockAllDialog())) return S_OK;
      return PutBoolText(out, noisy ? settings->GetBlockScriptError() : settings->GetBlockAllDialog());
    };
  };
  auto selection = [](bool markup) {
    return [markup](LegacyBrowser& b, IUnknown** out) -> Answer {
      ComPtr<YIBrowser> view = BrowserAtId(b.old_, kYIBrowserViewId);
      if (!view) return std::nullopt;
      WCHAR* text = nullptr;
      const bool has = markup ? view->GetSelectedSource(&text) : view->GetSelectedText(&text);
      // Taken before the flag is looked at, so a text left by the call goes through
      // TakeFrameworkText even when the view reports no selection.
      const std::u16string selected = TakeFrameworkText(text);
      return has ? PutText(out, selected) : S_OK;
    };
  };
  auto engineGuid = [](LegacyBrowser& b, IUnknown** out) -> Answer {
    ComPtr<YIBrowserFactory> factory = ComPtr<YIBrowserFactory>::Adopt(b.old_ ? b.old_->GetFactory() : nullptr);
    if (!factory) return std::nullopt;
    WCHAR* guid = nullptr;
    factory->GetEngineGuid(&guid);
    return PutText(out, TakeFrameworkText(guid));
  };
  // Reads the current view, so the answer is for the page the tab shows. The name is lowered,
  // "UTF-8" becoming "utf-8", so callers can compare it directly.
  auto encoding = [](LegacyBrowser& b, IUnknown** out) -> Answer {
    ComPtr<YIBrowser> view = b.CurrentViewBrowser();
    if (!view) return std::nullopt;
    WCHAR* name = nullptr;
    view->GetEncoding(&name);
    return PutText(out, tw::WideLower(TakeFrameworkText(name)));
  };
  auto browserId = [](LegacyBrowser& b, IUnknown** out) -> Answer { return PutText(out, b.browserId_); };
  // Answers from the texts the wrapper keeps, so it works without an old browser. The names "Back"
  // and "Forward" ask the old browser at the moment of the call instead, through canGoNow.
  auto canGo = [](bool back) {
    return [back](LegacyBrowser& b, IUnknown** out) -> Answer { return PutText(out, back ? b.canGoBack_ : b.canGoForward_); };
  };
  auto canGoNow = [](bool back) {
    return [back](LegacyBrowser& b, IUnknown** out) -> Answer {
      // The old browser is not tested here. That holds because the rows using this have a fallback
      // other than kOwnState, so GetProperty turns a missing one away first; with kOwnState this
      // would go through a null pointer.
      return PutBoolText(out, back ? b.old_->CanGoBack() : b.old_->CanGoForward());
    };
  };
  // Shared by the numbers read from the current view, which can be another old browser than the
  // wrapper's own. The value comes out as decimal text, so a zoom of 150 is "150".
  auto viewNumber = [](std::function<long long(YIBrowser*)> read) {
    return [read](LegacyBrowser& b, IUnknown** out) -> Answer {
      ComPtr<YIBrowser> view = b.CurrentViewBrowser();
      if (!view) return std::nullopt;
      return PutNumberText(out, read(view.Get()));
    };
  };
  // For names that are known but have nothing to give: S_OK with *value untouched. The next helper
  // refuses its names with the same E_INVALIDARG that an unknown name gets.
  auto nothing = [](LegacyBrowser&, IUnknown**) -> Answer { return S_OK; };
  auto invalid = [](LegacyBrowser&, IUnknown**) -> Answer { return E_INVALIDARG; };

  // Keys are matched exactly, capitals included: "Back" is found and "back" is not. A kOwnState
  // row is also called when there is no old browser, so its getter must cope with a null old_.
  static const std::unordered_map<std::u16string, GetRow> table = {
      {u"uri",
       {F::kOwnState,
        [](LegacyBrowser& b, IUnknown** out) -> Answer { return PutText(out, CurrentAddress(b)); }}},
      {u"title",
       {F::kOwnState,
        [](LegacyBrowser& b, IUnknown** out) -> Answer { return b.title_.empty() ? S_FALSE : PutText(out, b.title_); }}},
      {u"can-go-back", {F::kOwnState, canGo(true)}},
      {u"can-go-forward", {F::kOwnState, canGo(false)}},
      {u"browser-id", {F::kOwnState, browserId}},
      {u"browser-widget-id", {F::kOwnState, browserId}},
      {u"engine-id", {F::kSFalse, engineGuid}},
      {u"__browser-guid", {F::kSFalse, engineGuid}},
      {u"font-size", {F::kSFalse, viewNumber([](YIBrowser* v) { return v->GetTextSize(); })}},
      {u"__encode", {F::kSFalse, encoding}},
      {u"encoding", {F::kSFalse, encoding}},
      {u"encode", {F::kSFalse, encoding}},
      {u"zoom-ratio", {F::kSFalse, viewNumber([](YIBrowser* v) { return v->GetZoom(); })}},
      {u"__autorefresh", {F::kSFalse, viewNumber([](YIBrowser* v) { return (long long)v->GetAutoRefresh(); })}},
      {u"__security", {F::kSFalse, viewNumber([](YIBrowser* v) { return v->GetSecurityFlags(); })}},
      {u"__globalsecurity",
       {F::kSFalse,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIBrowserEngineSettings> settings = SettingsOf(b.CurrentBrowser().Get());
          if (!settings) return std::nullopt;
          return PutNumberText(out, settings->GetContentPermissions());
        }}},
      {u"__ui-state",
       {F::kSFalse,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIValue> value = OwnValue(b.old_, u"__ui-state");
          if (!value) return std::nullopt;
          return PutText(out, ValueText(value.Get()));
        }}},
      {u"description",
       {F::kSFalse,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          auto description = Companion<YIBrowserDescription>(b.old_);
          if (!description) return std::nullopt;
          WCHAR* text = nullptr;
          description->GetPageDescription(&text);
          return PutText(out, TakeFrameworkText(text));
        }}},
      {u"width", {F::kInvalidArg, clientSize(true)}},
      {u"height", {F::kInvalidArg, clientSize(false)}},
      {u"__busy",
       {F::kSFalse,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIValue> value = OwnValue(b.old_, u"__busy");
          if (!value) return std::nullopt;
          // The flag goes out as a boolean variant, not as the text "true" or "false" that most
          // flags here use.
          return PutVariant(out, MakeBoolVariant(value->GetBool()));
        }}},
      {u"scroll-pos-x", {F::kSFalse, ownNumber(u"scroll-pos-x")}},
      {u"scroll-pos-y", {F::kSFalse, ownNumber(u"scroll-pos-y")}},
      {u"scroll-width", {F::kSFalse, ownNumber(u"scroll-width")}},
      {u"scroll-height", {F::kSFalse, ownNumber(u"scroll-height")}},
      {u"find-text",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIValue> value = OwnValue(b.old_, u"find-text");
          if (!value) return std::nullopt;
          return PutText(out, ValueText(value.Get()));
        }}},
      {u"selected-text", {F::kOkNoValue, selection(false)}},
      {u"selected-source", {F::kOkNoValue, selection(true)}},
      {u"__workoffline",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIBrowser> view = BrowserAtId(b.old_, kYIBrowserViewId);
          if (!view) return std::nullopt;
          // The state is asked for just when the view can work offline at all; otherwise the
          // answer is "false".
          return PutBoolText(out, view->CanWorkOffline() && view->IsWorkOffline());
        }}},
      {u"__stopnoisydialog", {F::kOkNoValue, stopDialog(true)}},
      {u"__stopalldialog", {F::kOkNoValue, stopDialog(false)}},
      // The close confirmation asks each page whether its engine's download dialog is open.
      {u"downloading",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIBrowserEngineSettings> settings = SettingsOf(b.old_);
          if (!settings) return std::nullopt;
          return PutBoolText(out, settings->IsDownloadDialogOpen());
        }}},
      {u"__caretbrowsingmode",
       {F::kInvalidArg,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          // Below that version the answer is "false" without asking the browser; from it on, a
          // browser without the caret interface gives E_INVALIDARG.
          if (!IsInternetExplorer8OrLater()) return PutBoolText(out, false);
          auto caret = Companion<YIBrowserCaret>(b.CurrentBrowser().Get());
          if (!caret) return std::nullopt;
          return PutBoolText(out, caret->IsCaretBrowsing());
        }}},
      {u"__ExecuteInBrowserThread",
       {F::kInvalidArg,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          // Tells a caller in advance whether the command "execute-in-browser-thread" will find an
          // executor. A missing interface is the answer "false" here, not a reason for the
          // fallback.
          return PutBoolText(out, bool(Companion<YIBrowserThreadExecutor>(b.old_)));
        }}},
      {u"__widget",
       {F::kOwnState,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          // A missing widget is reported as an error, so the caller does not have to deal with a
          // success that carries a null object.
          return b.widget_ ? PutVariant(out, MakeInterfaceVariant(b.widget_.Get())) : E_NOINTERFACE;
        }}},
      {u"__yibrowser",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer { return PutVariant(out, MakeInterfaceVariant(b.old_)); }}},
      {u"__iwebbrowser2",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIBrowser> view = BrowserAtId(b.old_, kYIBrowserViewId);
          if (!view) return std::nullopt;
          ComPtr<IDispatch> control;
          view->GetWebBrowser(control.Put());
          return PutVariant(out, MakeInterfaceVariant(control.Get()));
        }}},
      {u"__back-history", {F::kOwnState, history(true)}},
      {u"__forward-history", {F::kOwnState, history(false)}},
      {u"__back-history-count", {F::kOwnState, historyCount(true)}},
      {u"__forward-history-count", {F::kOwnState, historyCount(false)}},
      {u"__update-history",
       {F::kOwnState,
        [](LegacyBrowser& b, IUnknown**) -> Answer {
          // Read for its effect: nothing is written to *value, and a failure of UpdateHistory is
          // not passed on.
          b.UpdateHistory();
          return S_OK;
        }}},
      {u"__selected-links",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIBrowser> view = BrowserAtId(b.old_, kYIBrowserViewId);
          if (!view) return std::nullopt;
          auto links = YziStringArray::Create();
          if (!links) return E_OUTOFMEMORY;
          const int count = view->GetSelectedLinkCount();
          // The test also keeps a negative count from turning into a huge vector size. Without
          // selected links the caller gets an empty array, not a missing value.
          if (count > 0) {
            // The slots start as null, so one the view does not fill holds no stray pointer when
            // the loop reads it.
            std::vector<WCHAR*> texts(std::size_t(count), nullptr);
            view->GetSelectedLinks(texts.data());
            for (WCHAR* text : texts) links->Add(TakeFrameworkText(text).c_str());
          }
          return PutVariant(out, MakeInterfaceVariant(static_cast<YzIStringArray*>(links.Get())));
        }}},
      {u"__rss-uris",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIBrowser> view = BrowserAtId(b.old_, kYIBrowserViewId);
          if (!view) return std::nullopt;
          auto uris = YziStringArray::Create();
          if (!uris) return E_OUTOFMEMORY;
          // The count is read once, before the loop; each address is then fetched by its index and
          // copied into the array.
          for (int i = 0, count = view->GetFeedCount(); i < count; ++i) {
            WCHAR* text = nullptr;
            view->GetFeedUri(i, &text);
            uris->Add(TakeFrameworkText(text).c_str());
          }
          return PutVariant(out, MakeInterfaceVariant(static_cast<YzIStringArray*>(uris.Get())));
        }}},
      {u"IsIE7CompatibleBrowse",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIValue> value = OwnValue(b.old_, u"IsIE7CompatibleBrowse");
          // Answers just for a real boolean. A missing value or one of another type gives S_OK
          // without a value, so the caller can tell "not known" from "false".
          if (!value || value->GetValueType() != YVALUE_BOOL) return S_OK;
          return PutBoolText(out, value->GetBool());
        }}},
      {u"window-handle",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          ComPtr<YIBrowser> valued = BrowserAtId(b.old_, kYIBrowserValueId);
          if (!valued) return std::nullopt;
          // The handle travels as decimal text. Going through uintptr_t turns the pointer into a
          // number of the same width before it is widened.
          return PutNumberText(out, (long long)reinterpret_cast<std::uintptr_t>(valued->GetWindowHandle()));
        }}},
      {u"navigating-uri", {F::kOwnState, [](LegacyBrowser& b, IUnknown** out) -> Answer { return PutText(out, b.uri_); }}},
      {u"Back", {F::kOkNoValue, canGoNow(true)}},
      {u"Forward", {F::kOkNoValue, canGoNow(false)}},
      {u"status-text", {F::kOwnState, nothing}},
      {u"rss-uri", {F::kOwnState, nothing}},
      {u"favicon-uri",
       {F::kOkNoValue,
        [](LegacyBrowser& b, IUnknown** out) -> Answer {
          // Looks up the icon of the address the page has now. A missing manager, a failed lookup
          // and an absent link all give an empty text with S_OK, so the row's fallback matters
          // just when there is no old browser.
          auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
          StringPtr link;
          if (!favicons || FAILED(favicons->GetLink(CurrentAddress(b).c_str(), link.Put())) || !link)
            return PutText(out, u"");
          return PutText(out, GetStdStringFromInterface(link.Get(), u""));
        }}},
      {u"blocking-uri", {F::kOwnState, invalid}},
      {u"history", {F::kOwnState, invalid}},
  };
  return table;
}

STDMETHODIMP LegacyBrowser::GetProperty(LPCWSTR name, IUnknown** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  // The core browser behind the current page answers first. Every success code is final, S_FALSE
  // included, even when no value came with it; a failure leads on to the table below.
  if (ComPtr<YzIBrowser> target = ForwardTarget(false)) {
    const HRESULT hr = target->GetProperty(name, value);
    if (SUCCEEDED(hr)) return hr;
  }
  const auto& table = Access::Getters();
  auto row = table.find(name);
  if (row == table.end()) return E_INVALIDARG;
  // Turns the row's choice into a result code. kOkNoValue and kOwnState share the default S_OK,
  // and *value is not written on this path.
  auto fallback = [&] {
    switch (row->second.fallback) {
      case Fallback::kSFalse: return S_FALSE;
      case Fallback::kInvalidArg: return E_INVALIDARG;
      default: return S_OK;
    }
  };
  // Keeps the getters of all other rows from running without an old browser; several of them use
  // it without a test.
  if (!old_ && row->second.fallback != Fallback::kOwnState) return fallback();
  const Answer answer = row->second.get(*this, value);
  // An empty answer means an object on the way was missing and takes the fallback. An error code
  // from the getter is an answer too and goes out unchanged.
  return answer ? *answer : fallback();
}

// Setters return nothing, so a missing object along the way ends in silence and SetProperty still
// answers S_OK. Some act at once; others store a text in a pending field for ApplyPendingValues.
const std::unordered_map<std::u16string, LegacyBrowser::Access::Setter>& LegacyBrowser::Access::Setters() {
  using Text = std::optional<std::u16string>;
  auto toOwnBrowser = [](LPCWSTR name) {
    return [name](LegacyBrowser& b, const Text& text) {
      ComPtr<YIBrowser> valued = BrowserAtId(b.old_, kYIBrowserValueId);
      ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(YValue::CreateInstance());
      if (!valued || !value) return;
      // Without a text the new value is still sent, just with no string set, so the old browser
      // sees the name arrive in either case.
      if (text) value->SetString(text->c_str());
      valued->SetValue(name, value.Get());
    };
  };
  // Stores the text for ApplyPendingValues, which runs at the end of the same SetProperty call. A
  // value without text becomes empty there, which means nothing is pending, so setting an empty
  // zoom changes nothing.
  auto pending = [](std::u16string LegacyBrowser::*field) {
    return [field](LegacyBrowser& b, const Text& text) { b.*field = text.value_or(u""); };
  };
  auto cookies = [](bool session) {
    return [session](LegacyBrowser& b, const Text& text) {
      auto part = Companion<YIBrowserCookies>(b.CurrentBrowser().Get());
      if (!part) return;
      const bool now = session ? part->AreSessionCookiesAllowed() : part->AreCookiesAllowed();
      // An empty or missing text switches to the opposite of the present state. A given text
      // decides by itself: "true" allows, anything else forbids.
      const bool allow = text && !text->empty() ? BoolOf(*text) : !now;
      if (session) part->SetSessionCookiesAllowed(allow);
      else part->SetCookiesAllowed(allow);
    };
  };
  auto stopDialog = [](bool noisy) {
    return [noisy](LegacyBrowser& b, const Text& text) {
      ComPtr<YIBrowserEngineSettings> settings = SettingsOf(b.old_);
      if (!settings) return;
      // No switching over here, unlike the cookie names: an empty or missing text sets false.
      if (noisy) settings->SetBlockScriptError(BoolOf(text.value_or(u"")));
      else settings->SetBlockAllDialog(BoolOf(text.value_or(u"")));
    };
  };
  auto ignored = [](LegacyBrowser&, const Text&) {};

  static const std::unordered_map<std::u16string, Setter> table = {
      {u"uri",
       [](LegacyBrowser& b, const Text& text) {
         // An empty address navigates nowhere, because ApplyPendingValues skips empty fields, but
         // the remembered title is cleared all the same.
         b.pendingUri_ = text.value_or(u"");
         // The title of the page being left must not stay under the new address. The blank page
         // gets its address as title at once.
         if (b.pendingUri_ == u"about:blank") b.title_ = u"about:blank";
         else b.title_.clear();
       }},
      {u"title",
       [](LegacyBrowser& b, const Text& text) {
         // A new title goes to the window through ApplyPendingValues and does not touch title_
         // here; an empty one clears title_ and leaves the window alone.
         b.pendingTitle_ = text.value_or(u"");
         if (b.pendingTitle_.empty()) b.title_.clear();
       }},
      {u"__hist-pos",
       [](LegacyBrowser& b, const Text& text) {
         auto history = Companion<YIBrowserHistory>(b.old_);
         if (!history) return;
         // The sign picks the direction: "-2" calls GoBackBy(2), "3" calls GoForwardBy(3), and "0"
         // or a missing text calls GoForwardBy(0).
         const int steps = DecimalOf(text.value_or(u""));
         if (steps < 0) history->GoBackBy(-steps);
         else history->GoForwardBy(steps);
       }},
      {u"browser-id", ignored},
      {u"zoom-ratio", pending(&LegacyBrowser::pendingZoom_)},
      {u"__autorefresh",
       [](LegacyBrowser& b, const Text& text) {
         if (ComPtr<YIBrowser> view = b.CurrentViewBrowser()) view->SetAutoRefresh(DecimalOf(text.value_or(u"")));
       }},
      {u"font-size", pending(&LegacyBrowser::pendingFontSize_)},
      {u"__security", pending(&LegacyBrowser::pendingSecurity_)},
      {u"__globalsecurity",
       [](LegacyBrowser& b, const Text& text) {
         if (auto settings = SettingsOf(b.CurrentBrowser().Get()))
           settings->SetContentPermissions(ParseULongOr(text.value_or(u"").c_str(), 0, 10));
       }},
      {u"__inheritsecurity",
       [](LegacyBrowser& b, const Text& text) {
         auto settings = SettingsOf(b.CurrentBrowser().Get());
         if (!settings) return;
         // Follows the cookie names: an empty or missing text inverts the present setting, which
         // is why the settings object is read as well as written.
         settings->SetInheritSecurity(text && !text->empty() ? BoolOf(*text) : !settings->GetInheritSecurity());
       }},
      {u"__cookie", cookies(false)},
      {u"__sessioncookie", cookies(true)},
      {u"__ie6cookie",
       [](LegacyBrowser& b, const Text& text) {
         if (auto privacy = Companion<YIBrowserPrivacy>(b.CurrentBrowser().Get()))
           privacy->SetPrivacyLevel(PrivacyLevelOf(text.value_or(u"")));
       }},
      {u"__ui-docommand", toOwnBrowser(u"__ui-docommand")},
      {u"__ui-emulateclick", toOwnBrowser(u"__ui-emulateclick")},
      {u"__ui-emulateclick-m", toOwnBrowser(u"__ui-emulateclick-m")},
      {u"__ui-emulateclick-r", toOwnBrowser(u"__ui-emulateclick-r")},
      {u"active", toOwnBrowser(u"active")},
      {u"__caretbrowsingmode",
       [](LegacyBrowser& b, const Text& text) {
         if (!IsInternetExplorer8OrLater()) return;
         auto caret = Companion<YIBrowserCaret>(b.CurrentBrowser().Get());
         if (!caret) return;
         const std::u16string value = text.value_or(u"");
         // Exactly "true" or "false" sets the mode; any other text, "True" and the empty one
         // included, inverts it.
         caret->SetCaretBrowsing(value == u"true" ? true : value == u"false" ? false : !caret->IsCaretBrowsing());
       }},
      {u"__encode",
       [](LegacyBrowser& b, const Text& text) {
         ComPtr<YIBrowser> view = b.CurrentViewBrowser();
         // Applied at once, not stored. A value that carries no text is skipped, while an empty
         // text is handed to the view.
         if (view && text) view->SetEncoding(text->c_str(), true);
       }},
      {u"__workoffline",
       [](LegacyBrowser& b, const Text& text) {
         if (ComPtr<YIBrowser> view = b.CurrentViewBrowser()) view->SetWorkOffline(BoolOf(text.value_or(u"")));
       }},
      {u"__stopnoisydialog", stopDialog(true)},
      {u"__stopalldialog", stopDialog(false)},
      {u"user-agent-id",
       [](LegacyBrowser& b, const Text& text) {
         // Goes to the current browser, the one the tab shows, whereas the names sent through
         // toOwnBrowser stay with the wrapper's own old browser.
         ComPtr<YIBrowser> valued = BrowserAtId(b.CurrentBrowser().Get(), kYIBrowserValueId);
         if (!valued) return;
         if (ComPtr<YIValue> value = MakeTextValue(text.value_or(u""))) valued->SetValue(u"user-agent-id", value.Get());
       }},
  };
  return table;
}

STDMETHODIMP LegacyBrowser::SetProperty(LPCWSTR name, IUnknown* value) {
  // A null value is refused, so a caller that wants to clear a property has to pass an object with
  // an empty text.
  if (!name || !value) return E_INVALIDARG;
  // Success at the core browser ends the call, so the wrapper's own title and pending fields stay
  // unchanged; a failure lets the wrapper apply the value itself.
  if (ComPtr<YzIBrowser> target = ForwardTarget(true)) {
    const HRESULT hr = target->SetProperty(name, value);
    if (SUCCEEDED(hr)) return hr;
  }
  const std::u16string key(name);
  // The history lists are read-only from outside. Setting them is accepted without effect, and
  // this return also skips the pending values.
  if (key == u"__back-history" || key == u"__forward-history") return S_OK;
  const auto& table = Access::Setters();
  // An unknown name changes nothing and still ends in S_OK, so callers cannot use the result to
  // learn whether a name is supported.
  if (auto row = table.find(key); row != table.end()) row->second(*this, TextOfValue(value));
  ApplyPendingValues();
  return S_OK;
}

// Carries out what the setters stored, one block for each field. Each block clears its field
// whether or not the target was there, so a value that finds no browser is dropped and does not
// turn up at a later call.
void LegacyBrowser::ApplyPendingValues() {
  if (!pendingUri_.empty()) {
    // Done before the navigation and outside its test, so the wrapper takes on the address even
    // when there is no old browser to load it.
    SetUri(pendingUri_);
    if (old_) old_->Navigate(pendingUri_.c_str());
    pendingUri_.clear();
  }
  if (!pendingTitle_.empty()) {
    // Adopt takes over the reference GetWindow returns. Without an old browser the pointer stays
    // empty, the cast gives nothing and the title is dropped.
    UnknownPtr window = UnknownPtr::Adopt(old_ ? old_->GetWindow() : nullptr);
    if (ComPtr<YIWindow> legacyWindow = window.As<YIWindow>()) legacyWindow->SetTitle(pendingTitle_.c_str());
    pendingTitle_.clear();
  }
  if (!pendingZoom_.empty()) {
    if (ComPtr<YIBrowser> view = CurrentViewBrowser()) view->SetZoom(DecimalOf(pendingZoom_), true);
    pendingZoom_.clear();
  }
  if (!pendingFontSize_.empty()) {
    // The size is worked out here and not in the setter because steps depend on the view's present
    // size: at 2, "++" sets 3 and "--" sets 1.
    if (ComPtr<YIBrowser> view = CurrentViewBrowser()) view->SetTextSize(NextFontSize(pendingFontSize_, view->GetTextSize()));
    pendingFontSize_.clear();
  }
  if (!pendingSecurity_.empty()) {
    if (ComPtr<YIBrowser> view = CurrentViewBrowser()) view->SetSecurityFlags(DecimalOf(pendingSecurity_), 0);
    pendingSecurity_.clear();
  }
}
