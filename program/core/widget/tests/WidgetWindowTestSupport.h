// A service core for the widget window's tests: the real TaskService, EventService,
// WidgetService, XmlService, GraphicsService and GlobalStorageService, the widget manager made
// as the plug-in table makes it, and renderers that record what they are asked to render.
// Stored as the process's service core while it lives. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawCommandRenderer.h"
#include "EventService.h"
#include "GlobalStorageService.h"
#include "GraphicsService.h"
#include "TaskService.h"
#include "WidgetService.h"
#include "XmlService.h"
#include "XmlWidgetManager.h"
#include "XmlWidgetWindow.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"

// What the renderers of the test were asked to render: the id of each element, "<all>" for
// the whole document.
inline std::vector<std::u16string>& RenderLog() {
  // A static in an inline function is one object for the whole program, so the renderers and the
  // tests share this log. It outlives each test, which is why WidgetWindowServices clears it.
  static std::vector<std::u16string> log;
  return log;
}

// A renderer that notes each Render and hands every call to the real one.
class RecordingRenderer final : public tw::ComObject<RecordingRenderer, YzIDrawCommandRenderer> {
 public:
  // The inner renderer is held for the recorder's lifetime, and every method passes its arguments
  // and result through unchanged, so the window draws as it would without the recorder.
  explicit RecordingRenderer(YzIDrawCommandRenderer* inner) : inner_(inner) {}
  STDMETHODIMP AddImage(IUnknown* i, const RECT* d, const RECT* s) override { return inner_->AddImage(i, d, s); }
  STDMETHODIMP AddBox(IUnknown* i, const RECT* d, const RECT* s, const RECT* b) override {
    return inner_->AddBox(i, d, s, b);
  }
  STDMETHODIMP AddString(YzIFontObject* f, LPCWSTR t, const RECT* r) override { return inner_->AddString(f, t, r); }
  STDMETHODIMP MeasureText(YzIFontObject* f, LPCWSTR t, bool p, RECT* m) override {
    return inner_->MeasureText(f, t, p, m);
  }
  STDMETHODIMP GetDocument(YzIXmlDocument** d) override { return inner_->GetDocument(d); }
  STDMETHODIMP SetDocument(YzIXmlDocument* d, const RECT* r) override { return inner_->SetDocument(d, r); }
  STDMETHODIMP SetRect(const RECT* r) override { return inner_->SetRect(r); }
  STDMETHODIMP GetContentSize(SIZE* s) override { return inner_->GetContentSize(s); }
  STDMETHODIMP GetMaximumSize(SIZE* s) override { return inner_->GetMaximumSize(s); }
  STDMETHODIMP GetPreferredSize(SIZE* s) override { return inner_->GetPreferredSize(s); }
  STDMETHODIMP Layout() override { return inner_->Layout(); }
  STDMETHODIMP Reset() override { return inner_->Reset(); }
  // The entry is written before the call goes on, so a Render that fails is in the log too. A null
  // element stands for the whole document, and an element without an id is logged as an empty
  // string.
  STDMETHODIMP Render(YzIXmlElement* element) override {
    LPCWSTR id = nullptr;
    if (element) element->GetOwnText(32, &id, u"");
    RenderLog().push_back(element ? std::u16string(id ? id : u"") : u"<all>");
    return inner_->Render(element);
  }
  STDMETHODIMP SetBackgroundColor(DWORD c) override { return inner_->SetBackgroundColor(c); }
  STDMETHODIMP SetThemeBackground(INT s, const RECT* p, const RECT* q) override {
    return inner_->SetThemeBackground(s, p, q);
  }
  STDMETHODIMP SetTextColor(DWORD c) override { return inner_->SetTextColor(c); }

 private:
  // Private, because the object ends with its last Release. It can't be put on the stack or
  // deleted directly.
  ~RecordingRenderer() override = default;
  ComPtr<YzIDrawCommandRenderer> inner_;
};

// Has the shape SetRendererFactory expects, so each renderer made through the factory is wrapped.
// On failure the error is passed on and *out is left untouched.
inline HRESULT MakeRecordingRenderer(YzIGraphicsService* graphics, const RendererSurface& surface, const RECT& rect,
                                     YzIDrawCommandRenderer** out) {
  ComPtr<YzIDrawCommandRenderer> inner;
  const HRESULT hr = MakeDrawCommandRenderer(graphics, surface, rect, inner.Put());
  if (FAILED(hr)) return hr;
  *out = RecordingRenderer::Make(inner.Get()).Detach();
  // Detach above hands the new object's reference to the caller. `inner` lets go of the real
  // renderer here, and the recorder's own pointer keeps it alive.
  return S_OK;
}

// An event listener that keeps the parameters of every event it gets and answers `result`.
struct EventRecord {
  std::u16string name;
  // Every key and value is kept as text, numbers and flags included, so tests compare with u"20"
  // or u"false".
  std::map<std::u16string, std::u16string> parameters;
};
// The recorder copies an event's name and parameters during the call, so a test can look at them
// after the event itself is gone.
class EventRecorder {
 public:
  // The listener holds a plain pointer to this recorder. A copied or moved recorder would not
  // receive anything, as the listener would go on writing to the original.
  explicit EventRecorder(std::u16string result = u"") : result_(std::move(result)) {
    listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent* event) {
      EventRecord record{id, {}};
      ComPtr<YzIStringDictionary> parameters;
      // An event without parameters is still recorded, with an empty map, so the number of records
      // is the number of calls.
      if (SUCCEEDED(event->GetParameters(parameters.Put())) && parameters) {
        ComPtr<YzIStringArray> keys, values;
        parameters->GetKeysAndValues(keys.Put(), values.Put());
        UINT count = 0;
        if (keys) keys->GetCount(&count);
        // Keys and values are parallel arrays, paired by index. If there was no key array, the
        // count is still 0 and nothing is read.
        for (UINT i = 0; i < count; ++i) {
          ComPtr<YzIString> key, value;
          keys->GetAt(i, key.Put());
          values->GetAt(i, value.Put());
          record.parameters[GetStdStringFromInterface(key.Get(), u"")] = GetStdStringFromInterface(value.Get(), u"");
        }
      }
      records.push_back(record);
      // A result is added only when the recorder was given one. By default it watches without
      // influencing what the sender does next.
      if (!result_.empty()) event->AddResult(result_.c_str());
      return S_OK;
    }));
  }
  YzIEventListener* get() const { return listener_.Get(); }
  std::vector<EventRecord> records;

 private:
  std::u16string result_;
  ComPtr<YzIEventListener> listener_;
};

// Order matters here: the services are registered first and the manager is made last, when it can
// find them all. Teardown runs the other way, with the manager released while the services and the
// core still exist.
class WidgetWindowServices {
 public:
  WidgetWindowServices() {
    // The DPI is a process-wide value. It is set back to its default at both ends, so no test
    // inherits a scale or leaves one behind.
    ScreenDpi::Instance() = ScreenDpi{};
    RenderLog().clear();
    // Installed before any window exists, so no window gets a renderer that bypasses the log.
    SetRendererFactory(&MakeRecordingRenderer);
    tasks = TaskService::Create();
    Add("TaskService", tasks->AsService());
    events = EventService::Create();
    Add("EventService", events->AsService());
    widgets = WidgetService::Create();
    Add("WidgetService", widgets->AsService());
    xml = XmlService::Create();
    Add("XmlService", xml->AsService());
    graphics = GraphicsService::Create();
    Add("GraphicsService", graphics->AsService());
    storage = GlobalStorageService::Create();
    Add("GlobalStorageService", storage->AsService());
    manager = XmlWidgetManager::Create();
  }
  ~WidgetWindowServices() {
    // Done by hand because members are destroyed only after this body. The manager is then gone
    // before the renderer factory and the DPI are reset.
    manager.Reset();
    SetRendererFactory(nullptr);
    ScreenDpi::Instance() = ScreenDpi{};
  }

  // Parses the definition text and hands it to the manager.
  void AddDefinitions(const char16_t* text) {
    // A failed ASSERT leaves only this function, not the test that called it. The test goes on
    // without the definition and may report further failures.
    ComPtr<YzIXmlDocument> document;
    ASSERT_EQ(xml->CreateDocument(text, document.Put()), S_OK);
    ASSERT_EQ(manager->AddDefinitions(u"test.xml", document.Get()), S_OK);
  }
  // The window the "XmlWidgetWindow" factory makes for the name from the definition.
  ComPtr<YzIWidget> CreateWindow(const char16_t* name, const char16_t* definition) {
    UnknownPtr found;
    // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(widgets->Find2(u"XmlWidgetWindow", found.Put()), S_OK);
    ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
    ComPtr<YzIWidget> widget;
    EXPECT_EQ(factory->CreateWidget(name, definition, widget.Put()), S_OK);
    return widget;
  }
  void Listen(const char16_t* name, EventRecorder& recorder) {
    // The service is given the recorder's inner listener, so the recorder has to stay in place
    // while events are fired.
    ASSERT_EQ(events->AddEventListener(name, recorder.get(), true), S_OK);
  }

  tw::testing::ScopedTempDir dir;
  // Members are destroyed in reverse order, so the core outlives the service pointers declared
  // below it. Keep it above them.
  TestServiceCore core;
  ComPtr<TaskService> tasks;
  ComPtr<EventService> events;
  ComPtr<WidgetService> widgets;
  ComPtr<XmlService> xml;
  ComPtr<GraphicsService> graphics;
  ComPtr<GlobalStorageService> storage;
  ComPtr<XmlWidgetManager> manager;

 private:
  // The pointer from AsService is only borrowed, and the ComPtr member keeps the reference from
  // Create. The core therefore needs one more, or the two owners would release the same reference.
  void Add(const char* name, YzIService* service) {
    service->AddRef();  // the service core's own
    core.Add(name, service);
  }
};
