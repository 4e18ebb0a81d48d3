// The image lists of the bookmark dialogs, filled with skin pictures: each picture is read from
// its skin address, drawn over white at the list's size and added with white as the mask. A
// picture that cannot be read adds a blank image, so that every later image keeps its index.
// UI thread; the lists belong to the dialog that made them (ImageListHolder destroys one).
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/commctrl.h"

class DibImage;

namespace bookmark_dialogs {

struct ImageListDestroyer {
  void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
};
using ImageListHolder = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, ImageListDestroyer>;

// A 32-bit list with mask of width x height images, one per address in order.
ImageListHolder MakeSkinImageList(int width, int height, const std::vector<std::u16string>& addresses);

// Appends the picture drawn over white (scaled to the list's size), or a blank image for null.
void AddOverWhite(HIMAGELIST list, const DibImage* picture);

// The file of a skin address through the graphic resource service; empty when it has none.
std::u16string SkinFile(const std::u16string& address);

// The twenty label colours' pictures, by colour number: the small tags of the label module
// ("Leftlabel_Red.png" ...) and the round ones of the bookmark panel ("FaviconLabel_01Red.png" ...).
std::vector<std::u16string> LabelTagAddresses();
std::vector<std::u16string> LabelBadgeAddresses();

// The image of a label colour in a list whose colour pictures start at `first`; -1, no image, for
// a colour outside 0 to 19 (one from a file or the server may be anything).
int LabelColourImage(int first, long long color);

}  // namespace bookmark_dialogs
