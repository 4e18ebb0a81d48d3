#include "core_library/TabGroupColors.h"

#include <iterator>

#include "core_library/TextTranslation.h"

std::u16string GetTabGroupColorName(int index) {
  static constexpr const char16_t* kNames[] = {u"ブルー", u"グレイ", u"イエロー", u"レッド", u"グリーン", u"パープル"};
  if (index < 0 || index >= int(std::size(kNames))) return {};
  return TranslateText(kNames[index], "TabGroup.cpp", __LINE__);
}
