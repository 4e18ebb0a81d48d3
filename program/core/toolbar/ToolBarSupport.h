// Short reads and writes of description items, bar elements and event parameters for the tool
// bar code, which reads its attributes by name with defaults. UI thread only.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXml.h"

namespace toolbar {

// The element's own value of the named attribute; the fall-back when it is missing.
std::u16string ItemText(YzIXmlElement* item, const char16_t* name, const char16_t* fallback = u"");
bool ItemBool(YzIXmlElement* item, const char16_t* name, bool fallback);
INT ItemInt(YzIXmlElement* item, const char16_t* name, INT fallback);
SIZE ItemSize(YzIXmlElement* item, const char16_t* name);
RECT ItemRect(YzIXmlElement* item, const char16_t* name);
std::u16string TagOf(YzIXmlElement* element);

// Appends a new element under the parent, before the document's end marker.
ComPtr<YzIXmlElement> AppendElement(YzIXmlDocument* document, YzIXmlElement* parent);
ComPtr<YzIXmlElement> ChildAt(YzIXmlElement* element, int index);
int CountChildren(YzIXmlElement* element);
bool HasNextSibling(YzIXmlElement* element);

// The event's parameter, the empty text when it is absent.
std::u16string EventParameter(YzIEvent* event, const char16_t* key);

// Fires {"id", "timing"} now: 0 when the first result is exactly "updated", 1 otherwise;
// E_FAIL without EventService and the firing's failure.
HRESULT FireToolBarEvent(const char16_t* eventName, const std::u16string& id, bool before);
// "XmlWidget.Update" with "target-id" and "window-id", fired now.
void FireXmlWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId);

// The `_ow` form of an attribute: the widget system resolves "{$...}" in it on the element.
inline std::u16string OwnForm(const char16_t* name) { return std::u16string(name) + u"_ow"; }

}  // namespace toolbar
