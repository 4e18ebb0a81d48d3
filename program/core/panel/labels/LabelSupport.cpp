/*
 * Wraps store, settings and element calls in small helpers that turn missing objects and failed
 * calls into empty results, so callers can chain them without testing each step. The price is that
 * a failed read looks the same as an empty one. Folder rows keep their open state as the mere
 * presence of a user setting. The element helpers build on each other: AppendChild is InsertChild
 * without a successor, and an empty pointer from either is accepted by SetAttr and SetFlag, which
 * then do nothing.
 */
#include "LabelSupport.h"

#include "PopupSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIServices.h"

namespace panel_labels {
namespace {

constexpr char16_t kFolderKeyPrefix[] = u"client.BookmarkTreeWidget-";

std::vector<std::u16string> Children(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key) {
  ComPtr<YzIStringArray> children;
  if (!store || FAILED(store->GetChildren(id.c_str(), key, children.Put()))) return {};
  return StringsOf(children.Get());
}

}  // namespace

bool IsVirtualLabelView(const std::u16string& id) { return id == kNoLabelViewId || id == kAllItemsViewId; }

bool IsSpecialLabel(const std::u16string& id) { return id == kRibbonId || id == kWorkTrayId || IsVirtualLabelView(id); }

// Only the presence of the key counts; its text isn't looked at. The search names the user layer,
// so a default value is not meant to open a row.
bool IsFolderExpanded(const std::u16string& rowId) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return FindSettingText(properties.Get(), (kFolderKeyPrefix + rowId).c_str(), SettingLayer::User).has_value();
}

void SetFolderExpanded(const std::u16string& rowId, bool expanded) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  const std::u16string key = kFolderKeyPrefix + rowId;
  // Closing removes the key, since any stored value, even "0", would still read as open.
  if (expanded)
    properties->SetValue(key.c_str(), u"1");
  else
    properties->RemoveValue(key.c_str());
}

// The keys of the first call come first, then the defaults, without merging: a key reported by
// both appears twice. If one call fails, the keys of the other are still returned.
std::vector<std::u16string> SettingKeysWithPrefix(const std::u16string& prefix) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  std::vector<std::u16string> keys;
  if (!properties) return keys;
  ComPtr<YzIStringArray> user, defaults;
  if (SUCCEEDED(properties->GetKeysByPrefix(prefix.c_str(), user.Put()))) keys = StringsOf(user.Get());
  if (SUCCEEDED(properties->GetKeysByPrefix2(prefix.c_str(), defaults.Put())))
    for (const std::u16string& key : StringsOf(defaults.Get())) keys.push_back(key);
  return keys;
}

std::vector<std::u16string> LabelsOf(YzIBookmarkManagerV3* store, const std::u16string& id) {
  return Children(store, id, u"label");
}

std::vector<std::u16string> ItemsOf(YzIBookmarkManagerV3* store, const std::u16string& id) {
  return bookmark_dialogs::ChildIds(store, id);
}

std::u16string StoreText(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key) {
  return bookmark_dialogs::StringProperty(store, id, key);
}

std::u16string Attr(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  // The test is against S_OK rather than FAILED, so another success code such as S_FALSE also
  // gives the empty text.
  if (!element || element->GetOwnTextByName(name, &text, u"") != S_OK || !text) return {};
  return text;
}

void SetAttr(YzIXmlElement* element, const char16_t* name, const std::u16string& text) {
  if (element) element->SetTextByName(name, text.c_str());
}

void SetFlag(YzIXmlElement* element, const char16_t* name, bool value) {
  if (element) element->SetBoolByName(name, value);
}

ComPtr<YzIXmlElement> FindById(YzIXmlDocument* document, const std::u16string& id) {
  ComPtr<YzIXmlElement> element;
  if (!document || id.empty() || FAILED(document->FindElementById(id.c_str(), element.Put()))) element.Reset();
  return element;
}

ComPtr<YzIXmlElement> InsertChild(YzIXmlElement* parent, YzIXmlElement* before) {
  ComPtr<YzIXmlDocument> document;
  if (!parent || FAILED(parent->GetDocument(document.Put())) || !document) return {};
  ComPtr<YzIXmlElement> end, made;
  // The end marker is fetched only when no successor is given; CreateElement receives one or the
  // other as the position.
  if (!before && FAILED(document->GetEndMarker(end.Put()))) return {};
  if (FAILED(document->CreateElement(parent, before ? before : end.Get(), made.Put()))) made.Reset();
  return made;
}

ComPtr<YzIXmlElement> AppendChild(YzIXmlElement* parent) { return InsertChild(parent, nullptr); }

// A failed count also reads as 0, so callers can't tell it from an element without children.
int ChildCountOf(YzIXmlElement* element) {
  INT count = 0;
  if (!element || FAILED(element->GetChildCount(&count))) return 0;
  return count;
}

ComPtr<YzIXmlElement> ChildAt(YzIXmlElement* element, int index) {
  ComPtr<YzIXmlElement> child;
  if (!element || index < 0 || FAILED(element->GetChild(UINT(index), child.Put()))) child.Reset();
  return child;
}

ComPtr<YzIXmlElement> NextSibling(YzIXmlElement* element) {
  ComPtr<YzIXmlElement> next;
  if (!element || element->GetNextSibling(next.Put()) != S_OK) next.Reset();
  return next;
}

ComPtr<YzIXmlElement> ParentOf(YzIXmlElement* element) {
  ComPtr<YzIXmlElement> parent;
  if (!element || element->GetParent(parent.Put()) != S_OK) parent.Reset();
  return parent;
}

ComPtr<YzIXmlDocument> HostDocument(const std::u16string& windowId) {
  if (windowId.empty()) return {};
  return popup::WindowDocument(windowId);
}

RECT ElementRect(const std::u16string& windowId, const std::u16string& elementId) {
  if (windowId.empty()) return RECT{};
  return popup::GetElementScreenRect(windowId, elementId, false);
}

std::u16string DecimalText(long long value) {
  const std::string digits = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening char by char is exact: 42 becomes u"42".
  return std::u16string(digits.begin(), digits.end());
}

// For " -12px" the blank is skipped, the minus remembered, 1 grows to 12 and the "p" ends the
// loop, which gives -12. No other white space is skipped in front, and "px" gives 0.
int ParseDecimal(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 0x7fffffff; ++i)
    value = value * 10 + (text[i] - u'0');
  return int(negative ? -value : value);
}

}  // namespace panel_labels
