/*
 * Turns the page's JSON arguments into typed values. Object arguments go through PageObject, whose
 * null result stands for malformed text, while the top sites order is parsed as an array. Each
 * reader tests for null before it reads members.
 */
#include "CabinetPageArguments.h"

#include <exception>

#include "BrowserSupport.h"
#include "TabModelSupport.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"

namespace cabinet {
namespace {

// The page's object's top-level members as texts; none for a malformed text, which the reader
// reports by throwing.
ComPtr<YzIStringDictionary> PageObject(const std::u16string& json) {
  try {
    return ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(json));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::optional<CheckStatus> ReadCheckStatus(const std::u16string& json) {
  auto object = PageObject(json);
  // No value differs from a value with both flags false, so a caller can tell unreadable text from
  // two cleared boxes.
  if (!object) return std::nullopt;
  return CheckStatus{chromium_browser::DictText(object.Get(), u"show-bar") == u"true",
                     chromium_browser::DictText(object.Get(), u"startup-cabinet") == u"true"};
}

std::optional<std::vector<std::u16string>> ReadTopSitesOrder(const std::u16string& json) {
  auto array = ComPtr<YzIArray>::FromHolder(ParseJsonToArray(json));
  if (!array) return std::nullopt;
  std::vector<std::u16string> hosts;
  VisitArray(array.Get(), [&](IUnknown* value) {
    // The cast gives null for an entry that is no dictionary: [{"id":"a"},5,{"id":"b"}] yields "a"
    // and "b".
    if (auto object = UnknownPtr(value).As<YzIDictionary>()) hosts.push_back(tab::TextIn(object.Get(), u"id"));
  });
  return hosts;
}

SiteMove ReadSiteMove(const std::u16string& json) {
  auto object = PageObject(json);
  if (!object) return {};
  return SiteMove{chromium_browser::DictText(object.Get(), u"source"), chromium_browser::DictText(object.Get(), u"id")};
}

}  // namespace cabinet
