// A service core for the renderer's tests: the real XmlService and GraphicsService beside
// stand-ins for WidgetService (only its presence counts), GraphicResourceService (absent until
// a test wants it) and EventService (which records what is fired). Stored as the process's
// service core while it lives, so that no lookup goes looking for a Core module.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GraphicsService.h"
#include "XmlService.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

// Answers IUnknown, YzIService and `Interface`; the test owns it.
template <class Interface>
class StandInService : public tw::UncountedComObject<Interface, CoreServicePart> {};

struct FiredEvent {
  std::u16string eventText, excludedOwner, id, size;
  bool synchronous, background;
  bool operator==(const FiredEvent&) const = default;
};

class RecordingEvents final : public StandInService<YzIEventService> {
 public:
  STDMETHODIMP AddEventListener(LPCWSTR, YzIEventListener*, bool) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveEventListener(LPCWSTR, YzIEventListener*) override { return E_NOTIMPL; }
  STDMETHODIMP AddEventListenerEx(LPCWSTR, LPCWSTR, YzIEventListener*, bool) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveEventListenersOf(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP FireEventNow(LPCWSTR, YzIStringDictionary*, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP FireEvent(LPCWSTR eventText, LPCWSTR excluded, YzIStringDictionary* parameters, bool synchronous,
                         bool background, YzIEventListener*) override {
    auto value = [&](const char16_t* key) {
      ComPtr<YzIString> text;
      LPCWSTR buffer = nullptr;
      if (parameters && SUCCEEDED(parameters->GetValue(key, text.Put())) && text) text->GetBuffer(&buffer);
      return std::u16string(buffer ? buffer : u"");
    };
    fired.push_back({eventText, excluded ? excluded : u"", value(u"id"), value(u"size"), synchronous, background});
    return S_OK;
  }
  std::vector<FiredEvent> fired;
};

// Resolves resource addresses to files and serves image bytes by address.
class ResourceTable final : public StandInService<YzIGraphicResourceService> {
 public:
  STDMETHODIMP RegisterSchemeHandler(LPCWSTR, YzIGraphicResourceHandler*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetResourcePath(LPCWSTR url, YzIString** path, BYTE) override {
    auto it = paths.find(url);
    if (it == paths.end()) return E_FAIL;
    *path = YziString::FromStdString(it->second);
    return S_OK;
  }
  STDMETHODIMP GetImage(LPCWSTR url, IUnknown** image) override {
    auto it = images.find(url);
    *image = nullptr;
    if (it == images.end()) return E_FAIL;
    *image = YziMemory::Create(static_cast<ULONG>(it->second.size()), it->second.data()).Detach();
    return S_OK;
  }
  STDMETHODIMP CacheImage(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImageFor(LPCWSTR, IUnknown*, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveCachedImage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearAll() override { return E_NOTIMPL; }
  STDMETHODIMP DiscardGeneratedFiles() override { return E_NOTIMPL; }
  std::map<std::u16string, std::u16string> paths;
  std::map<std::u16string, std::string> images;  // encoded bytes
};

class RendererServices {
 public:
  RendererServices() : graphics(GraphicsService::Create()), xml_(XmlService::Create()) {
    // The core takes over a reference of each counted service.
    core_.Add("XmlService", static_cast<YzIXmlService*>(ComPtr<XmlService>(xml_).Detach()));
    core_.Add("GraphicsService", static_cast<YzIGraphicsService*>(ComPtr<GraphicsService>(graphics).Detach()));
    core_.Add("EventService", static_cast<YzIEventService*>(&events));
    SetWidgetServicePresent(true);
  }
  RendererServices(const RendererServices&) = delete;
  RendererServices& operator=(const RendererServices&) = delete;

  void SetWidgetServicePresent(bool present) {
    if (present)
      core_.Add("WidgetService", &widgets_);
    else
      core_.Remove("WidgetService");
  }
  void SetResourcesPresent(bool present) {
    if (present)
      core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
    else
      core_.Remove("GraphicResourceService");
  }

  ResourceTable resources;
  RecordingEvents events;
  ComPtr<GraphicsService> graphics;

 private:
  ComPtr<XmlService> xml_;
  core_library::testing::FakePresentService widgets_;
  TestServiceCore core_;  // last: it lets go of the services above before they go
};
