// The account plug-in's skin pictures: the 130 PNG files of "skin://widget/module/VaultLink/",
// each loaded by name on first read and looked for again while it is missing. The windows only
// read them; the set owns them. UI thread.
#pragma once

#include <string>

#include "framework/BitmapShare.h"

// Every picture's name, as the files are named.
extern const char16_t* const kOmbrixPassImageNames[130];

class TOmbrixPassImageRes : public TTarnwickGraphicResourceManager {
 public:
  explicit TOmbrixPassImageRes(IServiceCoreWrap* serviceCore);
  // Null when the picture is missing; an empty picture draws nothing.
  TPngImage* Get(const std::u16string& name) { return FindImage(name); }
};

inline constexpr char16_t kOmbrixPassImageBase[] = u"skin://widget/module/VaultLink/";
