// The menu documents that the popup plug-in keeps by menu id, as the main window's menus reach
// them. UI thread only.
#pragma once

#include "WidgetElementAccess.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace client {

// Empty when no source is registered under the id or it is no document.
inline ComPtr<YzIXmlDocument> RegisteredMenu(YzIXmlWidgetPopup* popup, const char16_t* menuId) {
  UnknownPtr source;
  if (!popup || FAILED(popup->GetMenuSource(menuId, source.Put())) || !source) return {};
  return source.As<YzIXmlDocument>();
}

// Detaches every child of the element through its document, first to last.
inline void RemoveAllChildren(YzIXmlDocument* document, YzIXmlElement* element) {
  while (ComPtr<YzIXmlElement> child = widget_access::Child(element, 0)) {
    if (FAILED(document->RemoveElement(child.Get()))) return;
  }
}

}  // namespace client
