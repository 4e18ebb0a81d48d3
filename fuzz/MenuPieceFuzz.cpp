// Menu pieces merged into a menu and pruned again, both of any content (the input is the
// menu, a NUL, then the piece): merging and pruning never fail, and a merged piece pruned
// again leaves none of its actions behind.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "installer/MenuMerge.h"
#include "ombrixlib/YXmlDocument.h"
#include "platform/utf16.h"

namespace {

void Actions(YXmlElement* element, std::set<std::u16string>& actions) {
  const YString action = element->GetValue(u"action");
  if (action.GetLength()) actions.insert(std::u16string(action.c_str(), action.GetLength()));
  for (YXmlElement* child : element->m_children) Actions(child, actions);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(fuzz::Bytes(data, size));
  const std::size_t split = input.find('\0');
  const std::u16string menuText = tw::Utf8ToUtf16(input.substr(0, split));
  const std::u16string pieceText = split == std::string::npos ? std::u16string() : tw::Utf8ToUtf16(input.substr(split + 1));
  YXmlDocument menu, piece, pieceAgain;
  menu.Parse(menuText.c_str());
  piece.Parse(pieceText.c_str());
  pieceAgain.Parse(pieceText.c_str());
  const int mode = size ? data[0] % 4 : kMenuLast;
  MergeMenuPiece(menu, piece, mode, u"a", u"Plugin");
  menu.Generate();
  PruneMenuWithPiece(menu, pieceAgain);
  std::set<std::u16string> pieceActions, left;
  Actions(pieceAgain.GetRootElement(), pieceActions);
  Actions(menu.GetRootElement(), left);
  for (const std::u16string& action : pieceActions) {
    fuzz::Check(!left.count(action), "a pruned menu keeps an action of the piece");
  }
  return 0;
}
