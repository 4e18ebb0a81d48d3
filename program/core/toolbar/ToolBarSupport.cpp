/*
 * Reads attributes, tags and children of elements with a fall-back for each failure, and wraps the
 * events that tool bars send. The readers accept a null element, so callers can pass on a lookup
 * result unchecked, and texts are returned as copies. The event functions build a new parameter
 * dictionary for each call and fire at once.
 */
#include "ToolBarSupport.h"

#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"

namespace toolbar {

std::u16string ItemText(YzIXmlElement* item, const char16_t* name, const char16_t* fallback) {
  LPCWSTR text = nullptr;
  // A call that succeeds but leaves the pointer null also counts as missing. The fall-back becomes
  // a string, so it must not be null itself.
  if (!item || FAILED(item->GetOwnTextByName(name, &text, fallback)) || !text) return fallback;
  return text;
}

bool ItemBool(YzIXmlElement* item, const char16_t* name, bool fallback) {
  bool value = fallback;
  // Returns the fall-back and not the variable, which a failed call may have changed.
  if (!item || FAILED(item->GetOwnBoolByName(name, &value, fallback))) return fallback;
  return value;
}

INT ItemInt(YzIXmlElement* item, const char16_t* name, INT fallback) {
  INT value = fallback;
  if (!item || FAILED(item->GetOwnIntByName(name, &value, fallback))) return fallback;
  return value;
}

SIZE ItemSize(YzIXmlElement* item, const char16_t* name) {
  SIZE size{0, 0};
  if (!item || FAILED(item->GetOwnSizeByName(name, &size, 0, 0))) return SIZE{0, 0};
  return size;
}

RECT ItemRect(YzIXmlElement* item, const char16_t* name) {
  RECT rect{0, 0, 0, 0};
  if (!item || FAILED(item->GetOwnRectByName(name, &rect, 0, 0, 0, 0))) return RECT{0, 0, 0, 0};
  return rect;
}

std::u16string TagOf(YzIXmlElement* element) {
  LPCWSTR text = nullptr;
  // Index 0 holds the tag, for example "button" or "separator".
  if (!element || FAILED(element->GetOwnText(0, &text, u"")) || !text) return {};
  return text;
}

ComPtr<YzIXmlElement> AppendElement(YzIXmlDocument* document, YzIXmlElement* parent) {
  ComPtr<YzIXmlElement> end, made;
  // The end marker is the position to insert before, which makes the new element the last one. A
  // failure gives a null holder.
  if (!document || FAILED(document->GetEndMarker(end.Put()))) return {};
  if (FAILED(document->CreateElement(parent, end.Get(), made.Put()))) return {};
  return made;
}

ComPtr<YzIXmlElement> ChildAt(YzIXmlElement* element, int index) {
  ComPtr<YzIXmlElement> child;
  // A negative index would become a huge unsigned one, so it is refused first; the upper end is
  // left to GetChild.
  if (!element || index < 0 || FAILED(element->GetChild(UINT(index), child.Put()))) return {};
  return child;
}

int CountChildren(YzIXmlElement* element) {
  INT count = 0;
  if (!element || FAILED(element->GetChildCount(&count))) return 0;
  return count;
}

bool HasNextSibling(YzIXmlElement* element) {
  ComPtr<YzIXmlElement> next;
  return element && SUCCEEDED(element->GetNextSibling(next.Put())) && next;
}

std::u16string EventParameter(YzIEvent* event, const char16_t* key) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return {};
  ComPtr<YzIString> value;
  if (FAILED(parameters->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

HRESULT FireToolBarEvent(const char16_t* eventName, const std::u16string& id, bool before) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return E_FAIL;
  parameters->SetValue(u"id", id.c_str());
  parameters->SetValue(u"timing", before ? u"before" : u"after");
  ComPtr<YzIStringArray> results;
  const HRESULT fired = events->FireEventNow(eventName, parameters.Get(), results.Put());
  if (FAILED(fired)) return fired;
  UINT count = 0;
  // No answer means not updated. Both 1 and 0 are success codes, so SUCCEEDED cannot tell them
  // apart; compare the value itself.
  if (!results || FAILED(results->GetCount(&count)) || count == 0) return 1;
  ComPtr<YzIString> first;
  if (FAILED(results->GetAt(0, first.Put()))) return 1;
  // Only the first result counts; "updated" from a later listener has no effect.
  return GetStdStringFromInterface(first.Get(), u"") == u"updated" ? 0 : 1;
}

void FireXmlWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"target-id", targetId.c_str());
  parameters->SetValue(u"window-id", windowId.c_str());
  // The results are not asked for, and a failed firing is not reported.
  events->FireEventNow(u"XmlWidget.Update", parameters.Get(), nullptr);
}

}  // namespace toolbar
