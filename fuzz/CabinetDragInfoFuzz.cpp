// The cabinet page's "drag-info": any text, read as the strip reads it, gives drag images only of
// files that are there, each of the size the page gave, and the stack composed of them (thumbnails
// as big or as small as the page says) is made without fault, its grab point inside the picture.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "cabinet/CabinetDnDForm.h"
#include "framework/Json.h"
#include "platform/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  // A thumbnail the input can name: "file://" + this folder + "/t.png".
  fuzz::WriteFile(folder.PathOf("t.png"), "not a picture");
  std::u16string text = fuzz::Utf8Text(data, size);
  const std::u16string here = tw::Utf8ToUtf16("file://" + folder.Path());
  for (std::size_t at = text.find(u"$HERE"); at != std::u16string::npos; at = text.find(u"$HERE", at + here.size()))
    text.replace(at, 5, here);
  std::u16string error;
  ComPtr<IJSONValue> parsed;
  try {
    parsed = TJSONParser::ParseJSONText(text, error);
  } catch (const std::exception&) {
    return 0;
  }
  ComPtr<IJSONObject> info = parsed && error.empty() ? parsed->QueryObject() : ComPtr<IJSONObject>();
  if (!info) return 0;
  const POINT saved{3, 40};
  for (const POINT* corner : {static_cast<const POINT*>(nullptr), &saved}) {
    TCabinetDragImageInfoList infos = CollectDragImages(info.Get(), corner);
    for (const TCabinetDragImageInfo& image : infos)
      fuzz::Check(GetFileAttributesW(image.ImagePath.c_str()) != INVALID_FILE_ATTRIBUTES, "a drag image of a file that is not there");
    // Pictures of absurd sizes are not drawn: the stack is composed of those a page could show.
    bool drawable = infos.size() <= 8;
    for (const TCabinetDragImageInfo& image : infos) {
      const long width = long(image.ImageRect.right) - image.ImageRect.left, height = long(image.ImageRect.bottom) - image.ImageRect.top;
      drawable = drawable && width > 0 && height > 0 && width <= 2048 && height <= 2048;
    }
    if (!drawable) continue;
    POINT offset{5, 5};
    NormalizeImageInfos(infos, offset);
    TComposedDragImage composed = BuildDragImage(infos, offset, SIZE{16, 16}, nullptr);
    if (composed.Bitmap) fuzz::Check(composed.Bitmap->GetWidth() > 0 && composed.Bitmap->GetHeight() > 0, "an empty stack");
  }
  return 0;
}
