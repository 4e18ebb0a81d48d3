// A plug-in module for the tests. It lists the contracts it is built with and makes a new
// object for each request, whose GUID text names the module, the contract and the number of
// objects the module has made ("Module:Contract:1"). The contract "NullPlugin" succeeds
// without an object. When an object goes, it looks "PropertyService" up through the service
// core it was made with and appends "gone:<contract>=<result>;" to TW_PLUGIN_MODULE_LOG.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core_library/Contract.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIServices.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int made = 0;

void Log(const std::string& event) {
  const char* old = std::getenv("TW_PLUGIN_MODULE_LOG");
  std::string text = old ? old : "";
  text += event + ";";
  setenv("TW_PLUGIN_MODULE_LOG", text.c_str(), 1);
}

// Stands for an interface text object without linking the core library: enough for GetGUID.
class Text final : public tw::ComObject<Text, YzIString> {
 public:
  explicit Text(std::u16string text) : text_(std::move(text)) {}
  STDMETHODIMP GetLength(INT* length) override {
    *length = INT(text_.size());
    return S_OK;
  }
  STDMETHODIMP GetBuffer(LPCWSTR* buffer) override {
    *buffer = text_.c_str();
    return S_OK;
  }
  STDMETHODIMP GetBSTR(BSTR*) override { return E_NOTIMPL; }

 private:
  std::u16string text_;
};

class ModulePlugin final : public tw::ComObject<ModulePlugin, YzIPlugin> {
 public:
  ModulePlugin(std::string contract, YzIServiceCore* core) : contract_(std::move(contract)), core_(core) {
    guid_ = tw::Utf8ToUtf16(std::string(TEST_MODULE_NAME) + ":" + contract_ + ":" + std::to_string(++made));
  }
  STDMETHODIMP GetGUID(YzIString** guid) override {
    *guid = new Text(guid_);
    return S_OK;
  }
  STDMETHODIMP GetVersion(YzIString** version) override {
    *version = new Text(u"1.0");
    return S_OK;
  }

 private:
  // The last reference going: the object asks the core once more on its way out.
  ~ModulePlugin() override {
    IUnknown* service = nullptr;
    HRESULT hr = core_->GetService(MakeContract("PropertyService").c_str(), core_, &service);
    if (service) service->Release();
    Log("gone:" + contract_ + "=" + std::to_string(long(hr)));
  }

  std::string contract_;
  YzIServiceCore* core_;
  std::u16string guid_;
};

}  // namespace

MODULE_EXPORT HRESULT YzEnumPlugin(INT* count, const char* const** contracts) {
  static const std::string names[] = {TEST_MODULE_CONTRACTS};
  static const char* list[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) list[i] = names[i].c_str();
  *count = INT(std::size(names));
  *contracts = list;
  return S_OK;
}

MODULE_EXPORT HRESULT YzGetPlugin(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  if (!out || !core || !contract) return E_INVALIDARG;
  if (MakeContract("NullPlugin") == contract) {
    *out = nullptr;
    return S_OK;
  }
  *out = new ModulePlugin(contract, core);
  return S_OK;
}

MODULE_EXPORT void* GetFunction(LPCSTR name) {
  if (!name) return nullptr;
  if (!std::strcmp(name, "YzEnumPlugin")) return reinterpret_cast<void*>(&YzEnumPlugin);
  if (!std::strcmp(name, "YzGetPlugin")) return reinterpret_cast<void*>(&YzGetPlugin);
  return nullptr;
}
