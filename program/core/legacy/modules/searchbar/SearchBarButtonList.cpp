/*
 * Turns command texts into search bar buttons and keeps them in display order. Insert resolves one
 * command through ButtonOfCommand: a built-in command stands for itself, and others are looked up
 * by action name in the legacy engine list. Rebuild takes its engines from the bar's own engine
 * list instead, and falls back to LoadDefaults only when that leaves no button on a first start. A
 * command that resolves to nothing adds no button.
 */
#include "modules/searchbar/SearchBarButtonList.h"

#include <algorithm>

#include "base/LegacyHelpers.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "modules/searchbar/SearchBarEngineList.h"
#include "platform/kernel/profile.h"
#include "platform/utf16.h"

namespace {

constexpr const char16_t* kBuiltInButtons[] = {u"Default:Active", u"Default:FindPage", u"Default:Highlight"};
constexpr std::size_t kPrefixLength = 7;  // "Action:" or "Default"

bool IsBuiltIn(const std::u16string& name) {
  for (const char16_t* builtIn : kBuiltInButtons)
    if (name == builtIn) return true;
  return false;
}

// The button of the legacy list's first engine of that action name.
std::optional<SearchBarButton> EngineButton(const std::u16string& command, const std::u16string& action) {
  // Without a legacy list the count is 0 and the result is nullopt. The loop adopts what GetEngine
  // returns, so the reference is released when the next engine is tried.
  auto manager = LegacyEngineManager();
  for (int i = 0, count = manager ? manager->GetCount() : 0; i < count; ++i) {
    ComPtr<YISearchEngine> engine = ComPtr<YISearchEngine>::Adopt(manager->GetEngine(i));
    if (!engine || EngineText(engine.Get(), &YISearchEngine::GetActionName) != action) continue;
    return SearchBarButton{EngineText(engine.Get(), &YISearchEngine::GetIcon), command,
                           EngineText(engine.Get(), &YISearchEngine::GetName),
                           EngineText(engine.Get(), &YISearchEngine::GetRequest), {}};
  }
  return std::nullopt;
}

std::u16string StyleName() {
  YIClient* client = YyxGetClient();
  FrameworkStringBuffer name;
  if (client) client->GetStyleName(name.Put());
  return name.Text();
}

}  // namespace

// Built-in names are compared whole, so they are tested before the prefix is cut off. After that
// the first seven characters are dropped: "Action:USER0001" looks up "USER0001", while a text of
// seven characters or fewer leaves no name and gives nullopt.
std::optional<SearchBarButton> ButtonOfCommand(const std::u16string& command) {
  if (IsBuiltIn(command)) return SearchBarButton{{}, command, {}, {}, {}};
  if (command.size() <= kPrefixLength) return std::nullopt;
  return EngineButton(command, command.substr(kPrefixLength));
}

std::optional<std::u16string> SearchBarButtonList::GetCommand(int index) const {
  if (index < 0 || index >= GetCount()) return std::nullopt;
  return buttons_[std::size_t(index)].command;
}

bool SearchBarButtonList::Insert(int index, const std::u16string& command) {
  std::optional<SearchBarButton> button = ButtonOfCommand(command);
  if (!button || index < 0 || index > GetCount()) return false;
  buttons_.insert(buttons_.begin() + index, std::move(*button));
  return true;
}

bool SearchBarButtonList::Remove(int index) {
  if (index < 0 || index >= GetCount()) return false;
  buttons_.erase(buttons_.begin() + index);
  return true;
}

void SearchBarButtonList::Rebuild(SearchBarEngineList& engines) {
  buttons_.clear();
  // The count first: it reads the list, and with it the limit.
  const int count = engines.GetCount();
  // With five engines and a limit of 3, the first three get buttons. A limit of zero or below
  // gives none.
  const int shown = std::min(count, engines.GetButtonLimit());
  for (int i = 0; i < shown; ++i) {
    ComPtr<YISearchEngine> engine = engines.GetAt(i);
    buttons_.push_back({EngineText(engine.Get(), &YISearchEngine::GetIcon),
                        u"Action:" + EngineText(engine.Get(), &YISearchEngine::GetActionName),
                        EngineText(engine.Get(), &YISearchEngine::GetName), {},
                        EngineText(engine.Get(), &YISearchEngine::GetShortcut)});
  }
  auto profile = SearchBarProfile();
  // A missing FirstBoot key reads as true. LoadDefaults appends without clearing, so it relies on
  // the list being empty here.
  if (buttons_.empty() && profile && profile->ReadBool(u"FirstBoot", true)) LoadDefaults();
}

void SearchBarButtonList::LoadDefaults() {
  std::vector<std::u16string> commands;
  const std::u16string file =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"client.styles") + StyleName() + u".def";
  if (PathFileExistsW(file.c_str())) {
    for (int i = 0; i < 16; ++i) {
      std::u16string value(10240, u'\0');
      const DWORD length = GetPrivateProfileStringW(kSearchBarSection, tw::WideFormat(u"List%d", i).c_str(), u"",
                                                    value.data(), DWORD(value.size()), file.c_str());
      // The first empty or missing key ends the list, so commands after a gap are not read.
      if (length == 0) break;
      // The length leaves out the terminating null, and the cut drops the unused rest of the
      // buffer.
      commands.push_back(value.substr(0, length));
    }
  }
  // This tests the commands read, not the buttons made: a defaults file whose commands all resolve
  // to nothing does not bring in these three.
  if (commands.empty()) commands = {u"Action:TarnwickSearch", u"Action:Amazon", u"Action:Rakuten"};
  for (const std::u16string& command : commands) {
    std::optional<SearchBarButton> button;
    // The prefix may stand anywhere in the text. Only the part after it is resolved, but the
    // button keeps the whole text as its command.
    if (const auto at = command.find(u"Default:"); at != std::u16string::npos) {
      if (IsBuiltIn(u"Default:" + command.substr(at + 8))) button = SearchBarButton{{}, command, {}, {}, {}};
    } else if (const auto action = command.find(u"Action:"); action != std::u16string::npos) {
      button = EngineButton(command, command.substr(action + 7));
    }
    if (button) buttons_.push_back(std::move(*button));
  }
}
