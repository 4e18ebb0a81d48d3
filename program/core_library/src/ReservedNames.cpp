#include "core_library/ReservedNames.h"

#include "core_library/Contract.h"
#include "core_library/UrlHelpers.h"
#include "platform/utf16.h"

namespace {

std::u16string LowerWithoutTrailingDot(std::u16string_view host) {
  std::u16string text(host);
  if (!text.empty() && text.back() == u'.') text.pop_back();
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

bool IsNameOrBelow(std::u16string_view host, std::u16string_view name) {
  if (host == name) return true;
  return host.size() > name.size() && host.substr(host.size() - name.size()) == name &&
         host[host.size() - name.size() - 1] == u'.';
}

}  // namespace

bool IsReservedHostName(std::u16string_view host) {
  const std::u16string name = LowerWithoutTrailingDot(host);
  if (name.empty()) return false;
  for (std::u16string_view reserved : {u"example", u"invalid", u"test", u"localhost"})
    if (IsNameOrBelow(name, reserved)) return true;
  return false;
}

bool IsVendorSiteReachable() { return !IsReservedHostName(tw::Utf8ToUtf16(kContractDomain)); }

bool IsUnreachableVendorAddress(const std::u16string& address) {
  if (IsVendorSiteReachable() || address.empty()) return false;
  std::u16string scheme, host, path;
  if (FAILED(SplitUrlIgnoringPort(address, scheme, host, path)) || host.empty()) return false;
  return IsNameOrBelow(LowerWithoutTrailingDot(host), LowerWithoutTrailingDot(tw::Utf8ToUtf16(kContractDomain)));
}
