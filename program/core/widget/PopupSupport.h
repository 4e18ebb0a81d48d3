// What the popup-menu plug-in's parts share: typed lookups of the core's services, reads of
// event parameters, and the small event and task helpers (fired now, fired on the caller's
// thread, posted to the UI thread). Any thread, as EventService and TaskService allow; the
// element and window helpers are for the UI thread.
#pragma once

#include <string>

#include "WidgetElementAccess.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXml.h"
#include "platform/user.h"

namespace popup {

using widget_access::Child;
using widget_access::ChildCount;
using widget_access::OwnText;
using widget_access::StyledBool;
using widget_access::StyledText;

// A new empty parameter dictionary; null when memory runs out.
ComPtr<YzIStringDictionary> NewParameters();
// The key's text, or the default when the key is missing.
std::u16string Text(YzIStringDictionary* parameters, LPCWSTR key, const std::u16string& defaultText = u"");
// "true" or "false"; anything else, or a missing key, gives the default.
bool Flag(YzIStringDictionary* parameters, LPCWSTR key, bool defaultValue);
void Set(YzIStringDictionary* parameters, LPCWSTR key, const std::u16string& text);
inline const char16_t* BoolText(bool value) { return value ? u"true" : u"false"; }

// Every listener runs before the call returns, on the calling thread. Null parameters fire
// with an empty dictionary.
HRESULT FireNow(LPCWSTR name, YzIStringDictionary* parameters, YzIStringArray** results = nullptr);
// FireEvent with its synchronous flag: the listeners run on the calling thread.
HRESULT FireSynchronously(LPCWSTR name, YzIStringDictionary* parameters);
// FireEvent without it: the listeners run later, on the UI thread.
HRESULT Post(LPCWSTR name, YzIStringDictionary* parameters);
// Queues the callable for the UI thread under the task name.
HRESULT PostUiTask(LPCWSTR name, std::function<void()> work);
HRESULT CancelTask(LPCWSTR name);

// "XmlWidget.Update" and "XmlWidget.Redraw" fired now with "target-id" and "window-id".
HRESULT SendWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId);
HRESULT SendWidgetRedraw(const std::u16string& targetId, const std::u16string& windowId);
// "XmlWidget.Redraw" with "window-id", posted from a task of its own.
void PostWindowRedraw(const std::u16string& windowId);
// Sets "timing" in the dictionary and fires the event now.
HRESULT FireTimedEvent(bool before, LPCWSTR name, YzIStringDictionary* parameters);

// UI thread. The widget window registered under the name, as its window and as its layout
// document (through its root widget); empty when any piece is missing.
ComPtr<YzIWindow> FindWindow(const std::u16string& name);
ComPtr<YzIXmlDocument> WindowDocument(const std::u16string& name);
ComPtr<YzIXmlElement> FindElement(const std::u16string& windowId, const std::u16string& elementId);
// The element's "rect", in screen coordinates when asked; the empty rectangle when any piece
// is missing.
RECT GetElementScreenRect(const std::u16string& windowId, const std::u16string& elementId, bool toScreen);
// Sets the element's hold state later, from a task on the UI thread, when it differs. Any
// thread.
void SetHoldState(const std::u16string& windowId, const std::u16string& elementId, bool on);

// UI thread. The hover state of an item's first child, its visible box: the item's highlight.
bool IsHovered(YzIXmlElement* item);
void SetHovered(YzIXmlElement* item, bool on);

}  // namespace popup
