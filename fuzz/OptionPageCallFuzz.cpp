// The option pages' handler texts as any text: through the call form's parser, and whatever it
// admits played on a recording object that answers every name and hands itself out, with
// element lookups that find some ids and not others. Parsing and playing must end without fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "OptionPageScript.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

namespace {

class Recorder final : public tw::ComObject<Recorder, IDispatch> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT n = 0; n < count; ++n) ids[n] = names[n] && names[n][0] == u'x' ? DISPID(1) : DISPID(0);
    return count && names[0] && names[0][0] != u'u' ? S_OK : DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    for (UINT i = 0; parameters && i < parameters->cArgs; ++i)
      if (parameters->rgvarg[i].vt == VT_BSTR) seen += SysStringLen(parameters->rgvarg[i].bstrVal);
    if (result && id == 0) {
      result->vt = VT_DISPATCH;
      result->pdispVal = this;
      AddRef();
    }
    return id == 1 ? E_FAIL : S_OK;
  }
  std::size_t seen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = tw::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  const auto calls = ParseOptionPageCalls(text);
  if (!calls) return 0;
  auto recorder = Recorder::Make();
  OptionCallContext context{u"id", u"value", true, [](const std::u16string& id) -> std::optional<std::u16string> {
                              if (id.size() % 2) return std::nullopt;
                              return id + id;
                            }};
  RunOptionPageCalls(recorder.Get(), *calls, context);
  return 0;
}
