#include "ombrixlib/ProductPlaceholders.h"

#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzITranslatorService.h"
#include "platform/root.h"

namespace {

struct ProductTexts {
  std::u16string name;
  std::u16string company;
  std::u16string version;
  std::u16string displayName;
};

// What the core's services gave, read at the first use and kept for the process. A platform
// reset (tests ending the core's services between them) forgets it, reference and all.
struct KeptTexts {
  std::optional<ProductTexts> texts;
  bool translatorLooked = false;
  YzITranslatorService* translator = nullptr;  // one reference
};

KeptTexts& Kept() {
  static KeptTexts* kept = [] {
    tw::RegisterPlatformResetHandler([] {
      KeptTexts& state = Kept();
      YzITranslatorService* translator = state.translator;
      state = KeptTexts{};
      if (translator) translator->Release();
    });
    return new KeptTexts;
  }();
  return *kept;
}

const ProductTexts& Texts() {
  std::optional<ProductTexts>& texts = Kept().texts;
  if (!texts) {
    PropertyServicePtr service = ServiceByName<YzIPropertyService>("PropertyService");
    if (!service)
      texts = ProductTexts{u"Tarnwick", u"Ombrix Inc.", u"3.0.0", u"Tarnwick"};
    else
      texts = ProductTexts{ReadSettingText(service.Get(), u"app.product.name"),
                           ReadSettingText(service.Get(), u"app.product.companyname"),
                           ReadSettingText(service.Get(), u"app.product.version"),
                           ReadSettingText(service.Get(), u"app.locale.displayname")};
  }
  return *texts;
}

void ReplaceAll(std::u16string& text, std::u16string_view placeholder, const std::u16string& value) {
  size_t position = 0;
  while ((position = text.find(placeholder, position)) != std::u16string::npos) {
    text.replace(position, placeholder.size(), value);
    position += value.size();
  }
}

}  // namespace

ATL::CStringW ExpandProductPlaceholders(const WCHAR* text) {
  const ProductTexts& texts = Texts();
  std::u16string result = text ? text : u"";
  // In this order, so that a value naming a later placeholder has it expanded too. "{app}"
  // with its closing brace never matches inside "{appdisp}".
  ReplaceAll(result, u"{app}", texts.name);
  ReplaceAll(result, u"{appdisp}", texts.displayName);
  ReplaceAll(result, u"{company}", texts.company);
  ReplaceAll(result, u"{version}", texts.version);
  return ATL::CStringW(result.c_str());
}

const WCHAR* TranslateAppPlaceholder() {
  static const char16_t kApp[] = u"{app}";
  // Kept with a reference of its own to the end of the process, like the core itself.
  KeptTexts& kept = Kept();
  if (!kept.translatorLooked) {
    kept.translator = ServiceByName<YzITranslatorService>("TranslatorService").Detach();
    kept.translatorLooked = true;
  }
  YzITranslatorService* translator = kept.translator;
  if (!translator) return kApp;
  LPCWSTR translated = nullptr;
  if (FAILED(translator->TranslateRaw(kApp, &translated)) || !translated) return kApp;
  return translated;
}
