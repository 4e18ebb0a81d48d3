// A context menu file of the Trident pages ("BrwsCtxtMenu*Popup.xml"), which a user or an
// outside installer may put in the profile's override folder. Whatever the file holds, reading
// it ends (submenus nest to a bounded depth), separators carry no label or action, and tidying
// leaves no separator first, last or after another.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ContextMenuXml.h"
#include "FuzzSupport.h"

namespace {

void CheckTidy(const std::vector<ContextMenuItem>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool separator = items[i].kind == ContextMenuItem::kSeparator;
    fuzz::Check(!separator || (i > 0 && i + 1 < items.size()), "a separator is first or last");
    fuzz::Check(!separator || items[i - 1].kind != ContextMenuItem::kSeparator, "two separators follow each other");
    CheckTidy(items[i].children);
  }
}

void CheckItems(const std::vector<ContextMenuItem>& items) {
  for (const ContextMenuItem& item : items) {
    if (item.kind == ContextMenuItem::kSeparator)
      fuzz::Check(item.label.empty() && item.action.empty(), "a separator carries a label or an action");
    CheckItems(item.children);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto items = ParseContextMenuXml(std::string_view(reinterpret_cast<const char*>(data), size), {});
  if (!items) return 0;
  CheckItems(*items);
  TidyContextMenuSeparators(*items);
  CheckTidy(*items);
  return 0;
}
