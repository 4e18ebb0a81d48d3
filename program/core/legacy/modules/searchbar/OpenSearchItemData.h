// YOpenSearchItemData: what the search bar takes from one OpenSearch description (or from a
// provider handed over with a ready template) to make a search engine of it. Filled by the
// description reader on a worker thread or by the bar on the UI thread, then read on the UI
// thread only; it answers IUnknown and, under a private id, itself, so that the bar finds it
// again in the values it travels in.
#pragma once

#include <map>
#include <string>

#include "platform/com/object.h"

inline constexpr IID kOpenSearchItemDataId = tw::GuidFromText("6E0F4C2A-8B57-4D1E-9C3B-2F1A7D5E9B40");

class YOpenSearchItemData final : public tw::ComObject<YOpenSearchItemData, tw::AlsoAnswers<IUnknown, kOpenSearchItemDataId>> {
 public:
  // The item inside an interface value, or null when the object is not one.
  static YOpenSearchItemData* From(IUnknown* object);

  std::u16string shortName;
  std::u16string description;
  std::u16string spare;
  std::u16string searchTemplate;
  std::u16string pageType;
  std::u16string method;
  // Ordered by name (UTF-16 code units); equal names stay in the order added.
  std::multimap<std::u16string, std::u16string> parameters;
  std::u16string image;
  std::u16string imageWidth;
  std::u16string imageHeight;
  std::u16string imageType;
  std::u16string inputEncoding;
  std::u16string suggestionTemplate;
  std::u16string suggestionMethod;
};
