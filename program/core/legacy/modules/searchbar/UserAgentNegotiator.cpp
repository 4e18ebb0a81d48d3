/*
 * Edits the additional headers that a wrapped negotiator supplies before the caller sees them.
 * BeginningTransaction calls the wrapped object first, then applies the thread's user agent or,
 * failing that, the version patch to the returned text, and swaps the caller's block for a new
 * one. OnResponse notifies a hook and forwards. Both return the wrapped object's own result.
 */
#include "modules/searchbar/UserAgentNegotiator.h"

#include <cstring>

#include "platform/utf16.h"

namespace {

constexpr char16_t kUserAgentHeader[] = u"User-Agent:";
constexpr std::size_t kUserAgentHeaderLength = std::size(kUserAgentHeader) - 1;

// The block comes from CoTaskMemAlloc because whoever receives additional headers frees them with
// CoTaskMemFree. Null means the allocation failed.
LPWSTR TaskText(const std::u16string& text) {
  auto* block = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (block) std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return block;
}

// Tries every position, not just line starts. The bound is written as a sum so that short input
// cannot wrap it: 10 characters give no pass, 11 give one.
bool HasUserAgentIgnoringCase(const std::u16string& headers) {
  for (std::size_t i = 0; i + kUserAgentHeaderLength <= headers.size(); ++i)
    if (tw::WideCompareNoCaseN(headers.c_str() + i, kUserAgentHeader, kUserAgentHeaderLength) == 0) return true;
  return false;
}

}  // namespace

std::u16string WithUserAgent(const std::u16string& headers, const std::u16string& userAgent) {
  std::u16string joined;
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find(u'\n', start);
    if (end == std::u16string::npos) end = headers.size();
    const std::u16string line = headers.substr(start, end - start);
    joined += line.compare(0, kUserAgentHeaderLength, kUserAgentHeader) == 0 ? kUserAgentHeader + userAgent : line;
    joined += u'\n';
    start = end + 1;
  }
  return joined;
}

ComPtr<IHttpNegotiate> UserAgentNegotiator::Create(IHttpNegotiate* negotiator, bool patchMode, bool patchVersion,
                                                   UserAgentHooks hooks) {
  if (!negotiator) return {};
  return ComPtr<IHttpNegotiate>(Make(negotiator, patchMode, patchVersion, std::move(hooks)).Get());
}

UserAgentNegotiator::UserAgentNegotiator(IHttpNegotiate* negotiator, bool patchMode, bool patchVersion,
                                         UserAgentHooks hooks)
    : wrapped_(negotiator), patchMode_(patchMode), patchVersion_(patchVersion), hooks_(std::move(hooks)) {}

HRESULT UserAgentNegotiator::BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved,
                                                  LPWSTR* additionalHeaders) {
  const HRESULT result = wrapped_->BeginningTransaction(url, headers, reserved, additionalHeaders);
  if (additionalHeaders && *additionalHeaders) {
    std::u16string text = *additionalHeaders;
    const std::u16string userAgent = hooks_.threadUserAgent ? hooks_.threadUserAgent() : std::u16string();
    bool changed = false;
    // A chosen user agent takes precedence; the version patch is tried only without one.
    if (!userAgent.empty()) {
      text = WithUserAgent(text, userAgent);
      changed = true;
    } else if (patchVersion_ && HasUserAgentIgnoringCase(text) && hooks_.patchMsieVersion) {
      hooks_.patchMsieVersion(text, patchMode_);
      changed = true;
    }
    if (changed) {
      // The old block is freed only once its replacement exists, so a failed allocation leaves the
      // caller its original headers.
      if (LPWSTR replaced = TaskText(text)) {
        CoTaskMemFree(*additionalHeaders);
        *additionalHeaders = replaced;
      }
    }
  }
  // Recorded even when the wrapped call failed; a null address or null headers count as empty
  // text.
  lastRequest_ = std::u16string(url ? url : u"") + (additionalHeaders && *additionalHeaders ? *additionalHeaders : u"");
  return result;
}

HRESULT UserAgentNegotiator::OnResponse(DWORD code, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                                        LPWSTR* additionalRequestHeaders) {
  if (hooks_.onResponse) hooks_.onResponse();
  return wrapped_->OnResponse(code, responseHeaders, requestHeaders, additionalRequestHeaders);
}
