// The element of one tool bar item, written from its description: the copied attributes, the
// commands of an enabled item of a reactive bar, the look of a disabled item, and the widget
// template and class that the item's kind and style select. UI thread only.
#pragma once

#include <string>

#include "core_library/YzIXml.h"

namespace toolbar {

struct ItemLook {
  bool textGlow = false;
  bool reactive = true;
  int cap = -1;  // label width limit in 96-DPI units, -1 for none
};

void WriteItemElement(YzIXmlElement* element, YzIXmlElement* item, const std::u16string& id, const ItemLook& look);

}  // namespace toolbar
