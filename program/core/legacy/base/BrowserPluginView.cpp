/*
 * Reads the borrowed plug-in list afresh at each call, so counts and positions follow what the
 * plug-ins answer at that moment. Counting and the n-th search share one test: the entry offers
 * YIBrowserFactory and its IsAvailable says yes. The GUID readers go from index to interface to
 * text, empty when the interface is missing.
 */
#include "base/BrowserPluginView.h"

#include <stdexcept>

#include "base/LegacyHelpers.h"
#include "ombrixlib/YIBrowser.h"

namespace {

std::u16string EngineGuidOf(YIBrowserFactory* factory) {
  FrameworkStringBuffer guid;
  if (factory) factory->GetEngineGuid(guid.Put());
  return guid.Text();
}

ComPtr<YIBrowserFactory> FactoryOf(YPlugin& plugin) {
  ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(plugin.GetPluginInterface());
  return object.As<YIBrowserFactory>();
}

}  // namespace

std::u16string PluginGuidOf(YIPlugin* plugin) {
  FrameworkStringBuffer guid;
  if (plugin) plugin->GetPluginGuid(guid.Put());
  return guid.Text();
}

int BrowserPluginView::CountPlugins(bool onlyYes) const {
  if (!plugins_) return 0;
  if (!onlyYes) return int(plugins_->size());
  int count = 0;
  for (const auto& plugin : *plugins_)
    if (auto factory = FactoryOf(*plugin); factory && factory->IsAvailable()) ++count;
  return count;
}

std::size_t BrowserPluginView::IndexOfNth(int n) const {
  if (!plugins_) return 0;
  int seen = 0;
  for (std::size_t i = 0; i < plugins_->size(); ++i) {
    auto factory = FactoryOf(*(*plugins_)[i]);
    // The counter moves only past a yes, since && stops earlier otherwise. For answers no, yes,
    // yes and n = 1, seen goes 0, 1, and index 2 is returned.
    if (factory && factory->IsAvailable() && seen++ == n) return i;
  }
  return 0;
}

std::u16string BrowserPluginView::GetPluginGuid(std::size_t index) const {
  if (!plugins_ || index >= plugins_->size()) throw std::out_of_range("browser plug-in index");
  ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt((*plugins_)[index]->GetPluginInterface());
  return PluginGuidOf(object.Get());
}

std::u16string BrowserPluginView::GetEngineGuid(std::size_t index, bool byYesOrder) const {
  // The range check sees the translated index; an empty list gives 0 and still throws.
  if (byYesOrder) index = IndexOfNth(int(index));
  if (!plugins_ || index >= plugins_->size()) throw std::out_of_range("browser plug-in index");
  return EngineGuidOf(FactoryOf(*(*plugins_)[index]).Get());
}
