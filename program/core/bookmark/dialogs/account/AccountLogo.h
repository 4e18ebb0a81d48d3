// The account service's logo, which the login and new account dialogs paint beside their
// headings: a 75 x 24 picture carried in the program, in a one-image list drawn over white with
// white as the mask. UI thread; the list is the caller's.
#pragma once

#include "SkinImages.h"
#include "platform/gdi.h"

namespace bookmark_dialogs {

inline constexpr int kAccountLogoWidth = 75, kAccountLogoHeight = 24;

ImageListHolder MakeAccountLogoList();
// Draws the logo with its top left corner at (x, y), its white parts letting the dialog show.
void DrawAccountLogo(HIMAGELIST logo, HDC dc, int x, int y);

}  // namespace bookmark_dialogs
