// Small reads and writes the bookmark bar's parts share: event parameters, settings, the store's
// properties, new widget documents and elements, resolved images, synchronous firing, and the
// escaping of texts pasted into widget commands. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "StoreAccess.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXml.h"

namespace bookmark_bar {

using bookmark_dialogs::ChildIds;
using bookmark_dialogs::IntProperty;
using bookmark_dialogs::Store;
using bookmark_dialogs::StringProperty;

inline constexpr char16_t kBarWidget[] = u"BookmarkBarWidget";
inline constexpr char16_t kBarRootId[] = u"{00000000-0000-0000-1000-000000000004}";
inline constexpr char16_t kUnclassifiedId[] = u"{00000000-0000-0000-1000-000000000003}";
inline constexpr char16_t kLabelRootId[] = u"{00000000-0000-0000-2000-000000000001}";
inline constexpr char16_t kRibbonId[] = u"{00000000-0000-0000-3000-000000000001}";
inline constexpr char16_t kWorkTrayId[] = u"{00000000-0000-0000-3000-000000000002}";
inline constexpr char16_t kLeftMenuPrefix[] = u"Bookmarkbar-lmenu-";
inline constexpr char16_t kRightMenuPrefix[] = u"Bookmarkbar-rmenu-";
inline constexpr char16_t kViewMenuPrefix[] = u"bkmk-rmenu-";

// The event's parameters; null when it has none.
ComPtr<YzIStringDictionary> Parameters(YzIEvent* event);
// The text of the key; the empty text when it is missing.
std::u16string Text(YzIStringDictionary* parameters, const char16_t* key);
// "true" and "false" exactly, else the fall-back.
bool Flag(YzIStringDictionary* parameters, const char16_t* key, bool fallback);

std::u16string Setting(const char16_t* key, const char16_t* fallback = u"");
bool SettingFlag(const char16_t* key, bool fallback);
long long SettingNumber(const char16_t* key, long long fallback);

std::u16string Decimal(long long value);
bool StartsWith(const std::u16string& text, const char16_t* prefix);

// A new widget document with an empty root (none when XmlService is missing), its root, and a
// new element appended at the end of the parent.
ComPtr<YzIXmlDocument> NewDocument();
ComPtr<YzIXmlElement> RootOf(YzIXmlDocument* document);
ComPtr<YzIXmlElement> Append(YzIXmlDocument* document, YzIXmlElement* parent);
ComPtr<YzIXmlElement> Append(YzIXmlElement* parent);
std::u16string Attribute(YzIXmlElement* element, const char16_t* name);
void SetText(YzIXmlElement* element, const char16_t* name, const std::u16string& text);
std::vector<ComPtr<YzIXmlElement>> Children(YzIXmlElement* element);

// The image id GraphicResourceService gives for the address; empty when it fails.
std::u16string ResolveImage(const std::u16string& address, BYTE flags = 0);

// Fires at once with a new dictionary of the pairs; E_FAIL without EventService.
HRESULT FireNow(const char16_t* name, std::initializer_list<std::pair<const char16_t*, std::u16string>> pairs,
                YzIStringArray** results = nullptr);
HRESULT FireNow(const char16_t* name, YzIStringDictionary* parameters);

// printf-style formatting of a command or an id; every %s takes a text.
std::u16string Format(const char16_t* format, std::initializer_list<std::u16string> texts);

// A feed entry's title and link, as the feed store lists them.
struct FeedEntry {
  std::u16string title, link;
};
// Nothing for a missing list or one whose count cannot be read; entries that are no text pairs
// are left out.
std::vector<FeedEntry> FeedEntries(YzIArray* entries);

// The item's visible name width for menus: client.ClientSetting-MaxMenuWidth, 100 by default.
int MaxMenuWidth();
std::u16string Ellipsize(const std::u16string& text, int width);
std::u16string Translate(const char16_t* text);

}  // namespace bookmark_bar
