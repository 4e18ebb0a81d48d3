// The account service's replies as the account plug-in takes them: an arbitrary status and body
// through the reply handling of each kind of request (after a settings reply that lists services
// of every class), and arbitrary reply headers (Content-Type, Content-Disposition) and final
// address through the attachment's file-name rule. Whatever comes, the handling records at most
// what the reply names and never fails; a name made is never one that leaves its folder.
// Input: two bytes of status, one byte of request kind, then the body, a NUL, the headers (one a
// line), a NUL and the address.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "account/FileNames.h"
#include "account/OmbrixPassPlugin.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/user.h"

namespace {

class ValueObjectFactory final : public tw::UncountedComObject<YzIFactoryService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override {
    *out = nullptr;
    const std::string name = tw::Utf16ToUtf8(contract);
    if (name == MakeContract("YzIStringBuilder")) *out = static_cast<YzIStringBuilder*>(YziStringBuilder::Create().Detach());
    if (name == MakeContract("YzIStringDictionary")) *out = static_cast<YzIStringDictionary*>(YziStringDictionary::Create().Detach());
    return *out ? S_OK : E_FAIL;
  }
};

struct Host {
  Host() {
    fuzz::Workspace::Instance();
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    plugin = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core));
    plugin->Initialize();
    auto parameters = YziStringDictionary::Create();
    events.FireEventNow(u"Client.Loaded", parameters.Get(), nullptr);
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
  }
  core_library::testing::FakeEventService events;
  core_library::testing::TestPluginService plugins;
  ValueObjectFactory factory;
  core_library::testing::FakePropertyService properties;
  TestServiceCore core;  // after the services it hands out: it releases them as it goes
  ComPtr<TOmbrixPassPluginImpl> plugin;
};

void Answer(Host& host, TVaultLinkServiceType type, int status, const std::u16string& body) {
  IVaultLinkApiData data = NewApiData(type, sdstPageShare);
  data->GetServices()->Add(u"a");
  data->Change([&](TVaultLinkApiFields& f) {
    f.StatusCode = status;
    f.Response = body;
  });
  host.plugin->ApiResponse(data);
}

std::u16string HeaderValue(const std::u16string& headers, const std::u16string& name) {
  const std::size_t at = headers.find(name + u":");
  if (at == std::u16string::npos) return {};
  const std::size_t start = at + name.size() + 1;
  return headers.substr(start, headers.find(u'\n', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  if (size < 3) return 0;
  const int status = data[0] << 8 | data[1];
  const auto type = TVaultLinkServiceType(data[2] % (stSubscribe + 1));
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t first = rest.find('\0'), second = first == std::string::npos ? first : rest.find('\0', first + 1);
  const std::u16string body = tw::Utf8ToUtf16(rest.substr(0, first));
  const std::u16string headers = first == std::string::npos ? u"" : tw::Utf8ToUtf16(rest.substr(first + 1, second - first - 1));
  const std::u16string address = second == std::string::npos ? u"http://host/" : tw::Utf8ToUtf16(rest.substr(second + 1));

  Answer(host, stSetting, 200,
         uR"({"result_value":true,"state":{"share":[{"name":"a","auth":"client"}],"save":[{"name":"b"}],"readlater":[],"subscribe":[{"name":"c"}]}})");
  const std::size_t errorsBefore = host.plugin->ErrorInfoList().size();
  Answer(host, type, status, body);
  const std::size_t added = host.plugin->ErrorInfoList().size() - errorsBefore;
  // One record per element of an array at most, and one more for the retries.
  fuzz::Check(added <= body.size() + 2, "more errors recorded than the reply holds");

  const std::u16string name = MakeDownloadFileName(address, u"title", nullptr, HeaderValue(headers, u"Content-Type"),
                                                   HeaderValue(headers, u"Content-Disposition"), data[2] & 1 ? u"image" : u"");
  fuzz::Check(name != u"." && name != u"..", "a name of the folder itself");
  fuzz::Check(CleanFileName(name).size() == name.size() - std::count(name.begin(), name.end(), u'\t'), "cleaning changed the length");
  return 0;
}
