// What the core's drop targets share: the effect they answer, fitted into what the drag source
// allows, and the system's drag-scroll settings from win.ini, read once per process. Any thread.
#pragma once

#include "platform/base.h"

namespace panel {

// OLE drop effects: 1 copy, 2 move, 4 link. The wanted effect when the source allows it, else
// the nearest one it allows (copy for move, move for copy, then link), else none.
int ChooseDropEffect(int wanted, int allowed);

struct DragScrollSettings {
  int inset = 11;     // pixels of the border that scrolls
  int delay = 50;     // milliseconds before scrolling starts
  int interval = 50;  // milliseconds between scroll steps
};
// The [windows] "DragScrollInset", "DragScrollDelay" and "DragScrollInterval" of win.ini, read
// on the first call only.
const DragScrollSettings& LoadDragScrollSettings();

}  // namespace panel
