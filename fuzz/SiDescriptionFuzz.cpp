// Extension descriptions of any content: the reader and its list sections, the acceptance
// checks, the archive address for updates, and the [AddStyle] and [AddMenu] entry parsers. A
// parsed entry always names what it adds to; an entry that does not parse is refused whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "installer/MenuMerge.h"
#include "installer/StyleRegistration.h"
#include "installer/YSiDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("x.si"), fuzz::Bytes(data, size));
  YSiDescription description;
  fuzz::Check(description.Load(folder.WidePathOf("x.si").c_str()), "an existing description does not load");
  description.IsSpecSupported();
  description.IsApplicationSupported();
  description.IsClientVersionSupported();
  YString archive;
  description.GetUnicodeSarUri(archive);
  fuzz::Check(description.kind >= kSiUnknown && description.kind <= kSiStyle, "a kind out of range");
  for (unsigned i = 0; i < description.GetAddStyleCount(); ++i) {
    std::u16string section, item;
    int mode = -1;
    std::vector<std::u16string> anchors;
    if (ParseStyleEntry(description.GetAddStyle(i), section, item, mode, anchors)) {
      fuzz::Check(!section.empty() && !item.empty() && mode >= kStyleFirst && mode <= kStyleBefore,
                  "a style entry parsed without its section, item or position");
    }
  }
  for (const std::u16string& entry : ReadListSection(folder.WidePathOf("x.si").c_str(), u"AddMenu")) {
    std::u16string piece, anchor;
    int mode = -1;
    if (ParseMenuEntry(entry, piece, mode, anchor)) {
      fuzz::Check(IsSafeFileName(piece) && mode >= kMenuFirst && mode <= kMenuBefore,
                  "a menu entry parsed with a piece that is no plain file name");
    }
  }
  return 0;
}
