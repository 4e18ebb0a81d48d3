/*
 * Gives the bar's other parts short calls over the services for events, settings, XML and images.
 * Services are looked up on each call, so nothing is cached or shared here. Most failures come
 * back as null, an empty text or a fall-back, and the element functions accept null. Callers can
 * therefore chain them, as in NewDocument, RootOf, Append, and test only the last result.
 */
#include "BarSupport.h"

#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIServices.h"

namespace bookmark_bar {

// The pointer is reset on failure, so a value left by a failed call never gets out.
ComPtr<YzIStringDictionary> Parameters(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) parameters.Reset();
  return parameters;
}

// A null dictionary counts as having no keys, so the result of Parameters can be passed on
// untested.
std::u16string Text(YzIStringDictionary* parameters, const char16_t* key) {
  ComPtr<YzIString> value;
  if (!parameters || FAILED(parameters->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

// The comparison is case-sensitive: "True" or "1" gives the fall-back, as does a missing key.
bool Flag(YzIStringDictionary* parameters, const char16_t* key, bool fallback) {
  const std::u16string text = Text(parameters, key);
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

std::u16string Setting(const char16_t* key, const char16_t* fallback) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return fallback;
  return ReadSettingText(properties.Get(), key, fallback);
}

bool SettingFlag(const char16_t* key, bool fallback) {
  return ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), key, fallback);
}

long long SettingNumber(const char16_t* key, long long fallback) {
  return ReadSettingNumber(ServiceByName<YzIPropertyService>("PropertyService").Get(), key, fallback);
}

// The digits and the minus sign are ASCII, so widening char by char is exact: -12 gives u"-12".
std::u16string Decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not scanned. An empty prefix matches.
bool StartsWith(const std::u16string& text, const char16_t* prefix) { return text.rfind(prefix, 0) == 0; }

ComPtr<YzIXmlDocument> NewDocument() {
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIXmlDocument> document;
  if (!xml || FAILED(xml->CreateDocument(u"", document.Put()))) document.Reset();
  return document;
}

ComPtr<YzIXmlElement> RootOf(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (!document || FAILED(document->GetRoot(root.Put()))) root.Reset();
  return root;
}

// The document must be the one the parent belongs to, since the new element is placed at that
// document's end marker.
ComPtr<YzIXmlElement> Append(YzIXmlDocument* document, YzIXmlElement* parent) {
  ComPtr<YzIXmlElement> end, made;
  if (!document || !parent || FAILED(document->GetEndMarker(end.Put())) ||
      FAILED(document->CreateElement(parent, end.Get(), made.Put())))
    made.Reset();
  return made;
}

// Finds the document through the parent, for callers that hold only the element.
ComPtr<YzIXmlElement> Append(YzIXmlElement* parent) {
  ComPtr<YzIXmlDocument> document;
  if (!parent || FAILED(parent->GetDocument(document.Put()))) return {};
  return Append(document.Get(), parent);
}

// The text is copied on return, so the result does not depend on the element's later life. A
// missing attribute and an empty one look the same.
std::u16string Attribute(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnTextByName(name, &text, u"")) || !text) return {};
  return text;
}

void SetText(YzIXmlElement* element, const char16_t* name, const std::u16string& text) {
  if (element) element->SetTextByName(name, text.c_str());
}

// Takes a snapshot, so callers can change the elements while walking it. Children that cannot be
// read are left out, so a position here may be lower than the element's own index.
std::vector<ComPtr<YzIXmlElement>> Children(YzIXmlElement* element) {
  std::vector<ComPtr<YzIXmlElement>> children;
  INT count = 0;
  if (!element || FAILED(element->GetChildCount(&count))) return children;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child;
    if (SUCCEEDED(element->GetChild(UINT(i), child.Put())) && child) children.push_back(child);
  }
  return children;
}

std::u16string ResolveImage(const std::u16string& address, BYTE flags) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  ComPtr<YzIString> image;
  if (!resources || FAILED(resources->GetResourcePath(address.c_str(), image.Put(), flags)) || !image) return {};
  return GetStdStringFromInterface(image.Get(), u"");
}

// Builds the dictionary from the pairs and returns what the event service returns. results may be
// null when the caller wants no answers.
HRESULT FireNow(const char16_t* name, std::initializer_list<std::pair<const char16_t*, std::u16string>> pairs,
                YzIStringArray** results) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return E_FAIL;
  for (const auto& [key, value] : pairs) parameters->SetValue(key, value.c_str());
  return events->FireEventNow(name, parameters.Get(), results);
}

// Passes on the caller's own dictionary rather than a copy.
HRESULT FireNow(const char16_t* name, YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  return events->FireEventNow(name, parameters, nullptr);
}

// Only %s is special; other percent signs are copied as they are. Missing texts give nothing and
// surplus ones are ignored: "a%s-%s" with one text "x" gives "ax-". Inserted texts are not scanned
// again, so a %s inside an item's text stays.
std::u16string Format(const char16_t* format, std::initializer_list<std::u16string> texts) {
  std::u16string out;
  auto next = texts.begin();
  for (const char16_t* p = format; *p; ++p) {
    // Reading p[1] is within bounds, as p[0] is not the terminator here.
    if (p[0] == u'%' && p[1] == u's') {
      if (next != texts.end()) out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::vector<FeedEntry> FeedEntries(YzIArray* entries) {
  std::vector<FeedEntry> found;
  UINT count = 0;
  if (!entries || FAILED(entries->GetCount(&count))) return found;
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr value;
    ComPtr<YzITextPair> pair;
    // An entry of another type is skipped, so positions in the result can differ from those in the
    // list.
    if (FAILED(entries->GetAt(i, value.Put())) || !(pair = value.As<YzITextPair>())) continue;
    ComPtr<YzIString> title, link;
    // The first of the pair is the title, the second the link.
    pair->GetFirst(title.Put());
    pair->GetSecond(link.Put());
    found.push_back({GetStdStringFromInterface(title.Get(), u""), GetStdStringFromInterface(link.Get(), u"")});
  }
  return found;
}

int MaxMenuWidth() { return int(SettingNumber(u"client.ClientSetting-MaxMenuWidth", 100)); }

// A width of zero or less gives an empty text without measuring, so a MaxMenuWidth setting of 0
// blanks the names that menus shorten.
std::u16string Ellipsize(const std::u16string& text, int width) {
  if (width <= 0) return {};
  return std::u16string(EllipsizeTextToWidth(CStringW(text.c_str()), width).GetString());
}

// The texts are looked up under the name "BookmarkBar".
std::u16string Translate(const char16_t* text) { return TranslateText(text, "BookmarkBar", 0); }

}  // namespace bookmark_bar
