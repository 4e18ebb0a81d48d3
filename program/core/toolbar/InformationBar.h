// The built-in plug-in "InformationBarWidget": the one-line band under the tool bars that shows
// one notice at a time (a memory warning, a restart the options need, an extension offer) with
// its buttons and a close item, and is hidden while there is nothing to say. The plug-in checks
// the process's private memory every second against the configured limit; the widget keeps the
// notices waiting to be shown and shows the first by a fixed priority. UI thread only; the
// plug-in owns its task and listener, the widget its notices and listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "NavigationSupport.h"

namespace toolbar {

// The process's private bytes; tests put a reader of their own (null restores the real one).
void SetPrivateBytesReader(std::function<std::uint64_t()> reader);

class InformationBarWidget final : public tw::ComObject<InformationBarWidget, DocumentWidget> {
 public:
  static ComPtr<InformationBarWidget> Create();
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  const std::unordered_set<std::u16string>& Notices() const { return notices_; }

 private:
  friend ComObject;
  InformationBarWidget();
  ~InformationBarWidget() override;
  void SetNoticeVisible(const std::u16string& id, bool visible);
  void Close();

  std::unordered_set<std::u16string> notices_;
  ComPtr<EventSubscriptions> subscriptions_;
};

class InformationBarPlugin final : public tw::ComObject<InformationBarPlugin, CorePluginPart> {
 public:
  static ComPtr<InformationBarPlugin> Create();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  // One run of the memory check (the repeating task's work).
  void CheckMemory();
  bool MemoryWarningShown() const { return memoryWarningShown_; }

 private:
  friend ComObject;
  InformationBarPlugin();
  ~InformationBarPlugin() override;

  ComPtr<EventSubscriptions> subscriptions_;
  bool memoryWarningShown_ = false;
};

}  // namespace toolbar

IUnknown* CreateInformationBarWidget();
