/*
 * Builds the engine's commands and picks the route of each. Tab commands pass through SendOrKeep,
 * which stamps the tab id and uses the browser's channel, or puts them on the pending list until
 * FlushPending sends them again. Commands of no tab and requests for new tabs go straight out on
 * the first channel. A command's name also selects its resender, which casts the payload back to
 * its type, so one name must go with one payload type.
 */
#include "EngineCommandSender.h"

#include <set>

#include "BrowserSupport.h"
#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"

using namespace engine_protocol;

namespace {

std::string Utf8(const std::u16string& text) { return WideToUtf8(text.c_str()); }
std::string Ansi(const std::u16string& text) { return WideToAnsi(text.c_str()); }

}  // namespace

uint32_t EngineCommandSender::TabIdOf(ChromiumBrowser* browser) const { return engine_.Browsers().TabIdOf(browser); }

std::shared_ptr<EngineChannel> EngineCommandSender::ChannelOf(ChromiumBrowser* browser) const {
  return engine_.ProcessHost().GetChannelOf(browser);
}

// Frame 1, not private: the channel for everything that concerns no single tab.
std::shared_ptr<EngineChannel> EngineCommandSender::FirstChannel() const { return engine_.ProcessHost().GetChannel(1, false); }

ChromiumBrowser* EngineCommandSender::BrowserByKey(uint32_t key) const { return engine_.Browsers().FindByKey(key); }

// Holds an address even when the browser already has a tab id, until a page has loaded in it. No
// browser at all also counts as not loaded; commands of other names are not held here.
bool EngineCommandSender::MustHoldOpenUrl(ChromiumBrowser* browser, const std::string& name) {
  return name == "OpenURL" && !(browser && browser->HasLoadedPage());
}

// The limit is shared by all browsers and the oldest command goes first: with 100 waiting, one
// more pushes out the command at the front, whichever browser it belongs to.
void EngineCommandSender::TrimPending() {
  while (pending_.size() > kMaxPendingCommands) pending_.pop_front();
}

void EngineCommandSender::ClearPending() {
  pending_.clear();
  // Dropping the resenders loses nothing, because the next send of a name registers it again.
  resenders_.clear();
}

bool EngineCommandSender::HasPending(ChromiumBrowser* browser) const {
  // Key 0 stands for no browser, so a null argument finds the commands that were kept without one.
  const uint32_t key = browser ? browser->Key() : 0;
  for (const PendingCommand& command : pending_) {
    if (command.browser == key) return true;
  }
  return false;
}

void EngineCommandSender::FlushPending(ChromiumBrowser* browser) {
  const uint32_t key = browser ? browser->Key() : 0;
  // The browser's commands are moved out of the list before any is sent again. A resender may put
  // its command back on pending_, and doing that during this walk would make the loop meet it
  // again.
  std::vector<PendingCommand> taken;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->browser == key) {
      taken.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Only the newest command of each name leaves, in the order of the newest ones.
  std::vector<PendingCommand> kept;
  std::set<std::string> seen;
  // Walking from the newest to the oldest, the first command seen of a name is its newest. If Find
  // 1, SetEncoding, Find 2 were waiting, kept holds Find 2, SetEncoding; the second backward walk
  // then sends SetEncoding before Find 2.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    if (seen.insert(it->name).second) kept.push_back(std::move(*it));
  }
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    auto resender = resenders_.find(it->name);
    // The resender looks the browser up by its key and stamps the tab id it has now, so a command
    // made before the tab existed leaves with a valid one. If it still cannot leave, it returns to
    // the end of the pending list.
    if (resender != resenders_.end()) resender->second(*it);
  }
}

void EngineCommandSender::SendSimpleCommand(ChromiumBrowser* browser, const std::string& name) {
  SendOrKeep(browser, name, std::make_shared<TabCommand>());
  if (name == "CloseBrowser") {
    // The engine window goes with every tab in it: their later commands wait for new tab ids.
    const auto channel = ChannelOf(browser);
    // Unbinding comes after the send, which still needs this browser's tab id. Browsers on the
    // same channel are taken to share the engine window, and this one is among them.
    engine_.Browsers().UnbindIf([&](ChromiumBrowser* other) { return ChannelOf(other) == channel; });
  }
  RegisterResender<TabCommand>(name);
}

void EngineCommandSender::CloseTab(ChromiumBrowser* browser) {
  // Without an entry there is no engine tab to close, and the command would only wait on the
  // pending list. The entry is removed after the send, because the command takes its tab id from
  // it.
  if (engine_.Browsers().HasEntry(browser)) {
    SendSimpleCommand(browser, "CloseTab");
    engine_.Browsers().Unbind(browser);
  }
  // A browser whose tab was requested but has not been bound yet has no entry, so its request is
  // dropped outside the condition above.
  if (browser) engine_.Browsers().DropRequest(browser->Key());
}

void EngineCommandSender::SetActiveTab(ChromiumBrowser* browser) {
  if (!browser) return;
  SendSimpleCommand(browser, "setActivetab");
  // Recorded even when the command was only kept. The engine index comes from the browser's ipc
  // token, so each engine has its own shown browser.
  engine_.Browsers().SetShown(GetEngineIndex(engine_.ProcessHost().GetIpcTokenOf(browser)), browser);
}

void EngineCommandSender::OpenUrl(ChromiumBrowser* browser, const std::u16string& address) {
  if (browser) {
    // A real address clears the old title; the blank page uses its address as its title.
    browser->SetText(u"title", address == u"about:blank" ? address : std::u16string());
    // The tab's security id may have changed since the settings were last sent: the new ones
    // must reach the engine before the page starts loading.
    if (browser->GetText(u"__security") != browser->PageSettings().SecurityId()) browser->PageSettings().UpdateSecurity();
  }
  auto command = std::make_shared<TabTextCommand>();
  command->text = Utf8(address);
  // While held, several addresses may pile up under this name; the flush sends only the last one.
  Send(browser, "OpenURL", command);
}

void EngineCommandSender::NavigationGoToOffset(ChromiumBrowser* browser, int offset) {
  auto command = std::make_shared<TabIntCommand>();
  command->value = offset;
  Send(browser, "NavigationGoToOffset", command);
}

void EngineCommandSender::Find(ChromiumBrowser* browser, const std::u16string& text, bool forward) {
  auto command = std::make_shared<TabTextFlagCommand>();
  command->text = Utf8(text);
  command->flag = forward;
  Send(browser, "Find", command);
}

void EngineCommandSender::ExecuteJavascript(ChromiumBrowser* browser, const std::u16string& scriptId, const std::u16string& script,
                                       bool forceEnableScript) {
  // A script id selects the asynchronous command, which carries the id along with the script. The
  // two forms need different names because their payload types differ and a resender knows only
  // one type.
  if (!scriptId.empty()) {
    auto command = std::make_shared<AsyncScriptCommand>();
    command->script_id = Utf8(scriptId);
    command->script = Utf8(script);
    command->force_enable_script = forceEnableScript;
    Send(browser, "ExecuteJavascriptAsync", command);
    return;
  }
  auto command = std::make_shared<TabTextFlagCommand>();
  command->text = Utf8(script);
  command->flag = forceEnableScript;
  Send(browser, "ExecuteJavascript", command);
}

void EngineCommandSender::SetEncoding(ChromiumBrowser* browser, const std::u16string& encodingId) {
  auto command = std::make_shared<TabTextCommand>();
  command->text = Utf8(encodingId);
  Send(browser, "SetEncoding", command);
}

void EngineCommandSender::SetZoomFactor(ChromiumBrowser* browser, int factor) {
  auto command = std::make_shared<TabIntCommand>();
  command->value = factor;
  Send(browser, "SetZoomFactor", command);
}

void EngineCommandSender::SetScrollOffset(ChromiumBrowser* browser, int x, int y) {
  auto command = std::make_shared<TabPointCommand>();
  command->x = x;
  command->y = y;
  Send(browser, "SetScrollOffset", command);
}

void EngineCommandSender::ScrollBy(ChromiumBrowser* browser, int dx, int dy) {
  // A move by nothing would cost a blocking round trip, so it ends here.
  if (dx == 0 && dy == 0) return;
  TabPointCommand command;
  command.tab_id = TabIdOf(browser);
  command.x = dx;
  command.y = dy;
  // Scrolls bypass the pending list: a relative move replayed later would apply to a different
  // position.
  EngineReply reply = ChannelOf(browser)->Send("ScrollBy", command);
  std::string answer;
  // This blocks the calling thread until the engine has answered or the channel is no longer
  // connected. An empty reply means that nothing was sent, so there is nothing to wait for.
  if (!reply.Empty()) reply.Wait(answer);  // whatever it holds, it is not used
}

void EngineCommandSender::SetNavigationLock(ChromiumBrowser* browser, bool locked, const std::u16string& lockAddress) {
  const std::u16string mode = chromium_browser::SettingText(u"client.TabDockSetting-TabLockWithNavigationLockEx");
  auto command = std::make_shared<NavigationLockCommand>();
  command->locked = locked;
  // Absolute is set only together with the lock, so an unlock sends false whatever the setting
  // says.
  command->absolute = locked && mode == u"lock_absolute";
  command->lock_uri = Ansi(lockAddress);
  Send(browser, "SetNavigationLock", command);
}

void EngineCommandSender::SetSecuritySettings(ChromiumBrowser* browser, bool allowImages, bool allowJavascript, bool allowPlugins,
                                         bool disableHeadlineScript, bool headlineScriptOnly) {
  auto command = std::make_shared<SecuritySettingsCommand>();
  command->allow_images = allowImages;
  command->allow_javascript = allowJavascript;
  command->allow_plugins = allowPlugins;
  command->disable_headline_script = disableHeadlineScript;
  command->headline_script_only = headlineScriptOnly;
  Send(browser, "SetSecuritySettings", command);
}

void EngineCommandSender::SetUserAgent(ChromiumBrowser* browser, const std::u16string& userAgent) {
  auto command = std::make_shared<UserAgentCommand>();
  command->user_agent = Ansi(userAgent);
  Send(browser, "SetUserAgent", command);
}

void EngineCommandSender::ExecuteExtensionAction(ChromiumBrowser* browser, const std::string& extensionId,
                                            const std::string& action, int commandId) {
  // The engine anchors the extension's popup at its button, given relative to the page area.
  RECT area{};
  GetMainWindowWidgetRect(u"BrowserAreaWidget", &area);
  // The fallback anchor, 24 units above the top of the page area. It stays in use unless desktop
  // composition is on and the system is Windows 7 or later.
  POINT anchor{area.right - 42, -24};
  BOOL composited = FALSE;
  if (SUCCEEDED(DwmIsCompositionEnabledDynamic(&composited)) && composited && IsWindows7OrLater()) {
    // The lookups share one rectangle: one that finds nothing keeps the previous one's values.
    RECT button{};
    bool placed = false;
    // The extension's own button is tried first, then the bar's menu button. A left or top above
    // zero is what counts as found, since the lookup's result is not used.
    for (const std::u16string& id : {u"ChromiumExtensionBar-" + AnsiToWide(extensionId.c_str()),
                                     std::u16string(u"ChromiumExtensionBar-MenuButton")}) {
      GetMainWindowWidgetRect(id.c_str(), &button);
      if (button.left > 0 || button.top > 0) {
        placed = true;
        break;
      }
    }
    if (!placed) GetMainWindowWidgetRect(u"ChromiumExtensionBarWidget", &button);
    // Both rectangles share one coordinate system, so subtracting the corners makes the anchor
    // relative to the page. A button at 900, 40 with the page area at 200, 100 gives 700, -60; the
    // negative value lies above the page.
    anchor = POINT{button.left - area.left, button.top - area.top};
  }
  auto command = std::make_shared<ExtensionActionCommand>();
  command->action = action;
  command->extension_id = extensionId;
  command->command_id = commandId;
  command->anchor_x = anchor.x;
  command->anchor_y = anchor.y;
  Send(browser, "ExecuteExtensionAction", command);
}

void EngineCommandSender::AddDummyDownload(ChromiumBrowser* browser, const std::u16string& filePath) {
  auto command = std::make_shared<TabTextCommand>();
  command->text = Utf8(filePath);
  Send(browser, "AddDummyDownload", command);
}

void EngineCommandSender::DownloadFromUri(ChromiumBrowser* browser, const std::string& downloadId, const std::u16string& uri,
                                     const std::u16string& path, int32_t maxSize, bool removeHistory, bool removeFilesystem,
                                     const std::u16string& globalStorageId, const std::u16string& actionId,
                                     const std::u16string& eventId, bool dialog) {
  auto command = std::make_shared<DownloadCommand>();
  command->download_id = downloadId;
  command->uri = Utf8(uri);
  command->path = Utf8(path);
  // The command carries the limit in KB as given, while the record made below holds bytes. That
  // product is widened first: 3000000 KB is 3072000000 bytes, more than a 32-bit signed integer
  // holds.
  command->max_size = maxSize;
  command->remove_history = removeHistory;
  command->remove_filesystem = removeFilesystem;
  command->global_storage_id = Utf8(globalStorageId);
  command->action_id = Utf8(actionId);
  command->event_id = Utf8(eventId);
  command->dialog = dialog;
  // "max-size" is in KB; its end comes back as "DownloadFinished".
  downloads_.Remember(downloadId, EngineDownloads::Record{globalStorageId, eventId, std::int64_t{maxSize} * 1024});
  // Sent after the record is stored, so the end of the download finds it however soon it is
  // reported.
  Send(browser, "DownloadFromUri", command);
}

void EngineCommandSender::RemoveBrowsingData(bool cookie, bool cache, bool downloads, bool formdata, bool history, bool passwords,
                                        bool closedPage, int32_t reserved) {
  BrowsingDataCommand command;
  command.cookie = cookie;
  command.cache = cache;
  command.downloads = downloads;
  command.formdata = formdata;
  command.history = history;
  command.passwords = passwords;
  command.closed_page = closedPage;
  command.reserved_int = reserved;
  // With no tab to wait for, the command skips the pending list: without a first channel it is
  // dropped. The reply is discarded unread.
  if (auto channel = FirstChannel()) channel->Send("RemoveBrowsingData", command);
}

// Shared route of the extension commands. Like the browsing data command, a path is sent now or
// not at all, and its reply is not read.
void EngineCommandSender::SendPathToFirstChannel(const char* name, const std::u16string& path) {
  PathCommand command;
  command.path = Utf8(path);
  if (auto channel = FirstChannel()) channel->Send(name, command);
}

void EngineCommandSender::InstallUnpackedExtension(const std::u16string& folder) {
  SendPathToFirstChannel("InstallUnpackedExtension", folder);
}

void EngineCommandSender::InstallPackedExtension(const std::u16string& package) {
  SendPathToFirstChannel("InstallPackedExtension", package);
}

void EngineCommandSender::ClearExtensionIconCache(const std::u16string& resourcePath) {
  SendPathToFirstChannel("ClearExtensionIconCache", resourcePath);
}

void EngineCommandSender::RequestWindowHandle(const std::u16string& token) {
  engine_.ProcessHost().GetChannelOfToken(token)->Send("GetHwnd", TabCommand{});
}

void EngineCommandSender::CreateEngineTab(ChromiumBrowser* browser, int frame, bool isPrivate) {
  // The tab's own channel is set up first, because the command names it by the token of the same
  // frame and kind. The request itself travels on the first channel.
  engine_.ProcessHost().SetChannelOf(browser, engine_.ProcessHost().OpenChannel(frame, isPrivate));
  // Registered before the send, so the request id is already known when the engine answers. The
  // browser's key serves as that id.
  engine_.Browsers().AddRequest(browser->Key());
  NewTabCommand command;
  command.request_id = browser->Key();
  command.is_private = isPrivate;
  command.ipc_token = Utf8(MakeIpcToken(frame, isPrivate));
  // An ordinary tab of frame 1 gets no owner window. Windows keeps only 32 significant bits in a
  // window handle, so the cast loses nothing.
  if (frame != 1 || isPrivate) command.owner_window = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(GetHiddenWindowHandle(u"HiddenWindow")));
  if (auto channel = FirstChannel()) channel->Send("NewTab", command);
}

namespace {

// Accepts a string object or a variant holding a string. The flag tells an empty text from a value
// that is no text at all, since both return an empty string.
std::u16string TextOfValue(IUnknown* value, bool& isText) {
  isText = false;
  if (auto text = UnknownPtr(value).As<YzIString>()) {
    isText = true;
    return GetStdStringFromInterface(text.Get(), u"");
  }
  if (auto variant = UnknownPtr(value).As<YzIVariant>()) {
    LPCWSTR chars = nullptr;
    if (SUCCEEDED(variant->GetString(&chars)) && chars) {
      isText = true;
      return chars;
    }
  }
  return {};
}

// A missing dictionary and a missing key both give a null pointer, so callers can choose their
// default with one test.
UnknownPtr OptionOf(IUnknown* options, LPCWSTR key) {
  auto dictionary = UnknownPtr(options).As<YzIDictionary>();
  UnknownPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return value;
}

// A history entry may be a dictionary of strings or one of general values; a missing key reads as
// empty text in both.
std::u16string EntryText(IUnknown* entry, LPCWSTR key) {
  if (auto texts = UnknownPtr(entry).As<YzIStringDictionary>()) {
    StringPtr value;
    return SUCCEEDED(texts->GetValue(key, value.Put())) ? GetStdStringFromInterface(value.Get(), u"") : u"";
  }
  bool isText = false;
  return TextOfValue(OptionOf(entry, key).Get(), isText);
}

void ReadHistoryList(NavigationList& history, IUnknown* list, bool reversed) {
  auto array = UnknownPtr(list).As<YzIArray>();
  if (!array) return;
  UINT count = 0;
  array->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr entry;
    // Reversing turns a list that starts with the nearest page into one that starts with the
    // oldest: three entries are read as 2, 1, 0. An entry that cannot be read is skipped, so fewer
    // may be added than counted.
    if (FAILED(array->GetAt(reversed ? count - 1 - i : i, entry.Put()))) continue;
    history.emplace_back(EntryText(entry.Get(), u"uri"), EntryText(entry.Get(), u"title"));
  }
}

}  // namespace

void EngineCommandSender::RestoreEngineTab(ChromiumBrowser* browser, IUnknown* options, int frame, bool isPrivate) {
  NavigationList history = browser->History().Entries();
  ReadHistoryList(history, OptionOf(options, u"__back-history").Get(), true);
  std::u16string uri = u"about:blank";
  std::u16string title = u"about:blank";
  if (UnknownPtr uriValue = OptionOf(options, u"uri")) {
    bool isText = false;
    uri = TextOfValue(uriValue.Get(), isText);
    // The address serves as the title unless the options carry one. Without an address both stay
    // the blank page, and a title option is not looked at.
    title = uri;
    if (UnknownPtr titleValue = OptionOf(options, u"title")) title = TextOfValue(titleValue.Get(), isText);
  }
  // Taken before the page itself is appended, so it is that page's index. With two earlier entries
  // it is 2, and the forward entries start at 3.
  const int current = static_cast<int>(history.size());
  history.emplace_back(uri, title);
  ReadHistoryList(history, OptionOf(options, u"__forward-history").Get(), false);
  browser->OnRestoredFromSession(std::move(history), current, uri, title);
  engine_.Browsers().AddRequest(browser->Key());

  RestoredTabCommand command;
  command.request_id = browser->Key();
  // The list was moved into the browser, so entries and index are read back from there. The engine
  // thus receives exactly the history the browser holds.
  for (const auto& [entryUri, entryTitle] : browser->History().Entries()) command.history.emplace_back(Utf8(entryUri), Utf8(entryTitle));
  command.current_index = browser->History().Index();
  command.ipc_token = Utf8(MakeIpcToken(frame, isPrivate));
  if (UnknownPtr agentValue = OptionOf(options, u"init-user-agent-id")) {
    bool isText = false;
    const std::u16string id = TextOfValue(agentValue.Get(), isText);
    // An id that yields no user agent sends an empty one.
    command.user_agent = Utf8(chromium_browser::UserAgentOf(id).value_or(u""));
  }
  if (UnknownPtr securityValue = OptionOf(options, u"security-id")) {
    bool isText = false;
    const std::u16string text = TextOfValue(securityValue.Get(), isText);
    long n = 0;
    std::size_t i = 0;
    // Reads an optional sign and the digits after it, and stops at the first other character. Text
    // without digits gives 0, which turns all three permissions off.
    bool negative = i < text.size() && text[i] == u'-';
    if (negative || (i < text.size() && text[i] == u'+')) ++i;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) n = std::min(n * 10 + (text[i] - u'0'), 0x7FFFFFFFL);
    if (negative) n = -n;
    // Each permission is a bit test, and either bit of 0x06 is enough for plugins. 17 is 0x11 and
    // allows images and scripts; 3 is 0x03 and allows scripts and plugins but no images.
    command.allow_images = (n & 0x10) != 0;
    command.allow_javascript = (n & 0x01) != 0;
    command.allow_plugins = (n & 0x06) != 0;
  } else {
    // Without a security id of its own, the tab takes the client's default permissions.
    command.allow_images = chromium_browser::SettingFlag(u"client.QuickSecurity-Default-LoadPicture");
    command.allow_javascript = chromium_browser::SettingFlag(u"client.QuickSecurity-Default-JavaScript");
    command.allow_plugins = chromium_browser::SettingFlag(u"client.QuickSecurity-Default-PlugIn");
  }
  if (isPrivate) {
    command.is_private = true;
    command.owner_window = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(GetHiddenWindowHandle(u"HiddenWindow")));
  }
  engine_.ProcessHost().SetChannelOf(browser, engine_.ProcessHost().OpenChannel(frame, isPrivate));
  if (auto channel = FirstChannel()) channel->Send("AddRestoredTab", command);
}
