// The layout pass of a widget document: builds a LayoutBox for every visible element from its
// resolved box attributes (scaled to the screen DPI, texts of "drawstring" elements measured),
// runs the box layout on the client area and writes each element's "rect", reporting size
// changes through the element's "onSize" binding. The renderer owns the pass and supplies the
// text measuring and the event delivery. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/base.h"

class XmlElement;
class LayoutBox;

struct WidgetLayoutServices {
  // The size of the text in the font of the font text, or false when no font can be made.
  std::function<bool(const std::u16string& fontId, const std::u16string& text, bool prefix,
                     SIZE& size)>
      measureText;
  // Delivers an element's "onSize" binding with its id and new size.
  std::function<void(const std::u16string& binding, const std::u16string& id, int width,
                     int height)>
      fireOnSize;
};

class WidgetLayoutPass {
 public:
  WidgetLayoutPass(const WidgetLayoutServices& services, UINT dpi)
      : services_(services), dpi_(dpi), factor_(static_cast<float>(dpi) / 96.0f) {}

  // Lays the tree of `root` out in a client area of width × height pixels.
  void Run(XmlElement& root, int width, int height);

  void BuildLayoutBoxes(XmlElement& element, LayoutBox& parent);
  void ApplyBoxAttributes(XmlElement& element, LayoutBox& box);
  void ApplyLayoutResults(LayoutBox& box);

 private:
  const WidgetLayoutServices& services_;
  UINT dpi_;
  float factor_;
};
