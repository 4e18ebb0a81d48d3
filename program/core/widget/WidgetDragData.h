// The payload of whatever is dragged over or dropped on a widget window, read from any data
// object (ours, a browser's, the shell's, one the display backend makes of another program's
// drag), and the clipboard formats the drag objects share. UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dragdrop.h"

// The registered formats of widget drags. Registering again gives the same id, so every user
// asks on construction.
struct WidgetDragFormats {
  static CLIPFORMAT Register(const char16_t* name);
  // "ObjectW", the system's own format: known only once a WidgetDataObject has been made in
  // the process, 0 before.
  static CLIPFORMAT KnownObjectFormat();
  static void NoteObjectFormat(CLIPFORMAT format);
};

// A FORMATETC of `format` as every drag format here is described: no target device,
// DVASPECT_CONTENT, index -1, TYMED_HGLOBAL.
FORMATETC DragFormatEtc(CLIPFORMAT format);

struct WidgetDragData {
  WidgetDragData() = default;
  explicit WidgetDragData(IDataObject* data);

  std::u16string text;
  std::u16string uri;
  std::u16string title;
  std::u16string object;
  std::u16string fileName;
  std::vector<std::u16string> files;
};

// The part of a path after its last separator, cut before its last "." unless that dot is
// its first character: "b.c.d" gives "b.c", ".profile" stays.
std::u16string GetFileTitle(std::u16string_view path);
// True when the text is longer than the prefix and begins with it exactly (case matters).
bool StartsWithText(std::u16string_view text, std::u16string_view prefix);
