#include "framework/RegExpWrap.h"

#include <boost/regex/icu.hpp>
#include <mutex>

#include "platform/com/object.h"

namespace {

class TRegExpWrapImpl final : public tw::ComObject<TRegExpWrapImpl, IRegExpWrap> {
 public:
  TRegExpWrapImpl(const std::u16string& pattern, bool ignoreCase)
      : FRegEx(boost::make_u32regex(pattern.begin(), pattern.end(),
                                    ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl)) {
    // One match at once, so that the engine has done all its lazy set-up before threads share it.
    const std::u16string probe = u"test";
    boost::u32regex_search(probe.begin(), probe.end(), FRegEx);
  }

  STDMETHODIMP_(bool) IsMatch(const std::u16string& text) override {
    std::lock_guard<std::mutex> hold(FLock);
    return boost::u32regex_search(text.begin(), text.end(), FRegEx);
  }
  STDMETHODIMP_(bool) Match(const std::u16string& text, INT& index, INT& length) override {
    std::lock_guard<std::mutex> hold(FLock);
    index = length = 0;
    boost::match_results<std::u16string::const_iterator> found;
    if (!boost::u32regex_search(text.cbegin(), text.cend(), found, FRegEx)) return false;
    index = INT(found[0].first - text.cbegin()) + 1;
    length = INT(found[0].second - found[0].first);
    return true;
  }
  STDMETHODIMP_(bool) IsFullMatch(const std::u16string& text) override {
    INT index = 0, length = 0;
    return Match(text, index, length) && index == 1 && std::size_t(length) == text.size();
  }

 private:
  std::mutex FLock;
  const boost::u32regex FRegEx;
};

}  // namespace

ComPtr<IRegExpWrap> CreateRegExpWrap(const std::u16string& pattern, bool ignoreCase) {
  return ComPtr<IRegExpWrap>(TRegExpWrapImpl::Make(pattern, ignoreCase));
}
