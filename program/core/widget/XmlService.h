// The core service "XmlService": makes widget documents from definition text and keeps the
// style table by selector, which widget elements reach directly (it is installed as their style
// lookup while the service lives). UI thread only; the reference count is atomic.
#pragma once

#include "ServiceParts.h"
#include "StyleTable.h"
#include "core_library/YzIXml.h"
#include "platform/com/object.h"
#include "platform/kernel/thread_checker.h"

// Code inside Core reaches the service object itself, and its style table, through this id.
inline constexpr IID kXmlServiceIdentity = tw::GuidFromText("1137BAC5-1D0B-4751-8521-851AF3D6369B");

class XmlService final
    : public tw::ComObject<XmlService, tw::AlsoAnswers<YzIXmlService, kXmlServiceIdentity>, CoreServicePart> {
 public:
  static ComPtr<XmlService> Create();

  STDMETHODIMP CreateDocument(LPCWSTR text, YzIXmlDocument** document) override;
  STDMETHODIMP RegisterStyle(LPCWSTR selector, YzIStringDictionary* attributes) override;
  STDMETHODIMP RemoveStyle(LPCWSTR selector) override;
  STDMETHODIMP GetStyle(LPCWSTR selector, YzIStringDictionary** attributes) override;

  StyleEntryPtr FindStyle(std::u16string_view selector) const { return styles_.FindStyle(selector); }

 private:
  friend ComObject;
  XmlService();
  ~XmlService() override;

  StyleTable styles_;
  // Asserted on every call in the debug build. Detached at first: the thread of the first
  // call owns the service, whichever thread the registry made it on.
  tw::ThreadChecker uiThread_;
};
