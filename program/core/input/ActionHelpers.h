// What the standard actions share: the table they are entered in, the tab, browser and group an
// action applies to, page commands, opening addresses, the mail client and the source editor,
// and the page's selected text and links. Everything runs on the UI thread, where the registry
// runs every action; the two pending-script registries behind the selection requests are
// guarded by their own mutexes and live from their first use to the end of the process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core_library/CallableAdapters.h"
#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"

namespace input {

// Action name to handler; a later assignment of a name replaces its handler.
using ActionTable = std::unordered_map<std::u16string, ActionFunction>;

// The text of an argument; empty when it or the dictionary is missing.
std::u16string ArgumentText(YzIStringDictionary* args, LPCWSTR key);

// The tab named by "target-tab-id", else the target tab of the group named by "target-group-id",
// else the target tab of the tab manager's target group.
ComPtr<YzITab> GetTargetTab(YzIStringDictionary* args);
ComPtr<YzIBrowser> GetTabBrowser(YzITab* tab);
ComPtr<YzIBrowser> GetTargetBrowser(YzIStringDictionary* args);
// The target tab while the main window is in front, else the tab of the popup frame in front.
ComPtr<YzITab> GetCommandTab(YzIStringDictionary* args);
// Runs the command on the command tab's page; a page of another engine than "Engine" names is
// asked about instead (and runs nothing).
HRESULT ExecBrowserCommand(YzIStringDictionary* args, LPCWSTR command, YzIStringDictionary* commandParameters,
                           IUnknown** result);
// Runs the command on every page of the target group (or of "target-group-id").
HRESULT ExecGroupCommand(YzIStringDictionary* args, LPCWSTR command, YzIStringDictionary* commandParameters,
                         IUnknown** result);
// A property of the tab's page as text (of the tab itself without a page); empty for none.
std::u16string GetTabText(YzITab* tab, LPCWSTR key);
std::u16string GetTargetBrowserText(YzIStringDictionary* args, LPCWSTR key);

// Opens the address in a tab, completing a cut-off "http" in front.
HRESULT OpenUriInNewTab(std::u16string_view text);
HRESULT OpenUrlsIniUri(LPCWSTR name, const std::u16string& suffix);
// The addresses a text holds, each once, in the order found, "www." and cut-off forms completed.
std::vector<std::u16string> FindUrisInText(std::u16string_view text);
// Hands every address of the text to the main window to open, as a second start would.
void OpenUrisFromText(std::u16string_view text);

// Starts the user's mail client with the "mailto:" text; shows a message and answers false when
// it cannot be started.
bool LaunchMailClient(const std::u16string& argument);
bool OpenInSourceEditor(const std::u16string& path);

using TextContinuation = std::function<void(const std::u16string& text)>;
// Hands the page's selected text (its selected links' addresses, one a line) to the
// continuation, now or when the page answers; an empty text only when notifyEmpty is set.
// False only when the request cannot be made.
bool WithSelectedText(YzIStringDictionary* args, TextContinuation continuation, bool notifyEmpty);
bool WithSelectedLinks(YzIStringDictionary* args, TextContinuation continuation, bool notifyEmpty);
bool GetSelectedSource(YzIStringDictionary* args, std::u16string& source);

// Where "GoUp" goes from an address, best first: without its query, then each folder up the
// path, then the "www" host of a three-label host.
std::vector<std::u16string> BuildParentUris(const std::u16string& address);

// The parenthesised part of the argument "action"; empty when it has none.
std::u16string GetActionParameter(YzIStringDictionary* args);

// Runs one closing operation of the tab controller, announced to the old plug-ins before and
// after.
void RunCloseTabCommand(HRESULT (YzITabController::*close)());

// Fires an event through EventService with the texts as its parameters: posted (FireEvent) or at
// once (FireEventNow).
void FireActionEvent(LPCWSTR id, std::initializer_list<std::pair<LPCWSTR, std::u16string>> parameters, bool now);

// A menu of the system's or a widget popup menu is open.
bool IsAnyMenuOpen();

// The cabinet's overview covers the page (plug-in "CabinetManager"; not without it).
bool IsCabinetShown();

// The engines' GUIDs.
inline constexpr char16_t kTridentEngine[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
inline constexpr char16_t kChromiumEngine[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

}  // namespace input
