// What the label panel's parts share: the store's fixed ids, the open state of folder rows kept
// in the user settings, reads of an item's labels, and short element reads and writes by
// attribute name. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "StoreAccess.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIXml.h"

namespace panel_labels {

using bookmark_dialogs::kFolderRootId;
using bookmark_dialogs::kLabelRootId;
using bookmark_dialogs::kRibbonId;
using bookmark_dialogs::kUnclassifiedId;
using bookmark_dialogs::kWorkTrayId;
inline constexpr const char16_t* kBookmarkBarId = bookmark_dialogs::kBookmarkBarId;
inline constexpr char16_t kNoLabelViewId[] = u"{FFFFFFFF-0000-0000-3000-000000000001}";
inline constexpr char16_t kAllItemsViewId[] = u"{FFFFFFFF-0000-0000-3000-000000000002}";
inline constexpr char16_t kBookmarkTreeName[] = u"BookmarkTree";
inline constexpr char16_t kBreadcrumbTreeName[] = u"BreadcrumbTree";
inline constexpr char16_t kGroupImage[] = u"skin://widget/toolbar/BookmarkBar/LabelGroup.png";

bool IsVirtualLabelView(const std::u16string& id);
// The ribbon, the work tray and the two virtual views.
bool IsSpecialLabel(const std::u16string& id);

// A folder row is open while the user setting "client.BookmarkTreeWidget-" + row id exists.
bool IsFolderExpanded(const std::u16string& rowId);
void SetFolderExpanded(const std::u16string& rowId, bool expanded);
// The user and default keys that begin with the prefix.
std::vector<std::u16string> SettingKeysWithPrefix(const std::u16string& prefix);

// The item's labels (the store's "label" children), or a label's or folder's items
// ("_children"); none when the store or the item is missing.
std::vector<std::u16string> LabelsOf(YzIBookmarkManagerV3* store, const std::u16string& id);
std::vector<std::u16string> ItemsOf(YzIBookmarkManagerV3* store, const std::u16string& id);
std::u16string StoreText(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key);

// Own attribute text by name; empty when the element or the attribute is missing.
std::u16string Attr(YzIXmlElement* element, const char16_t* name);
void SetAttr(YzIXmlElement* element, const char16_t* name, const std::u16string& text);
void SetFlag(YzIXmlElement* element, const char16_t* name, bool value);
ComPtr<YzIXmlElement> FindById(YzIXmlDocument* document, const std::u16string& id);
ComPtr<YzIXmlElement> AppendChild(YzIXmlElement* parent);
// A new element before `before` (the end when null) under the parent.
ComPtr<YzIXmlElement> InsertChild(YzIXmlElement* parent, YzIXmlElement* before);
int ChildCountOf(YzIXmlElement* element);
ComPtr<YzIXmlElement> ChildAt(YzIXmlElement* element, int index);
ComPtr<YzIXmlElement> NextSibling(YzIXmlElement* element);
ComPtr<YzIXmlElement> ParentOf(YzIXmlElement* element);
// The layout document of the widget window registered under the name.
ComPtr<YzIXmlDocument> HostDocument(const std::u16string& windowId);
// The element's "rect" in the window's client coordinates; zeros when anything is missing.
RECT ElementRect(const std::u16string& windowId, const std::u16string& elementId);

std::u16string DecimalText(long long value);
// The leading decimal number of the text, 0 when there is none.
int ParseDecimal(const std::u16string& text);

}  // namespace panel_labels
