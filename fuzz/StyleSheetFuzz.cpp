// Widget style sheets: JSON objects of selectors and their attributes, loaded into a fresh
// XmlService's style table. Every selector of a sheet that loads must then have its style. A
// syntax error shows a message box, which is answered at once.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "FuzzSupport.h"
#include "StyleSheet.h"
#include "XmlService.h"
#include "core_library/RefHolder.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

void CheckSelectorsHaveStyles(XmlService* service, const std::u16string& text) {
  boost::property_tree::ptree sheet;
  try {
    std::istringstream input(tw::Utf16ToUtf8(text));
    boost::property_tree::read_json(input, sheet);
  } catch (const boost::property_tree::json_parser_error&) {
    fuzz::Fail("a sheet that loaded does not read");
  }
  for (const auto& [member, attributes] : sheet) {
    const std::u16string list = tw::Utf8ToUtf16(member);
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = list.find(u',', start);
      std::u16string selector = list.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
      while (!selector.empty() && tw::WideIsSpace(selector.back())) selector.pop_back();
      while (!selector.empty() && tw::WideIsSpace(selector.front())) selector.erase(0, 1);
      YzIStringDictionary* style = nullptr;
      fuzz::Check(SUCCEEDED(service->GetStyle(selector.c_str(), &style)) && style, "a selector of a loaded sheet has no style");
      style->Release();
      if (comma == std::u16string::npos) break;
      start = comma + 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    fuzz::Workspace::Instance();
    // Boxes take their default button without printing, so that broken sheets cost little.
    tw::SetModalBoxScript([](const tw::ModalBoxInfo& box) {
      PostMessageW(box.box, WM_COMMAND, MAKEWPARAM(box.defaultButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box.box, box.defaultButton)));
    });
    return true;
  }();
  (void)ready;
  ComPtr<XmlService> service = XmlService::Create();
  fuzz::Check(service.Get() != nullptr, "no XmlService");
  const std::u16string text = fuzz::UpToNul(fuzz::Utf8Text(data, size));
  const HRESULT loaded = LoadStyleSheet(service.Get(), u"widget/fuzz/styles.json", text.c_str());
  fuzz::Check(loaded == S_OK || loaded == E_INVALIDARG, "an unexpected answer to loading a sheet");
  if (loaded == S_OK) CheckSelectorsHaveStyles(service.Get(), text);
  return 0;
}
