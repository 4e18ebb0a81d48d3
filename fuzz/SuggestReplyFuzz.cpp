// A web suggestion server's reply: SuggestPlugin::ReadSuggestReply makes the plug-in's list of it
// (the input's first byte chooses UTF-8 or the ANSI code page, the rest is the body), the field
// reads the list through FetchSuggestions as it reads the plug-in's answer, and
// PortalFieldWindow::OpensAsAddress decides for each suggestion whether choosing it opens it as
// an address. The server chooses the text: no suggestion whose scheme, as a browser reads an
// address, is not http or https may open, in either form of the field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PortalFieldWindow.h"
#include "SuggestPlugin.h"
#include "SuggestionFetcher.h"
#include "core_library/YzIPlugin.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"

namespace {

// "SuggestPlugin" answering every fetch with the list of the current reply.
class ReplyPlugin final : public tw::UncountedComObject<YzIRunnablePlugin> {
 public:
  STDMETHODIMP Run(YzIStringDictionary*, IUnknown** result) override {
    ComPtr<YzIStringDictionary> list;
    const HRESULT read = portal_field::SuggestPlugin::ReadSuggestReply(reply.c_str(), utf8, list.Put());
    fuzz::Check(read == S_OK && list, "a reply makes no list");
    *result = list.Detach();
    return S_OK;
  }
  std::string reply;
  bool utf8 = true;
};

struct Services {
  Services() {
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    plugins.Add("SuggestPlugin", static_cast<YzIRunnablePlugin*>(&suggest));
  }
  ReplyPlugin suggest;
  core_library::testing::FakePluginService plugins;
  TestServiceCore core;
};

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The scheme of an address as a browser's URL parser finds it, lower-cased: leading and trailing
// C0 controls and spaces go, tabs and line breaks anywhere are dropped, and the scheme is a letter
// followed by letters, digits, '+', '-' or '.', up to the first ':'. Empty when there is none
// (the text is then no absolute address).
std::u16string SchemeOf(const std::u16string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  std::u16string scheme;
  for (std::size_t i = begin; i < end; ++i) {
    const char16_t c = text[i];
    if (c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c == u':') return scheme;
    const bool allowed = IsAsciiAlpha(c) || (!scheme.empty() && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    if (!allowed) return {};
    scheme += c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  static Services* services = new Services;  // kept for the whole run
  if (size == 0) return 0;
  services->suggest.utf8 = (data[0] & 1) == 0;
  services->suggest.reply = std::string(fuzz::Bytes(data + 1, size - 1));

  // Every line the reply holds, as the field asks for them; the field shows the first three.
  const std::vector<std::u16string> suggestions = portal_field::FetchSuggestions(u"words", {}, ~std::size_t(0));
  for (const std::u16string& suggestion : suggestions) {
    fuzz::Check(suggestion.find(u'\n') == std::u16string::npos, "a suggestion holds a line break");
    const std::u16string scheme = SchemeOf(suggestion);
    for (int form : {0, 1})
      if (portal_field::PortalFieldWindow::OpensAsAddress(form, true, suggestion))
        fuzz::Check(scheme == u"http" || scheme == u"https", "a suggestion that is no web address opens as one");
  }
  return 0;
}
