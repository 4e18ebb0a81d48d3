/*
 * Fits a wanted drop effect into the allowed ones and caches the drag-scroll settings, with
 * concurrent first callers waiting until they are filled.
 */
#include "DropEffects.h"

#include <mutex>

#include "platform/kernel/profile.h"

namespace panel {

int ChooseDropEffect(int wanted, int allowed) {
  if (wanted & allowed) return wanted;
  if (wanted == 1) return (allowed & 2) ? 2 : (allowed & 4) ? 4 : 0;
  if (wanted == 2) return (allowed & 1) ? 1 : (allowed & 4) ? 4 : 0;
  // A link has no substitute: wanted 4 with allowed 3 gives 0.
  return 0;
}

const DragScrollSettings& LoadDragScrollSettings() {
  static DragScrollSettings settings;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    settings.inset = int(GetProfileIntW(u"windows", u"DragScrollInset", 11));
    settings.delay = int(GetProfileIntW(u"windows", u"DragScrollDelay", 50));
    settings.interval = int(GetProfileIntW(u"windows", u"DragScrollInterval", 50));
  });
  return settings;
}

}  // namespace panel
