/*
 * Makes placeholder browsers through their factory and gives them just enough state to stand in
 * for a real one. CreateInstance passes its factory to the new browser, which holds it and hands
 * it out again from GetFactory. The address comes from the stored values, while the other text
 * getters give empty strings where NullBrowser would leave the pointer unwritten.
 */
#include "browser/PlaceholderBrowser.h"

#include "base/LegacyBrowserHelpers.h"
#include "browser/LegacyWindow.h"
#include "platform/com/object.h"

namespace {

constexpr const char16_t* kDummyFactoryGuid = u"{E6DD2787-7436-4392-A880-28AFC4EAF0B8}";
constexpr const char16_t* kTridentEngineGuid = u"{7522A327-26B5-4034-B065-B941EC37B171}";

void PutEmpty(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(u"");
}

}  // namespace

void DummyBrowserFactory::GetPluginGuid(WCHAR** guid) {
  if (guid) *guid = CopyStringToYyxAlloc(kDummyFactoryGuid);
}

void DummyBrowserFactory::GetObjectIid(IID* iid) {
  if (iid) *iid = __uuidof(YIBrowser);
}

bool DummyBrowserFactory::CreateInstance(REFIID iid, void** object) {
  // On failure the out pointer is left as it was, so callers must go by the result.
  if (!object || iid != __uuidof(YIBrowser)) return false;
  // Detach passes the one reference from the holder to the caller, who has to release it.
  PlaceholderBrowser* browser = PlaceholderBrowser::Make(this).Detach();
  if (!browser) return false;
  *object = static_cast<YIBrowser*>(browser);
  return true;
}

void DummyBrowserFactory::GetName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(u"Dummy");
}

void DummyBrowserFactory::GetEngineGuid(WCHAR** guid) {
  if (guid) *guid = CopyStringToYyxAlloc(kTridentEngineGuid);
}

PlaceholderBrowser::PlaceholderBrowser(YIBrowserFactory* factory) : factory_(factory) {}

PlaceholderBrowser::~PlaceholderBrowser() = default;

// The temporary holder adds a reference and Detach leaves it with the caller.
YIBrowserFactory* PlaceholderBrowser::GetFactory() { return ComPtr<YIBrowserFactory>(factory_).Detach(); }

IUnknown* PlaceholderBrowser::GetWindow() {
  // The liveness check must come before the reference is taken, since tabWindow_ is uncounted and
  // may point to a window already gone.
  if (tabWindow_) return LegacyWindow::IsLive(tabWindow_) ? ComPtr<IUnknown>(tabWindow_).Detach() : nullptr;
  return ComPtr<IUnknown>(window_).Detach();
}

void PlaceholderBrowser::SetWindow(IUnknown* window) {
  // Setting the same window again must stop here: the reset below could drop its last reference
  // before it is taken again.
  if (window && (window == window_.Get() || window == tabWindow_)) return;
  // Both fields are cleared first, so at most one is ever set, and a null window leaves neither.
  window_.Reset();
  tabWindow_ = nullptr;
  if (window && LegacyWindow::IsLive(window))
    tabWindow_ = window;
  else
    window_ = ComPtr<IUnknown>(window);
}

namespace {

// Whether the address names its scheme ("https://…", "about:blank"): a tab opened in the
// background keeps the whole address it is to load, which must not come back as
// "http://https://…".
bool NamesItsScheme(const std::u16string& address) {
  if (address.rfind(u"about:", 0) == 0) return true;
  const auto inScheme = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           c == u'.';
  };
  std::size_t i = 0;
  while (i < address.size() && inScheme(address[i])) ++i;
  return i > 0 && address.compare(i, 3, u"://") == 0;
}

}  // namespace

void PlaceholderBrowser::GetLocationUrl(WCHAR** address) {
  if (!address) return;
  ComPtr<YIValue> uri = ComPtr<YIValue>::Adopt(values_.GetProperty(u"uri"));
  const std::u16string text = ValueText(uri.Get());
  *address = CopyStringToYyxAlloc(NamesItsScheme(text) ? text : u"http://" + text);
}

void PlaceholderBrowser::GetTitle(WCHAR** title) { PutEmpty(title); }
void PlaceholderBrowser::GetFeedUri(int, WCHAR** address) { PutEmpty(address); }
void PlaceholderBrowser::GetFeedTitle(int, WCHAR** title) { PutEmpty(title); }
void PlaceholderBrowser::GetEncodingName(WCHAR** name) { PutEmpty(name); }
void PlaceholderBrowser::GetEncoding(WCHAR** name) { PutEmpty(name); }

bool PlaceholderBrowser::GetSelectedText(WCHAR** text) {
  PutEmpty(text);
  return false;
}

bool PlaceholderBrowser::GetSelectedSource(WCHAR** markup) {
  PutEmpty(markup);
  return false;
}
