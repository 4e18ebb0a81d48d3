// How the legacy side reads the browser plug-ins once the host has loaded them: counts, the
// n-th plug-in that answers yes, and the GUID texts of a plug-in and of its engine. Borrows the
// host's list, which outlives it. UI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YPlugin.h"

class BrowserPluginView {
 public:
  void SetPlugins(const std::vector<std::unique_ptr<YPlugin>>* plugins) { plugins_ = plugins; }
  int CountPlugins(bool onlyYes) const;
  // The list index of the n-th (from 0) plug-in that answers yes; 0 when there are fewer.
  std::size_t IndexOfNth(int n) const;
  // Both throw std::out_of_range for an index at or past the end.
  std::u16string GetPluginGuid(std::size_t index) const;
  std::u16string GetEngineGuid(std::size_t index, bool byYesOrder) const;

 private:
  const std::vector<std::unique_ptr<YPlugin>>* plugins_ = nullptr;
};

// The plug-in's GUID text; empty for none.
std::u16string PluginGuidOf(YIPlugin* plugin);
