// Small helpers the tab model's objects share: text forms of the value objects that tabs,
// groups and browsers hold, and the synchronous announcements. UI thread.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"

class DibImage;

namespace tab {

inline constexpr char16_t kTridentGuid[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
inline constexpr char16_t kChromiumGuid[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
inline constexpr char16_t kDefaultGroupId[] = u"{00000000-0000-0000-0000-000000000000}";
inline constexpr char16_t kPlaceholderTabId[] = u"{00000000-0000-0000-0000-000000000001}";

bool ParseBoolText(const std::u16string& text, bool fallback);
// A decimal number; 0 when the text is no number.
LONGLONG ParseDecimal(const std::u16string& text);
// An unsigned decimal of digits only; 0, with *ok false, when empty, not a number or beyond
// `maximum`.
ULONGLONG ParseUnsigned(const std::u16string& text, ULONGLONG maximum = ~0ULL, bool* ok = nullptr);
inline UINT ParseUnsigned32(const std::u16string& text, bool* ok = nullptr) {
  return UINT(ParseUnsigned(text, 0xFFFFFFFFULL, ok));
}
// Key and value pairs written as "key:value", separated by commas.
std::map<std::u16string, std::u16string> ParseKeyValueList(const std::u16string& text);

std::u16string TextOf(YzIString* text);
// The text of any value object: a string as it is, a variant in its text form.
std::u16string ValueText(IUnknown* value);
// A member of a saved record (a dictionary of the session or recently closed file): its text, or
// its array; empty when it is missing or of another kind.
std::u16string TextIn(YzIDictionary* object, LPCWSTR key);
ComPtr<YzIArray> ArrayIn(YzIDictionary* object, LPCWSTR key);
std::u16string IdOf(YzITab* tab);
std::u16string IdOf(YzITabGroup* group);
std::u16string IdOf(YzITabSection* section);
std::u16string IdOf(YzIBrowser* browser);

VariantPtr TextVariant(std::u16string_view text);
// A text variant of ValueText(value), made without a copy between them.
VariantPtr ValueTextVariant(IUnknown* value);
std::u16string TabText(YzITab* tab, LPCWSTR key);
bool TabBool(YzITab* tab, LPCWSTR key, bool fallback);
HRESULT SetTabText(YzITab* tab, LPCWSTR key, const std::u16string& text);
HRESULT SetTabBool(YzITab* tab, LPCWSTR key, bool value);
std::u16string GroupText(YzITabGroup* group, LPCWSTR key);
std::u16string BrowserText(YzIBrowser* browser, LPCWSTR name);
HRESULT SetBrowserText(YzIBrowser* browser, LPCWSTR name, const std::u16string& text);
HRESULT SetBrowserBool(YzIBrowser* browser, LPCWSTR name, bool value);
// A browser property that is a boolean (a variant, or its text); the fallback when it has none.
bool BrowserBool(YzIBrowser* browser, LPCWSTR name, bool fallback = false);
// The tab's browser when it has one already; makes none.
ComPtr<YzIBrowser> BrowserOf(YzITab* tab);
// Takes the browser out of the browser manager's registry (by its "browser-id", else its id); the
// manager's answer, or S_OK without a manager (nothing lists it then). The registry does not count what it lists, so
// whoever lets a browser go takes it out first.
HRESULT UnregisterBrowserOf(YzIBrowser* browser);
// Whether nothing of the tab's page may be recorded (history, readings, visits): its group is
// private, or its browser says it is. The tab model keeps privacy on the group, and a browser
// made before its group went private does not say so.
bool IsPrivateTab(YzITab* tab);

using TextPairs = std::initializer_list<std::pair<LPCWSTR, std::u16string>>;
ComPtr<YziStringDictionary> MakeParameters(TextPairs pairs);
// Fires the event at once; results are handed back when asked for. Nothing without EventService.
HRESULT FireNow(LPCWSTR name, YzIStringDictionary* parameters, ComPtr<YzIStringArray>* results = nullptr);
bool HasResult(YzIStringArray* results, LPCWSTR text);
// The event's parameter text, empty when missing.
std::u16string EventParameter(YzIEvent* event, LPCWSTR key);

// The folder joined with each further part, one separator between them; empty when too long.
std::u16string JoinPath(const std::u16string& folder, std::initializer_list<std::u16string_view> parts);
// The folder of a file path; empty when it has none.
std::u16string FolderOfPath(const std::u16string& path);

bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix);
bool EndsWithNoCase(const std::u16string& text, std::u16string_view suffix);
bool IsJavascriptUri(const std::u16string& uri);

// Every pixel's alpha to 0xFF: GDI leaves it at 0 in what it draws.
void SetOpaque(DibImage& image);
// A page picture of its own, opaque: a tab's snapshot bitmap stays the tab's and may change
// under its reader. Null for a handle that holds no bitmap or one that cannot be copied.
std::shared_ptr<DibImage> CopySnapshotPicture(YzIHandle* handle);

}  // namespace tab
