// What the module's windows share: their font, their place on the desktop, the icon cache of
// their trees and the trees' rows for their nodes. UI thread.
#pragma once

#include "framework/ServiceCoreWrap.h"
#include "model/ImageCache.h"
#include "platform/commctrl.h"
#include "views/TreeViewNodes.h"
#include "platform/gdi.h"

// The browser's UI font as the module's default font, else the system's message font; the
// caller deletes it.
HFONT CreateModuleFont();
// Moves the window back onto the desktop where it lies partly outside it.
void KeepOnDesktop(HWND window);
// The icon cache of a window's trees, its skin pictures found through the service core, 500
// pictures at most.
ComPtr<ITarnwickImageCacheManager> CreateSkinIconCache(IServiceCoreWrap* serviceCore);
// A last row under the parent for the node, showing the text (which must outlive the call) and
// carrying the node; null when the tree refuses it.
HTREEITEM InsertTreeNode(HWND tree, HTREEITEM parent, TTarnwickTreeViewNode* node, std::u16string& text);
