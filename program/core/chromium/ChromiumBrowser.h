// The browser object of one tab shown by the Chromium engine: its properties, its navigation
// list and the flags that decide when its commands may leave. This is the part the engine link
// needs; the browser's commands and page reactions build on it. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

class ChromiumEngine;

class ChromiumBrowser final : public tw::ComObject<ChromiumBrowser, YzIBrowser> {
 public:
  // The engine stays alive while the browser does; the browser tells it when it goes.
  explicit ChromiumBrowser(ChromiumEngine* engine);

  STDMETHODIMP GetBrowserId(YzIString** id) override;
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override;
  STDMETHODIMP SetProperty(LPCWSTR name, IUnknown* value) override;
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown** result) override;

  // The browser's key in the engine's tables that outlive it (pending commands, requested
  // tabs): a 32-bit serial never given to another browser, also NewTab's request id.
  uint32_t Key() const { return key_; }

  std::u16string GetText(const std::u16string& name) const;
  bool HasText(const std::u16string& name) const { return texts_.count(name) != 0; }
  void SetText(const std::u16string& name, const std::u16string& value) { texts_[name] = value; }

  // The page's security settings id, which the page-security reactions keep; empty until then.
  std::u16string GetSecurityId() const { return GetText(u"security-id"); }

  bool loadedOnce = false;
  int loadState = 0;
  bool uriAssigned = false;
  std::vector<std::pair<std::u16string, std::u16string>> history;  // address, title
  int historyIndex = -1;
  int scrollX = 0, scrollY = 0, scrollWidth = 0, scrollHeight = 0;

 private:
  ~ChromiumBrowser() override;

  ComPtr<IUnknown> engineReference_;
  ChromiumEngine* engine_;
  const uint32_t key_;
  std::map<std::u16string, std::u16string> texts_;
};
