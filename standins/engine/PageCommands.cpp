// What the user asks of a page beyond its input: its copies and cuts, which reach the desktop's
// clipboard, and its context menu with the commands of its rows.
#include "ChromiumTabs.h"
#include "PageClipboard.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace engine_standin {

void ChromiumTabs::WatchPageCommands(Tab& tab) {
  const std::string session = tab.session;
  const auto send = [this, session](const char* method, const Json::Value& params) {
    const std::string name = method;
    pipe_.CallLater(method, params, session, [this, name](std::optional<Json::Value> result, const std::string& error) {
      if (!result) log_("devtools error: " + name + ": " + error);
    });
  };
  // A world of their own: the page can neither call the bindings to fill the clipboard or open
  // a menu by itself, nor change what the watches see.
  for (const auto& [name, source] : {std::pair{kClipboardBinding, kClipboardWatch}, std::pair{kContextMenuBinding, kContextMenuWatch}}) {
    Json::Value binding;
    binding["name"] = name;
    binding["executionContextName"] = kStandInWorld;
    send("Runtime.addBinding", binding);
    Json::Value script;
    script["source"] = source;
    script["worldName"] = kStandInWorld;
    send("Page.addScriptToEvaluateOnNewDocument", script);
  }
}

bool ChromiumTabs::IsPageCommandBinding(const std::string& binding) {
  return binding == kClipboardBinding || binding == kContextMenuBinding;
}

void ChromiumTabs::OnPageCommandCall(Tab& tab, const std::string& binding, const std::string& payload) {
  if (binding == kClipboardBinding) {
    const std::optional<std::u16string> text = ClipboardTextOf(payload);
    if (text && !PutOnClipboard(dialogOwner_ ? dialogOwner_(tab.id) : nullptr, *text)) log_("the clipboard could not be had for a copy");
  } else if (const std::optional<ContextMenuFacts> facts = ContextMenuFactsOf(payload)) {
    auto pending = pendingMenus_.find(tab.id);
    if (pending == pendingMenus_.end() || pending->second.released) {
      if (pending != pendingMenus_.end()) pendingMenus_.erase(pending);
      return ShowContextMenu(tab, *facts);
    }
    pending->second.facts = facts;
  }
}

void ChromiumTabs::RightButton(uint32_t id, bool down) {
  if (down) {
    pendingMenus_[id] = {};
    return;
  }
  auto pending = pendingMenus_.find(id);
  if (pending == pendingMenus_.end()) return;
  pending->second.released = true;
  if (!pending->second.facts) return;  // the page has yet to say what was clicked
  const ContextMenuFacts facts = *pending->second.facts;
  pendingMenus_.erase(pending);
  if (Tab* tab = ById(id)) ShowContextMenu(*tab, facts);
}

void ChromiumTabs::ShowContextMenu(Tab& tab, const ContextMenuFacts& facts) {
  // The core gives the texts of its own rows, translated; without its answer they are left out.
  auto show = [this, id = tab.id, facts](const std::string& reply) {
    Tab* page = ById(id);
    if (!page) return;
    ContextMenuResourceReply coreTexts;
    if (!ReadReply(reply.data(), reply.size(), coreTexts)) coreTexts = {};
    PageMenuState state;
    state.canGoBack = page->history->index() > 0;
    state.canGoForward = page->history->index() + 1 < static_cast<int32_t>(page->history->size());
    state.japanese = japanese_;
    POINT at{};
    GetCursorPos(&at);
    contextMenu_.Show(dialogOwner_ ? dialogOwner_(id) : nullptr, at, PageMenuItems(facts, state, coreTexts),
                      [this, id, facts](PageCommand command) { RunPageCommand(id, command, facts); });
  };
  if (!request_) return show({});
  RequestContextMenuResourcePayload asked;
  asked.tab_id = tab.id;
  request_(tab.id, MakeMessage("RequestContextMenuResource", asked), std::move(show));
}

bool ChromiumTabs::ExecuteEditing(Tab& tab, const char* command) {
  Json::Value evaluate;
  evaluate["expression"] = std::string("document.execCommand('") + command + "')";
  evaluate["returnByValue"] = true;
  // As the user's own: chromium lets a page copy only on a user's gesture.
  evaluate["userGesture"] = true;
  const std::optional<Json::Value> result = Call(tab, "Runtime.evaluate", evaluate);
  return result && (*result)["result"]["value"].isBool() && (*result)["result"]["value"].asBool();
}

void ChromiumTabs::RunPageCommand(uint32_t id, PageCommand command, const ContextMenuFacts& facts) {
  Tab* tab = ById(id);
  if (!tab) return;
  const HWND owner = dialogOwner_ ? dialogOwner_(id) : nullptr;
  switch (command) {
    case PageCommand::kBack: return GoToOffset(id, -1);
    case PageCommand::kForward: return GoToOffset(id, 1);
    case PageCommand::kReload: return Reload(id, false);
    case PageCommand::kCut:
      ExecuteEditing(*tab, "cut");
      return;
    case PageCommand::kCopy:
      // A page that refuses the command still lets the user copy what they selected.
      if (!ExecuteEditing(*tab, "copy")) PutOnClipboard(owner, tw::Utf8ToUtf16(facts.selection));
      return;
    case PageCommand::kOpenLinkInNewTab: return OpenBeside(id, facts.link);
    case PageCommand::kCopyLinkAddress:
      PutOnClipboard(owner, tw::Utf8ToUtf16(facts.link));
      return;
    case PageCommand::kOpenInPopup: {
      OpenInPopupPayload popup;
      popup.uri = Wide(facts.link);
      return emit_(id, {MakeMessage("OpenInPopup", popup)});
    }
    case PageCommand::kSearchWeb: {
      KeywordSearchPayload search;
      search.tab_id = id;
      search.keyword = Wide(facts.selection);
      return emit_(id, {MakeMessage("KeywordSearch", search)});
    }
    case PageCommand::kOpenSelectedLinks: {
      TabIdPayload links;
      links.tab_id = id;
      return emit_(id, {MakeMessage("SelectedLinks", links)});
    }
    case PageCommand::kSaveAsImage: {
      TabIdPayload save;
      save.tab_id = id;
      return emit_(id, {MakeMessage("SaveAsImage", save)});
    }
    case PageCommand::kNone: return;
  }
}

}  // namespace engine_standin
