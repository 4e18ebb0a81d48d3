/*
 * Fills a request template with encoded search words and loads the resulting address in a tab.
 * BuildLegacyAddress cuts the keyword into words, encodes them one by one and walks the template's
 * tokens. OpenLegacySearch takes the built text, splits off a POST form or limits the length, and
 * passes the address with an options dictionary to a new tab or the active one. New-tab searches
 * first go through SuppressedRepeat, whose last address and time are process-wide and held without
 * a lock, so calls must stay on one thread. A failure on the way gives a null window.
 */
#include "modules/searchenginemanager/LegacySearchRun.h"

#include <vector>

#include "base/LegacyHelpers.h"
#include "core_library/FormEncoding.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YCharConv.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace legacy_search {
namespace {

constexpr std::size_t kMostKeyword = 255;
constexpr std::size_t kMostGetAddress = 2048;
constexpr DWORD kRepeatedSearchMs = 500;

// The last new-tab search: its address and when it was started or last suppressed.
std::u16string g_lastAddress;
DWORD g_lastTime = 0;
// Runs once while the statics are built. g_lastAddress is defined above it in the same file, so it
// is constructed before the handler can touch it; the comma operator drops the registration's
// result and leaves true.
const bool lastSearchReset = (tw::RegisterPlatformResetHandler([] {
                                g_lastAddress.clear();
                                g_lastTime = 0;
                              }),
                              true);

enum class TokenKind { kText, kWord, kAll, kChoice };
struct Token {
  TokenKind kind;
  std::u16string text;  // the text, or the word's digit
};

// Scans from left to right. A brace that starts no known placeholder falls to the last branch and
// is kept as plain text: "a{0}{2}" gives the text "a{0}" and then the word "2".
std::vector<Token> Tokens(const std::u16string& request) {
  std::vector<Token> tokens;
  auto addText = [&](std::u16string_view text) {
    // Neighbouring characters are joined into one text token, which the count at the end of the
    // function depends on.
    if (!tokens.empty() && tokens.back().kind == TokenKind::kText) tokens.back().text += text;
    else tokens.push_back({TokenKind::kText, std::u16string(text)});
  };
  for (std::size_t at = 0; at < request.size();) {
    const std::u16string_view rest = std::u16string_view(request).substr(at);
    if (rest.size() >= 3 && rest[0] == u'{' && rest[1] >= u'1' && rest[1] <= u'9' && rest[2] == u'}') {
      tokens.push_back({TokenKind::kWord, std::u16string(1, rest[1])});
      at += 3;
    } else if (rest.rfind(u"{all}", 0) == 0) {
      tokens.push_back({TokenKind::kAll, {}});
      at += 5;
    } else if (rest.rfind(u"{searchTerms}", 0) == 0) {
      tokens.push_back({TokenKind::kAll, {}});
      at += 13;
    } else if (rest.rfind(u"{ex}", 0) == 0) {
      tokens.push_back({TokenKind::kChoice, {}});
      at += 4;
    } else {
      addText(rest.substr(0, 1));
      ++at;
    }
  }
  // "find?q=" is a single text token, so the words follow it. A lone "{1}" is a single token too
  // and is followed by the full words, while an empty request has no tokens and stays empty.
  if (tokens.size() == 1) tokens.push_back({TokenKind::kAll, {}});
  return tokens;
}

// Empty pieces between separators are kept, because they count as positions: "a  b" with two
// blanks gives "a", "" and "b", so "b" answers to {3}. Joining the pieces again restores the
// number of blanks.
std::vector<std::u16string> LegacyWords(std::u16string keyword) {
  if (keyword.size() > kMostKeyword) keyword.resize(kMostKeyword);
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : keyword) {
    if (c == u' ' || c == u'\u3000') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // One empty piece at the end is dropped: "a " gives just "a".
  if (!word.empty()) words.push_back(word);
  return words;
}

ComPtr<YzITabManager> Tabs() { return PluginByName<YzITabManager>("TabManager"); }

// The old-interface window the tab controller keeps for the tab, with a reference; or null.
YIWindow* WindowOf(YzITabController* controller, YzITab* tab) {
  UnknownPtr object;
  if (!controller || !tab || FAILED(controller->GetTabBrowser(tab, object.Put())) || !object) return nullptr;
  return object.As<YIWindow>().Detach();
}

// True when the same address came less than 500 ms ago. The address is recorded here, before the
// tab is opened, so an opening that fails counts as the last search as well.
bool SuppressedRepeat(const std::u16string& address) {
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to zero.
  if (address == g_lastAddress && now - g_lastTime < kRepeatedSearchMs) {
    // Each suppressed call restarts the interval: with calls at 0, 400 and 800 ms the third is
    // suppressed too, being 400 ms after the second.
    g_lastTime = now;
    return true;
  }
  g_lastAddress = address;
  g_lastTime = now;
  return false;
}

// An empty result means the search opens without a group, either because the setting is off or
// because no group could be had.
ComPtr<YzITabGroup> ResultGroup(YzIPropertyService* properties, YzITabManager* tabs, YzITabController* controller,
                                const std::u16string& keyword) {
  ComPtr<YzITabGroup> group;
  if (!ReadSettingFlag(properties, u"client.TabGroup-SearchResultGroup", false)) return group;
  const char* source = "depends\\search_engine_manager\\SearchEngineManager";
  if (ReadSettingFlag(properties, u"client.TabGroup-SearchResultGroupDivided", false)) {
    // The divided mode takes the group the tab manager hands out and retitles it with this
    // keyword; the other mode looks up one group by its fixed name and shares it between searches.
    if (FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group) return {};
    std::u16string cut = keyword.substr(0, kMostKeyword);
    group->SetProperty(u"name", u"SearchResultGroup");
    group->SetProperty(u"title", (cut + u" - " + TranslateText(u"検索結果", source, 2181)).c_str());
  } else {
    // The controller finds the group by name but makes none: the first search makes it.
    if (FAILED(controller->FindOrCreateGroupByName(u"SearchResultGroup", group.Put())) || !group) {
      if (FAILED(controller->CreateGroup(group.Put())) || !group) return {};
      group->SetProperty(u"name", u"SearchResultGroup");
    }
    group->SetProperty(u"title", TranslateText(u"検索結果", source, 2173));
  }
  return group;
}

YIWindow* OpenInNewTab(const std::u16string& address, const LegacyOpening& opening, YzIStringDictionary* options) {
  if (SuppressedRepeat(address)) return nullptr;
  auto tabs = Tabs();
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return nullptr;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzITabGroup> group =
      properties ? ResultGroup(properties.Get(), tabs.Get(), controller.Get(), opening.keyword) : ComPtr<YzITabGroup>();
  // The caller asked for a tab of its own: without saying so, the controller would follow the
  // user's setting for opened pages and load the search over the page the user is on.
  options->SetValue(u"new", u"true");
  if (properties) options->SetValue(u"activate", opening.activate ? u"true" : u"false");
  if (!opening.fromTabGuid.empty()) options->SetValue(u"from-tab-guid", opening.fromTabGuid.c_str());
  ComPtr<YzITab> tab;
  if (FAILED(controller->OpenUri(address.c_str(), group.Get(), options, tab.Put()))) tab.Reset();
  // The group is made current before its tab is made active. A background search leaves both as
  // they are.
  if (group && opening.activate) {
    tabs->SetCurrentGroup(group.Get());
    if (tab) group->SetActiveTab(tab.Get());
  }
  return WindowOf(controller.Get(), tab.Get());
}

YIWindow* OpenInActiveTab(const std::u16string& address, bool post, YzIStringDictionary* options) {
  auto tabs = Tabs();
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || FAILED(tabs->GetActiveTab(tab.Put())) || !tab ||
      FAILED(tab->GetBrowser(browser.Put())) || !browser)
    return nullptr;
  // A POST carries its address and form inside the options, while a GET needs just the address and
  // goes through the "uri" property.
  if (post) {
    UnknownPtr result;
    browser->ExecuteCommand(u"post", options, result.Put());
  } else {
    auto value = ComPtr<YzIString>::Adopt(YziString::FromChars(address.c_str()));
    browser->SetProperty(u"uri", value.Get());
  }
  return WindowOf(controller.Get(), tab.Get());
}

}  // namespace

// The words are turned into bytes of the chosen character set first and form-escaped afterwards,
// so the same word gives different escapes under different codes.
std::u16string LegacyEncode(const std::u16string& text, LONG encode) {
  std::string bytes;
  switch (encode) {
    case 0:
      return text;
    case 16: {
      YyxThreadSafe::CharConv conv;
      int count = 0;
      // The converter reports the length, and the bytes are copied while it is still alive.
      const char* converted = conv.t2euc(text.c_str(), &count);
      if (converted) bytes.assign(converted, std::size_t(count));
      break;
    }
    case 256:
      bytes = tw::Utf16ToUtf8(text);
      break;
    case 4096:
      bytes = WideToAnsi(text.c_str());
      break;
    default:
      return {};
  }
  return tw::Utf8ToUtf16(FormUrlEncode(bytes));
}

std::u16string BuildLegacyAddress(const std::u16string& request, const std::u16string& keyword,
                                  const std::u16string& choice, LONG encode, bool encodeChoice) {
  std::vector<std::u16string> words = LegacyWords(keyword);
  for (auto& word : words) word = LegacyEncode(word, encode);
  // The separator gets the same encoding as the words. An ideographic space in the keyword
  // therefore comes out as an ordinary encoded blank in "{all}".
  const std::u16string space = LegacyEncode(u" ", encode);
  std::u16string all;
  for (std::size_t i = 0; i < words.size(); ++i) all += (i ? space : u"") + words[i];
  const std::u16string choiceText = encodeChoice ? LegacyEncode(choice, encode) : choice;
  std::u16string built;
  for (const Token& token : Tokens(request)) {
    switch (token.kind) {
      case TokenKind::kText: built += token.text; break;
      case TokenKind::kAll: built += all; break;
      case TokenKind::kChoice: built += choiceText; break;
      case TokenKind::kWord: {
        const std::size_t index = std::size_t(token.text[0] - u'1');
        // With the words "red" and "fox", "{2}" has index 1 and gives "fox"; "{3}" has index 2,
        // which is past the end, and adds nothing.
        if (index < words.size()) built += words[index];
        break;
      }
    }
  }
  return built;
}

YIWindow* OpenLegacySearch(const std::u16string& built, const LegacyOpening& opening) {
  std::u16string address = built;
  std::u16string form;
  const bool post = opening.method != 0;
  if (post) {
    // The marker is six characters long: "base@post:q=a" is split at 4 into the address "base" and
    // the form "q=a". Without a marker the form stays empty. For a GET the marker is not looked
    // for.
    if (const std::size_t at = address.find(u"@post:"); at != std::u16string::npos) {
      form = address.substr(at + 6);
      address.resize(at);
    }
  } else if (address.size() > kMostGetAddress) {
    address.resize(kMostGetAddress);
  }
  auto options = YziStringDictionary::Create();
  if (!options) return nullptr;
  if (post) {
    options->SetValue(u"uri", address.c_str());
    options->SetValue(u"post", form.c_str());
  }
  return opening.newTab ? OpenInNewTab(address, opening, options.Get())
                        : OpenInActiveTab(address, post, options.Get());
}

}  // namespace legacy_search
