// The FreeType text renderer: while the render hook is set, each ExtTextOutW of the process
// first comes here. A run is drawn into a 32-bit surface of the calling thread over the target's
// pixels, with FreeType glyphs from the renderer's caches blended in, and copied to the target;
// whatever the renderer cannot draw the system draws, with the caller's arguments. Any thread:
// each has its own surface, and the glyph work of all of them runs under the renderer's lock.
#pragma once

#include <cstddef>

#include "RenderSettings.h"
#include "platform/gdi.h"

namespace supplement {

using ExtTextOutFunction = BOOL(HDC, int, int, UINT, const RECT*, LPCWSTR, UINT, const INT*);

class TextRenderer {
 public:
  static TextRenderer& Instance();

  // False, leaving the renderer stopped, when FreeType or its caches cannot start.
  bool Start(const RenderSettings& settings);
  // Frees every cache and every thread's surface.
  void Stop();

  // 0 when drawn; negative when the system must draw the run, nothing having been drawn.
  int RenderRun(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx,
                ExtTextOutFunction* system);

  // What the caches hold now, for tests and benchmarks.
  struct CacheCounts {
    std::size_t faces = 0;
    std::size_t activeSizes = 0;  // of every face
    std::size_t glyphs = 0;       // of every size
    std::size_t pages = 0;        // slot pages of every size
  };
  CacheCounts Counts();

  struct State;  // the renderer's own

 private:
  TextRenderer() = default;
  State* state_ = nullptr;
};

// HookRender and UnHookRender: with the renderer enabled, the first sets the ExtTextOutW hook
// (resolved through "gdi32") and starts the renderer; a second does nothing until the other
// stops it and removes the hook.
void HookRender();
void UnHookRender();
// At the module's unload: the hook and the renderer go if they are there.
void RemoveRenderHook();

}  // namespace supplement
