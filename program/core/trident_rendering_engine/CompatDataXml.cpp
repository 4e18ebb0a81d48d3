#include "CompatDataXml.h"

#include <cstdint>

#include "core_library/RefHolder.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com.h"
#include "platform/kernel/path.h"
#include "platform/msxml.h"
#include "platform/utf16.h"

namespace {

constexpr int kLocalAppData = 28;

// The file's text as UTF-8: Internet Explorer writes it in UTF-16 with a byte-order mark.
std::string AsUtf8(std::string_view bytes) {
  if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide.push_back(char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)));
    return tw::Utf16ToUtf8(wide);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return std::string(bytes);
}

BSTR Bstr(const std::u16string& text) { return SysAllocString(reinterpret_cast<LPCOLESTR>(text.c_str())); }

// The non-empty "domain" texts below the loaded document's element that do not begin with
// "google.", in document order; nullopt without the element list.
std::optional<std::vector<std::u16string>> DomainsOf(IXMLDOMDocument* document) {
  ComPtr<IXMLDOMElement> root;
  ComPtr<IXMLDOMNodeList> domains;
  LONG count = 0;
  BSTR name = Bstr(u"domain");
  const bool listed = SUCCEEDED(document->get_documentElement(root.Put())) && root &&
                      SUCCEEDED(root->getElementsByTagName(name, domains.Put())) && domains &&
                      SUCCEEDED(domains->get_length(&count));
  SysFreeString(name);
  if (!listed) return std::nullopt;
  std::vector<std::u16string> sites;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> domain;
    BSTR text = nullptr;
    if (domains->get_item(i, domain.Put()) != S_OK || !domain || FAILED(domain->get_text(&text))) continue;
    const std::u16string site = text ? reinterpret_cast<const char16_t*>(text) : u"";
    SysFreeString(text);
    if (!site.empty() && site.compare(0, 7, u"google.") != 0) sites.push_back(site);
  }
  return sites;
}

// A DOM document loaded synchronously by `load`, read for its domains; nullopt when it did not
// load. COM is brought up for the call when the thread has not.
template <class Load>
std::optional<std::vector<std::u16string>> ReadDomains(Load load) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::optional<std::vector<std::u16string>> sites;
  {
    ComPtr<IXMLDOMDocument> document;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (SUCCEEDED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                   reinterpret_cast<void**>(document.Put()))) &&
        document && SUCCEEDED(document->put_async(VARIANT_FALSE)) && load(document.Get(), &loaded) == S_OK &&
        loaded == VARIANT_TRUE)
      sites = DomainsOf(document.Get());
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return sites;
}

}  // namespace

std::optional<std::vector<std::u16string>> ParseCompatDataXml(std::string_view bytes) {
  const std::u16string text = tw::Utf8ToUtf16(AsUtf8(bytes));
  return ReadDomains([&text](IXMLDOMDocument* document, VARIANT_BOOL* loaded) {
    BSTR xml = Bstr(text);
    const HRESULT hr = document->loadXML(xml, loaded);
    SysFreeString(xml);
    return hr;
  });
}

bool ReadMicrosoftCompatList(std::vector<std::u16string>& sites, InstalledIeVersion ie) {
  if (!ie.AtLeast(9, 0)) return false;
  WCHAR* folder = nullptr;
  const bool found = YMisc::GetSpecialFolderPath(nullptr, &folder, kLocalAppData, false);
  std::u16string path = found && folder ? folder : u"";
  YyxFree(folder);
  if (path.empty()) return false;
  WCHAR buffer[MAX_PATH] = {};
  path.copy(buffer, MAX_PATH - 1);
  for (LPCWSTR part : {u"Microsoft", u"Internet Explorer", u"IECompatData", u"iecompatdata.xml"})
    if (!PathAppendW(buffer, part)) return false;
  const std::u16string file(buffer);
  std::optional<std::vector<std::u16string>> read = ReadDomains([&file](IXMLDOMDocument* document, VARIANT_BOOL* loaded) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = Bstr(file);
    const HRESULT hr = document->load(source, loaded);
    VariantClear(&source);
    return hr;
  });
  if (!read) return false;
  sites = std::move(*read);
  return true;
}
