/*
 * Turns the value objects held by tabs, groups and browsers into plain text, flags and numbers,
 * and back, so callers need not query interfaces themselves. Text reads end in TextOf or ValueText
 * and give an empty string when the object is null or the getter fails, so a caller cannot tell a
 * missing property from an empty one. Writes wrap the value in a variant first and return the
 * HRESULT. The path, case-insensitive and bitmap helpers stand apart from this, and nothing here
 * keeps state between calls.
 */
#include "TabModelSupport.h"

#include <algorithm>
#include <climits>

#include "core_library/DibImage.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueFunctions.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace tab {

// The match is exact and case-sensitive: "TRUE", "1" and an empty text all give the fallback,
// which is how TabBool also covers a property that is missing.
bool ParseBoolText(const std::u16string& text, bool fallback) {
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

ULONGLONG ParseUnsigned(const std::u16string& text, ULONGLONG maximum, bool* ok) {
  if (ok) *ok = false;
  if (text.empty()) return 0;
  ULONGLONG value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    ULONGLONG digit = c - u'0';
    // Tests before multiplying, so value cannot wrap. With a maximum of 255 and value 25, digit 5
    // passes because (255 - 5) / 10 is 25, while digit 6 gives 24 and is refused.
    if (value > (maximum - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  if (ok) *ok = true;
  return value;
}

std::map<std::u16string, std::u16string> ParseKeyValueList(const std::u16string& text) {
  std::map<std::u16string, std::u16string> pairs;
  std::size_t start = 0;
  // The bound includes text.size() so that an empty last item still ends the loop cleanly: for
  // "a:1,b:2" start goes 0, 4, 8 and stops past the size of 7.
  while (start <= text.size()) {
    std::size_t end = text.find(u',', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string item = text.substr(start, end - start);
    // Splits at the first colon, so "k:a:b" gives the value "a:b". Items without a colon are
    // dropped, spaces are kept, and emplace lets the first of two equal keys win.
    if (std::size_t colon = item.find(u':'); colon != std::u16string::npos)
      pairs.emplace(item.substr(0, colon), item.substr(colon + 1));
    start = end + 1;
  }
  return pairs;
}

LONGLONG ParseDecimal(const std::u16string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // An empty text or a lone sign holds no digits and counts as 0.
  if (i == text.size()) return 0;
  LONGLONG value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    // Leaves room for a digit of 9 whatever the next one is, so the largest magnitude accepted is
    // 9223372036854775799. The negation at the end cannot overflow either.
    if (value > (LLONG_MAX - 9) / 10) return 0;
    value = value * 10 + (text[i] - u'0');
  }
  return negative ? -value : value;
}

std::u16string TextOf(YzIString* text) { return GetStdStringFromInterface(text, u""); }

// Tries the string interface first, then the variant one; an object with neither gives an empty
// text.
std::u16string ValueText(IUnknown* value) {
  if (!value) return {};
  ComPtr<YzIString> text;
  if (SUCCEEDED(value->QueryInterface(__uuidof(YzIString), text.PutVoid())) && text) return TextOf(text.Get());
  ComPtr<YzIVariant> variant;
  if (SUCCEEDED(value->QueryInterface(__uuidof(YzIVariant), variant.PutVoid())) && variant) {
    // A tab's properties are mostly texts, read here without the conversion's own copy.
    bool isString = false;
    LPCWSTR held = nullptr;
    // Once the variant says it is a string, a failed or null GetString gives an empty text and
    // does not fall through to the conversion below.
    if (SUCCEEDED(variant->IsString(&isString)) && isString)
      return SUCCEEDED(variant->GetString(&held)) && held ? std::u16string(held) : std::u16string();
    CStringW converted = VariantToStringOrDefault(variant.Get(), CStringW());
    return std::u16string(converted.GetString(), converted.GetLength());
  }
  return {};
}

std::u16string TextIn(YzIDictionary* object, LPCWSTR key) {
  UnknownPtr value;
  if (!object || FAILED(object->GetValue(key, value.Put())) || !value) return {};
  return ValueText(value.Get());
}

ComPtr<YzIArray> ArrayIn(YzIDictionary* object, LPCWSTR key) {
  UnknownPtr value;
  if (!object || FAILED(object->GetValue(key, value.Put())) || !value) return {};
  return value.As<YzIArray>();
}

std::u16string IdOf(YzITab* tab) {
  StringPtr id;
  if (!tab || FAILED(tab->GetId(id.Put()))) return {};
  return TextOf(id.Get());
}
std::u16string IdOf(YzITabGroup* group) {
  StringPtr id;
  if (!group || FAILED(group->GetId(id.Put()))) return {};
  return TextOf(id.Get());
}
std::u16string IdOf(YzITabSection* section) {
  StringPtr id;
  if (!section || FAILED(section->GetId(id.Put()))) return {};
  return TextOf(id.Get());
}
std::u16string IdOf(YzIBrowser* browser) {
  StringPtr id;
  if (!browser || FAILED(browser->GetBrowserId(id.Put()))) return {};
  return TextOf(id.Get());
}

VariantPtr TextVariant(std::u16string_view text) { return VariantPtr(YziVariant::FromText(text)); }

// When no buffer can be had, this falls back to ValueText, so a null value becomes a variant of
// empty text and not a null pointer passed on.
VariantPtr ValueTextVariant(IUnknown* value) {
  ComPtr<YzIString> text;
  LPCWSTR buffer = nullptr;
  // A string is read up to its first NUL, as ValueText reads it.
  if (value && SUCCEEDED(value->QueryInterface(__uuidof(YzIString), text.PutVoid())) && text &&
      SUCCEEDED(text->GetBuffer(&buffer)) && buffer)
    return TextVariant(std::u16string_view(buffer));
  return TextVariant(ValueText(value));
}

std::u16string TabText(YzITab* tab, LPCWSTR key) {
  VariantPtr value;
  if (!tab || FAILED(tab->GetProperty(key, value.Put())) || !value) return {};
  return ValueText(value.Get());
}

bool TabBool(YzITab* tab, LPCWSTR key, bool fallback) { return ParseBoolText(TabText(tab, key), fallback); }

HRESULT SetTabText(YzITab* tab, LPCWSTR key, const std::u16string& text) {
  if (!tab) return E_INVALIDARG;
  auto value = TextVariant(text);
  // A null variant is taken as a failed allocation, and the property keeps its earlier value.
  return value ? tab->SetProperty(key, value.Get()) : E_OUTOFMEMORY;
}

HRESULT SetTabBool(YzITab* tab, LPCWSTR key, bool value) {
  if (!tab) return E_INVALIDARG;
  auto variant = MakeBoolVariant(value);
  return variant ? tab->SetProperty(key, variant.Get()) : E_OUTOFMEMORY;
}

std::u16string GroupText(YzITabGroup* group, LPCWSTR key) {
  StringPtr value;
  if (!group || FAILED(group->GetProperty(key, value.Put()))) return {};
  return TextOf(value.Get());
}

std::u16string BrowserText(YzIBrowser* browser, LPCWSTR name) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put()))) return {};
  return ValueText(value.Get());
}

HRESULT UnregisterBrowserOf(YzIBrowser* browser) {
  if (!browser) return E_INVALIDARG;
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  if (!manager) return S_OK;
  std::u16string id = BrowserText(browser, u"browser-id");
  if (id.empty()) id = IdOf(browser);
  return manager->UnregisterBrowser(id.c_str());
}

HRESULT SetBrowserText(YzIBrowser* browser, LPCWSTR name, const std::u16string& text) {
  if (!browser) return E_INVALIDARG;
  auto value = TextVariant(text);
  return value ? browser->SetProperty(name, value.Get()) : E_OUTOFMEMORY;
}

HRESULT SetBrowserBool(YzIBrowser* browser, LPCWSTR name, bool value) {
  if (!browser) return E_INVALIDARG;
  auto variant = MakeBoolVariant(value);
  return variant ? browser->SetProperty(name, variant.Get()) : E_OUTOFMEMORY;
}

bool BrowserBool(YzIBrowser* browser, LPCWSTR name, bool fallback) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put())) || !value) return fallback;
  return ValueToBool(value.Get(), fallback);
}

ComPtr<YzIBrowser> BrowserOf(YzITab* tab) {
  ComPtr<YzIBrowser> browser;
  if (!tab || FAILED(tab->GetBrowser(browser.Put()))) return {};
  return browser;
}

bool IsPrivateTab(YzITab* tab) {
  if (!tab) return false;
  ComPtr<YzITabGroup> group;
  if (SUCCEEDED(tab->GetGroup(group.Put())) && group && GroupText(group.Get(), u"private") == u"true") return true;
  // The temporary from BrowserOf lives until the end of the full expression, so the raw pointer
  // stays valid during the call. A tab without a browser counts as not private here.
  return BrowserBool(BrowserOf(tab).Get(), u"private");
}

ComPtr<YziStringDictionary> MakeParameters(TextPairs pairs) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return {};
  for (const auto& [key, value] : pairs) parameters->SetValue(key, value.c_str());
  return parameters;
}

HRESULT FireNow(LPCWSTR name, YzIStringDictionary* parameters, ComPtr<YzIStringArray>* results) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  ComPtr<YzIStringArray> answers;
  HRESULT hr = events->FireEventNow(name, parameters, results ? answers.Put() : nullptr);
  // Assigned even when the firing failed, so the caller's earlier results do not linger. Without
  // the service the function has already returned and leaves them untouched.
  if (results) *results = std::move(answers);
  return hr;
}

bool HasResult(YzIStringArray* results, LPCWSTR text) {
  UINT index = 0;
  // Compares with S_OK and not SUCCEEDED, so a success code such as S_FALSE does not count as
  // found.
  return results && results->IndexOf(text, &index) == S_OK;
}

std::u16string EventParameter(YzIEvent* event, LPCWSTR key) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return {};
  StringPtr value;
  if (FAILED(parameters->GetValue(key, value.Put()))) return {};
  return TextOf(value.Get());
}

std::u16string JoinPath(const std::u16string& folder, std::initializer_list<std::u16string_view> parts) {
  // The buffer needs one unit for the terminating zero, which its zero fill supplies; a folder of
  // 259 units is the longest that fits.
  if (folder.size() >= MAX_PATH) return {};
  WCHAR buffer[MAX_PATH] = {};
  std::copy(folder.begin(), folder.end(), buffer);
  for (std::u16string_view part : parts) {
    // A view need not end in a zero, and PathAppendW needs one, hence the copy.
    std::u16string text(part);
    if (!PathAppendW(buffer, text.c_str())) return {};
  }
  return buffer;
}

std::u16string FolderOfPath(const std::u16string& path) {
  if (path.empty() || path.size() >= MAX_PATH) return {};
  WCHAR buffer[MAX_PATH] = {};
  std::copy(path.begin(), path.end(), buffer);
  LPWSTR name = PathFindFileNameW(buffer);
  // A name that starts at the buffer's start means there is no folder part: "b.txt" gives an empty
  // text, while "C:\a\b.txt" is cut to "C:\a\" and then loses its backslash.
  if (!name || name == buffer) return {};
  *name = 0;
  PathRemoveBackslashW(buffer);
  return buffer;
}

namespace {
// Folds A to Z alone, independent of locale; other letters must match exactly.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
}  // namespace

bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(std::u16string_view(text).substr(0, prefix.size()), prefix);
}
bool EndsWithNoCase(const std::u16string& text, std::u16string_view suffix) {
  // The size test must come first, as the subtraction below would wrap for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() &&
         EqualNoCase(std::u16string_view(text).substr(text.size() - suffix.size()), suffix);
}
bool IsJavascriptUri(const std::u16string& uri) { return StartsWithNoCase(uri, u"javascript:"); }

void SetOpaque(DibImage& image) {
  for (int y = 0; y < image.height; ++y) {
    // Rows are stepped by stride, which may differ from width * 4, and the offset is widened first
    // so that it cannot overflow an int.
    BYTE* row = image.bits + std::ptrdiff_t(y) * image.stride;
    for (int x = 0; x < image.width; ++x) row[x * 4 + 3] = 0xFF;
  }
}

std::shared_ptr<DibImage> CopySnapshotPicture(YzIHandle* handle) {
  HANDLE value = nullptr;
  BITMAP info{};
  DWORD type = 0;
  if (!handle || FAILED(handle->GetType(&type)) || type != kYzHandleBitmap || FAILED(handle->GetValue(&value)) || !value || !GetObjectW(value, sizeof info, &info) || info.bmWidth < 1 ||
      info.bmHeight < 1)
    return {};
  auto picture = std::make_shared<DibImage>();
  picture->Create(info.bmWidth, info.bmHeight);
  HDC source = CreateCompatibleDC(picture->dc);
  HGDIOBJ previous = source ? SelectObject(source, value) : nullptr;
  const bool copied = previous && picture->bits &&
                      BitBlt(picture->dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The caller's bitmap has to leave the temporary DC before that DC is deleted, since a bitmap
  // can be selected into one DC at a time. Both cleanup steps run before the result is tested, so
  // a failed copy releases them too.
  if (previous) SelectObject(source, previous);
  if (source) DeleteDC(source);
  if (!copied) return {};
  // GDI leaves the alpha byte of what it draws at 0; a page is opaque.
  SetOpaque(*picture);
  return picture;
}

}  // namespace tab
