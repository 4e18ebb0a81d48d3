#include "PopupSupport.h"

#include "AttributeTable.h"
#include "core_library/FunctionTask.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"

namespace popup {

ComPtr<YzIStringDictionary> NewParameters() { return ComPtr<YzIStringDictionary>(YziStringDictionary::Create()); }

std::u16string Text(YzIStringDictionary* parameters, LPCWSTR key, const std::u16string& defaultText) {
  if (!parameters) return defaultText;
  StringPtr value;
  if (FAILED(parameters->GetValue(key, value.Put())) || !value) return defaultText;
  return GetStdStringFromInterface(value.Get(), defaultText);
}

bool Flag(YzIStringDictionary* parameters, LPCWSTR key, bool defaultValue) {
  const std::u16string text = Text(parameters, key, u"");
  if (text == u"true") return true;
  if (text == u"false") return false;
  return defaultValue;
}

void Set(YzIStringDictionary* parameters, LPCWSTR key, const std::u16string& text) {
  if (parameters) parameters->SetValue(key, text.c_str());
}

HRESULT FireNow(LPCWSTR name, YzIStringDictionary* parameters, YzIStringArray** results) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  ComPtr<YzIStringDictionary> empty;
  if (!parameters) {
    empty = NewParameters();
    parameters = empty.Get();
  }
  return events->FireEventNow(name, parameters, results);
}

namespace {

HRESULT Fire(LPCWSTR name, YzIStringDictionary* parameters, bool synchronous) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  ComPtr<YzIStringDictionary> empty;
  if (!parameters) {
    empty = NewParameters();
    if (!empty) return E_OUTOFMEMORY;
    parameters = empty.Get();
  }
  return events->FireEvent(name, u"", parameters, synchronous, false, nullptr);
}

}  // namespace

HRESULT FireSynchronously(LPCWSTR name, YzIStringDictionary* parameters) { return Fire(name, parameters, true); }

HRESULT Post(LPCWSTR name, YzIStringDictionary* parameters) { return Fire(name, parameters, false); }

HRESULT PostUiTask(LPCWSTR name, std::function<void()> work) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return E_FAIL;
  auto task = ComPtr<YzITask>::Adopt(MakeTask(std::move(work)));
  if (!task) return E_OUTOFMEMORY;
  return tasks->PostTask(task.Get(), name, kYzTaskUiThread);
}

HRESULT CancelTask(LPCWSTR name) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return E_FAIL;
  return tasks->CancelTask(name);
}

namespace {

HRESULT SendWidgetEvent(LPCWSTR name, const std::u16string& targetId, const std::u16string& windowId) {
  auto parameters = NewParameters();
  if (!parameters) return E_FAIL;
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  Set(parameters.Get(), u"target-id", targetId);
  Set(parameters.Get(), u"window-id", windowId);
  return events->FireEventNow(name, parameters.Get(), nullptr);
}

}  // namespace

HRESULT SendWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId) {
  return SendWidgetEvent(u"XmlWidget.Update", targetId, windowId);
}

HRESULT SendWidgetRedraw(const std::u16string& targetId, const std::u16string& windowId) {
  return SendWidgetEvent(u"XmlWidget.Redraw", targetId, windowId);
}

void PostWindowRedraw(const std::u16string& windowId) {
  PostUiTask(u"XmlWidgetRedrawOnTask", [windowId] {
    auto parameters = NewParameters();
    if (!parameters) return;
    Set(parameters.Get(), u"window-id", windowId);
    Post(u"XmlWidget.Redraw", parameters.Get());
  });
}

HRESULT FireTimedEvent(bool before, LPCWSTR name, YzIStringDictionary* parameters) {
  Set(parameters, u"timing", before ? u"before" : u"after");
  return FireNow(name, parameters);
}

ComPtr<YzIWindow> FindWindow(const std::u16string& name) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return {};
  UnknownPtr object;
  if (FAILED(widgets->Find(name.c_str(), object.Put())) || !object) return {};
  return object.As<YzIWindow>();
}

ComPtr<YzIXmlDocument> WindowDocument(const std::u16string& name) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return {};
  UnknownPtr object;
  if (FAILED(widgets->Find(name.c_str(), object.Put())) || !object) return {};
  auto widget = object.As<YzIWidget>();
  ComPtr<YzIXmlDocument> document;
  if (!widget || FAILED(widget->GetElement(document.Put()))) return {};
  return document;
}

ComPtr<YzIXmlElement> FindElement(const std::u16string& windowId, const std::u16string& elementId) {
  auto document = WindowDocument(windowId);
  ComPtr<YzIXmlElement> element;
  if (!document || FAILED(document->FindElementById(elementId.c_str(), element.Put()))) return {};
  return element;
}

RECT GetElementScreenRect(const std::u16string& windowId, const std::u16string& elementId, bool toScreen) {
  RECT rect{};
  auto element = FindElement(windowId, elementId);
  if (!element) return RECT{};
  element->GetOwnRect(attr::kRect, &rect, 0, 0, 0, 0);
  if (toScreen) {
    auto window = FindWindow(windowId);
    HandlePtr handle;
    if (!window || FAILED(window->GetHandle(handle.Put())) || !handle) return RECT{};
    HANDLE value = nullptr;
    handle->GetValue(&value);
    POINT origin{0, 0};
    ClientToScreen(static_cast<HWND>(value), &origin);
    OffsetRect(&rect, origin.x, origin.y);
  }
  return rect;
}

void SetHoldState(const std::u16string& windowId, const std::u16string& elementId, bool on) {
  PostUiTask(u"XmlWidgetPopup", [windowId, elementId, on] {
    auto element = FindElement(windowId, elementId);
    if (!element) return;
    bool held = false;
    element->GetOwnBool(attr::kHold, &held, false);
    if (held != on) element->SetBool(attr::kHold, on);
  });
}

bool IsHovered(YzIXmlElement* item) {
  auto box = Child(item, 0);
  bool hovered = false;
  if (box) box->GetOwnBool(attr::kHover, &hovered, false);
  return hovered;
}

void SetHovered(YzIXmlElement* item, bool on) {
  if (auto box = Child(item, 0)) box->SetBool(attr::kHover, on);
}

}  // namespace popup
