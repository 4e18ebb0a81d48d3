/*
 * Helpers for the module's windows: they choose a font, pull a window back onto the desktop, make
 * the trees' icon cache and add a tree row. They keep no state of their own.
 */
#include "views/FormHelpers.h"

#include <algorithm>

#include "framework/Application.h"
#include "platform/user/nonclient.h"

HFONT CreateModuleFont() {
  if (!Application().DefaultFontName.empty()) {
    LOGFONTW description{};
    description.lfHeight = Application().DefaultFontHeight;
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    // The face name field has 32 characters; at most 31 are copied, and the zeroed structure
    // supplies the terminator.
    std::copy_n(Application().DefaultFontName.c_str(), std::min<std::size_t>(Application().DefaultFontName.size(), 31),
                description.lfFaceName);
    // A failed creation falls through to the system's message font, like an empty name.
    if (HFONT font = CreateFontIndirectW(&description)) return font;
  }
  NONCLIENTMETRICSW metrics{};
  // Windows reads the size to tell which layout of the structure it was given, so it is set before
  // the call.
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

void KeepOnDesktop(HWND window) {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN), bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  RECT r{};
  GetWindowRect(window, &r);
  int x = r.left, y = r.top;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (x < left) x = left;
  if (y < 0) y = 0;
  if (x < 0) x = 0;
  // Moves the window up by what hangs over: top 900, height 300 and a desktop bottom of 1080
  // overhang by 120, giving 780.
  if (y + height > bottom) y -= y + height - bottom;
  if (x + width > right) x -= x + width - right;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The cache's callback keeps the bare pointer, so the service core must live as long as the cache
// may look up pictures.
ComPtr<ITarnwickImageCacheManager> CreateSkinIconCache(IServiceCoreWrap* serviceCore) {
  return TTarnwickImageCacheManagerImpl::Make(
      [serviceCore](const std::u16string& url) { return serviceCore->GetSkinImagePath(url.c_str()); }, 500);
}

HTREEITEM InsertTreeNode(HWND tree, HTREEITEM parent, TTarnwickTreeViewNode* node, std::u16string& text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = text.data();
  // The row carries only the node's address and does not own it: the node must stay where it is
  // for as long as the row can be used.
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}
