// "Ole32" ("ole32.dll"): the drag function that modules resolve by name to hook it
// (platform/kernel/entry_hooks.h). The platform library holds it; the export passes its call on,
// so a hook set on the platform's entry catches the calls made through here too. Any thread.
#include "platform/com/dragdrop.h"

// The export carries the system's plain name; the C++ function of that name lives in the
// platform library, so the export here is named through the assembler instead.
#define EXPORTED __attribute__((visibility("default")))
#define AS(name) __asm__(name)

EXPORTED HRESULT ExportDoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) AS("DoDragDrop");
HRESULT ExportDoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  return DoDragDrop(data, source, okEffects, effect);
}
