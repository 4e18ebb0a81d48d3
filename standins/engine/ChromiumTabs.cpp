#include "ChromiumTabs.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "NewWindowTargets.h"
#include "ProfileFolders.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace engine_standin {
namespace {


// What a loaded page says about itself, read in the page: the same facts the test mode reads
// from the markup, as JSON text.
constexpr const char* kPageFacts = R"JS((() => {
  const links = [...document.querySelectorAll('link[href]')];
  const rel = (l, w) => (l.getAttribute('rel') || '').toLowerCase().split(/\s+/).includes(w);
  const icon = links.find(l => rel(l, 'icon'));
  const origin = location.origin && location.origin !== 'null' ? location.origin + '/favicon.ico' : '';
  return JSON.stringify({
    title: document.title,
    icon: icon ? icon.href : origin,
    feeds: links.filter(l => rel(l, 'alternate') && /^application\/(rss|atom)\+xml$/i.test(l.type)).map(l => [l.href, l.title]),
    searches: links.filter(l => rel(l, 'search') && /^application\/opensearchdescription\+xml$/i.test(l.type)).map(l => [l.title, l.href]),
    charset: document.characterSet,
    width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight,
    x: Math.round(scrollX), y: Math.round(scrollY)});
})())JS";

// Every page reports its title's changes through a binding of the stand-in's own, since
// headless chromium reports none.
constexpr const char* kTitleBinding = "__tarnwickTitle";
constexpr const char* kTitleWatch = R"JS((() => {
  let last = null;
  const report = () => { if (document.title !== last) { last = document.title; __tarnwickTitle(document.title); } };
  new MutationObserver(report).observe(document, {subtree: true, childList: true, characterData: true});
})())JS";

// window.external.AddSearchProvider(address): a page offers the search engine its OpenSearch
// description describes, the address taken against the page's own.
constexpr const char* kSearchProviderBinding = "__tarnwickSearchProvider";
constexpr const char* kSearchProviderOffer = R"JS((() => {
  const offer = (address) => {
    try { __tarnwickSearchProvider(String(new URL(String(address), location.href))); } catch (e) {}
  };
  try { window.external.AddSearchProvider = offer; } catch (e) {}
})())JS";

// window.ombrixPrivateAPI(name, p1, ..., p5): a promise of the core's answer text.
constexpr const char* kPrivateApiBinding = "__tarnwickPrivateApi";
constexpr const char* kPrivateApi = R"JS((() => {
  const waiting = new Map();
  let next = 0;
  window.__tarnwickPrivateApiAnswer = (id, text) => { const done = waiting.get(id); waiting.delete(id); if (done) done(text); };
  window.ombrixPrivateAPI = (...args) => new Promise(resolve => {
    const id = ++next;
    waiting.set(id, resolve);
    __tarnwickPrivateApi(JSON.stringify({id, args: args.slice(0, 6).map(a => a === undefined ? '' : String(a))}));
  });
})())JS";

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return Json::nullValue;
  return value;
}

// The viewport's picture as Page.captureScreenshot gives it: one drawn in the page's window
// is lossless, as the page at rest is to be seen; one for the core's pixel blocks is a JPEG,
// quicker to take and to send of a whole page.
Json::Value ViewportShot(bool lossless) {
  Json::Value shot;
  shot["format"] = lossless ? "png" : "jpeg";
  if (!lossless) shot["quality"] = 90;
  return shot;
}

// Whether a picture has the view's proportions, to within a pixel's rounding of a scaled frame.
bool HasProportionsOf(int32_t viewWidth, int32_t viewHeight, const BgraImage& picture) {
  if (viewWidth <= 0 || viewHeight <= 0) return true;
  const int64_t across = int64_t{picture.width} * viewHeight - int64_t{picture.height} * viewWidth;
  return std::llabs(across) <= int64_t{viewWidth} + viewHeight;
}

// How long a picture asked for in place of a frame is waited for before it is asked again.
constexpr uint32_t kPictureWaitMs = 1000;

// The timer's procedure has no context of its own; one ChromiumTabs casts in a process.
ChromiumTabs* g_settling = nullptr;

int32_t NavigationTypeOf(const std::string& transition) {
  if (transition == "link") return kNavigateLink;
  if (transition == "form_submit") return 7;
  if (transition == "reload") return kNavigateReload;
  return kNavigateTyped;
}

// The requests the engine holds back to look at: a page's load of an extension description
// always (the core may install it instead), images and documents as the tab's rules ask.
Json::Value FetchPatterns(bool blockImages, bool locked) {
  Json::Value patterns(Json::arrayValue);
  Json::Value extensions;
  extensions["urlPattern"] = "*.si";
  extensions["resourceType"] = "Document";
  patterns.append(extensions);
  if (blockImages) {
    Json::Value images;
    images["resourceType"] = "Image";
    patterns.append(images);
  }
  if (locked) {
    Json::Value documents;
    documents["resourceType"] = "Document";
    patterns.append(documents);
  }
  Json::Value enable;
  enable["patterns"] = patterns;
  return enable;
}

// The test runs' trust anchor (TARNWICK_TEST_TRUST_ANCHOR, a PEM certificate the platform trusts
// for its own transfers) as chromium names a key it is to trust: the Base64 SHA-256 of the
// certificate's public key. Empty without one.
std::string TestAnchorKeyHash() {
  const char* path = std::getenv("TARNWICK_TEST_TRUST_ANCHOR");
  if (!path || !*path) return {};
  std::FILE* file = std::fopen(path, "r");
  if (!file) return {};
  X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (!certificate) return {};
  unsigned char* der = nullptr;
  const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
  X509_free(certificate);
  if (size <= 0) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  const bool hashed = EVP_Digest(der, static_cast<size_t>(size), digest, &digestSize, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!hashed) return {};
  std::string text(4 * ((digestSize + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, static_cast<int>(digestSize));
  return text;
}

bool IsExtensionDescriptionUrl(const std::string& url) { return url.size() >= 4 && url.ends_with(".si"); }

}  // namespace

ChromiumTabs::~ChromiumTabs() {
  for (const auto& [timer, tab] : settleTimers_) KillTimer(nullptr, timer);
  for (const auto& [timer, tab] : inputTimers_) KillTimer(nullptr, timer);
  if (g_settling == this) g_settling = nullptr;
  pipe_.Kill();
}

bool ChromiumTabs::Start(const ChromiumOptions& options, std::string& error) {
  if (access(options.program.c_str(), X_OK) != 0) {
    error = "chromium is not installed at " + options.program +
            " (apt-get install chromium): pages are answered in test mode, not rendered";
    return false;
  }
  if (!options.scaleFactor.empty()) scaleFactor_ = options.scaleFactor;
  std::vector<std::string> arguments{
      "--headless", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-default-apps", "--disable-gpu",
      "--disable-dev-shm-usage", "--mute-audio", "--hide-scrollbars", "--password-store=basic",
      // Chromium makes its own address bar's pop-up as web pages of a renderer at every start,
      // headless too, where nothing shows it: more than half of a start's processor time.
      "--disable-features=WebUIOmniboxPopup,WebUIOmniboxFullPopup,WebUIOmniboxAimPopup",
      "--user-data-dir=" + options.userDataDir};
  if (!options.userAgent.empty()) arguments.push_back("--user-agent=" + options.userAgent);
  if (!options.lang.empty()) arguments.push_back("--lang=" + options.lang);
  // Without a language of its own chromium speaks the user's locale's.
  std::string language = options.lang;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (language.empty() && value && *value) language = value;
  }
  japanese_ = language.rfind("ja", 0) == 0;
  if (!options.scaleFactor.empty()) arguments.push_back("--force-device-scale-factor=" + options.scaleFactor);
  if (options.allowPopups) arguments.push_back("--disable-popup-blocking");
  // Test sites over https (the extension site) are trusted by their key alone, as the platform
  // trusts them.
  if (const std::string key = TestAnchorKeyHash(); !key.empty()) {
    arguments.push_back("--ignore-certificate-errors-spki-list=" + key);
  }
  // Chromium refuses to run as root with its sandbox on: only then (CI) it goes without.
  if (geteuid() == 0) {
    arguments.push_back("--no-sandbox");
    log_("chromium runs as root: started with --no-sandbox");
  }
  arguments.push_back("about:blank");
  const std::string logPath = options.userDataDir + "/chromium.log";
  std::string reason;
  pipe_.OnEvent([this](const std::string& method, const Json::Value& params, const std::string& session) {
    if (method == "Fetch.requestPaused") return OnRequestPaused(params, session);
    if (method == "Page.screencastFrame") return OnFrameArrived(params, session);
    if (method == "Target.attachedToTarget" && !OnAttachedToTarget(params)) return;
    // Told here, as the main thread may be waiting for the press that opened the dialog.
    if (method == "Page.javascriptDialogOpening") buttons_.Forget(session);
    if (!PassesRestore(method, params, session)) return;
    post_([this, method, params, session] { OnEvent(method, params, session); });
  });
  if (!pipe_.Start(options.program, arguments, logPath, reason, ChromiumEnvironment(options.userDataDir))) {
    error = "chromium at " + options.program + " did not start (" + reason + ", see " + logPath +
            "): pages are answered in test mode, not rendered";
    return false;
  }
  if (!pipe_.Call("Browser.getVersion", Json::objectValue, {}, std::chrono::milliseconds(10000))) {
    pipe_.Kill();
    error = "chromium at " + options.program + " did not answer within 10 s (see " + logPath +
            "): pages are answered in test mode, not rendered";
    return false;
  }
  pipe_.Call("Target.setDiscoverTargets", [] {
    Json::Value p;
    p["discover"] = true;
    return p;
  }());
  // Every new page waits for us before it runs: a page that a page opens would otherwise load,
  // and send its first events, before its session is attached and listened to.
  pipe_.Call("Target.setAutoAttach", [] {
    Json::Value p;
    p["autoAttach"] = true;
    p["waitForDebuggerOnStart"] = true;
    p["flatten"] = true;
    return p;
  }());
  // The page of chromium's command line is its own, as the engine's first tab is.
  if (auto targets = pipe_.Call("Target.getTargets")) {
    for (const Json::Value& target : (*targets)["targetInfos"]) {
      if (target["type"].asString() == "page") startTargets_.push_back(target["targetId"].asString());
    }
  }
  if (!options.downloadFolder.empty()) {
    downloads_ = std::make_unique<Downloads>(DownloadStaging(options.userDataDir), options.downloadFolder, log_);
    downloads_->OnLine([this](const std::string& frame, const std::u16string& line) { ShowDownloadLine(frame, line); }, japanese_);
    KeepDownloads("");
  }
  return true;
}

void ChromiumTabs::KeepDownloads(const std::string& context) {
  if (!downloads_) return;
  Json::Value behaviour;
  behaviour["behavior"] = "allowAndName";
  behaviour["downloadPath"] = downloads_->staging();
  behaviour["eventsEnabled"] = true;
  if (!context.empty()) behaviour["browserContextId"] = context;
  if (!pipe_.Call("Browser.setDownloadBehavior", behaviour)) log_("devtools error: chromium keeps no downloads");
}

bool ChromiumTabs::OnAttachedToTarget(const Json::Value& params) {
  const Json::Value& info = params["targetInfo"];
  const std::string session = params["sessionId"].asString();
  if (info["type"].asString() != "page") {
    // Workers and the like are not ours to watch: they go on at once, without us.
    pipe_.Post("Runtime.runIfWaitingForDebugger", Json::objectValue, session);
    Json::Value detach;
    detach["sessionId"] = session;
    pipe_.Post("Target.detachFromTarget", detach);
    return false;
  }
  {
    std::lock_guard lock(attachLock_);
    attachedSessions_[info["targetId"].asString()] = session;
  }
  attached_.notify_all();
  return true;
}

std::string ChromiumTabs::AddressOf(const std::string& target) {
  // A page held at its start has no address yet; it names the one it goes to as it starts.
  Json::Value asked;
  asked["targetId"] = target;
  for (int attempt = 0; attempt < 200; ++attempt) {
    auto info = pipe_.Call("Target.getTargetInfo", asked);
    if (!info) break;
    const std::string url = (*info)["targetInfo"]["url"].asString();
    if (!url.empty() && url != "about:blank") return url;
    usleep(10000);
  }
  return "about:blank";
}

std::string ChromiumTabs::SessionOf(const std::string& target) {
  std::unique_lock lock(attachLock_);
  std::string session;
  attached_.wait_for(lock, std::chrono::milliseconds(10000), [&] {
    auto it = attachedSessions_.find(target);
    if (it == attachedSessions_.end()) return false;
    session = it->second;
    attachedSessions_.erase(it);
    return true;
  });
  return session;
}

std::optional<Json::Value> ChromiumTabs::Call(Tab& tab, const std::string& method, const Json::Value& params) {
  std::string error;
  auto result = pipe_.Call(method, params, tab.session, std::chrono::milliseconds(10000), &error);
  if (!result) log_("devtools error: " + error);
  return result;
}

ChromiumTabs::Tab* ChromiumTabs::BySession(const std::string& session) {
  for (auto& [id, tab] : tabs_) {
    if (tab.session == session) return &tab;
  }
  return nullptr;
}

ChromiumTabs::Tab* ChromiumTabs::ById(uint32_t tab) {
  auto it = tabs_.find(tab);
  return it == tabs_.end() ? nullptr : &it->second;
}

bool ChromiumTabs::OpenTab(uint32_t id, bool isPrivate, const std::string& frame) {
  if (isPrivate && privateContext_.empty()) {
    if (auto context = pipe_.Call("Target.createBrowserContext")) privateContext_ = (*context)["browserContextId"].asString();
    // A context of its own keeps no downloads until told to: a private tab's go where the
    // others' go.
    if (!privateContext_.empty()) KeepDownloads(privateContext_);
  }
  Tab tab;
  tab.id = id;
  tab.context = isPrivate ? privateContext_ : std::string();
  tab.target = CreateTargetIn(frame, tab.context, tab.window);
  return !tab.target.empty() && Attach(tab);
}

std::string ChromiumTabs::CreateTargetIn(const std::string& frame, const std::string& context, int32_t& window) {
  Json::Value create;
  create["url"] = "about:blank";
  // Behind the shown tab, which stays drawn: chromium draws no frame of a page that another
  // displaced in its window. The core shows a tab through Show, which brings it to the front.
  create["background"] = true;
  if (!context.empty()) create["browserContextId"] = context;
  const auto known = frameWindows_.find(frame);
  if (known == frameWindows_.end()) {
    // The general context's first frame takes chromium's own first window, which its first page
    // keeps open.
    create["newWindow"] = !context.empty() || startWindowTaken_;
    if (context.empty()) startWindowTaken_ = true;
  } else if (lastWindows_[context] != known->second) {
    // Chromium puts a new tab into the window last activated, and only a window's return from
    // being minimised activates it: the tab shown there is hidden for that moment.
    Json::Value state;
    state["windowId"] = known->second;
    state["bounds"]["windowState"] = "minimized";
    pipe_.Call("Browser.setWindowBounds", state);
    state["bounds"]["windowState"] = "normal";
    if (!pipe_.Call("Browser.setWindowBounds", state)) {
      log_("devtools error: chromium's window " + std::to_string(known->second) + " was not activated");
    }
  }
  std::string error;
  auto created = pipe_.Call("Target.createTarget", create, {}, std::chrono::milliseconds(10000), &error);
  if (!created) {
    log_("devtools error: " + error);
    return {};
  }
  const std::string target = (*created)["targetId"].asString();
  window = WindowOf(target);
  if (known == frameWindows_.end()) frameWindows_[frame] = window;
  else if (window != known->second) log_("target " + target + " opened in another window than its frame's");
  lastWindows_[context] = window;
  return target;
}

int32_t ChromiumTabs::WindowOf(const std::string& target) {
  Json::Value asked;
  asked["targetId"] = target;
  const auto window = pipe_.Call("Browser.getWindowForTarget", asked);
  return window ? (*window)["windowId"].asInt() : 0;
}

void ChromiumTabs::ForgetWindowOf(const Tab& closed) {
  for (const auto& [id, tab] : tabs_) {
    if (tab.id != closed.id && tab.window == closed.window) return;
  }
  std::erase_if(frameWindows_, [&](const auto& entry) { return entry.second == closed.window; });
  if (lastWindows_[closed.context] == closed.window) lastWindows_[closed.context] = 0;
}

bool ChromiumTabs::NeighbourShown(const Tab& tab) const {
  for (const auto& [id, other] : tabs_) {
    if (id != tab.id && other.window == tab.window && other.shown) return true;
  }
  return false;
}

bool ChromiumTabs::Attach(Tab& tab) {
  tab.history = std::make_unique<TestTab>(tab.id, nullptr);
  if (tab.session.empty()) tab.session = SessionOf(tab.target);
  if (tab.session.empty()) {
    log_("devtools error: target " + tab.target + " was not attached within 10 s");
    return false;
  }
  const uint32_t id = tab.id;
  Tab& kept = tabs_[id] = std::move(tab);
  // A page held at its start answers nothing before it runs, so the listening is asked for
  // without waiting; chromium serves a session's commands in order, all before the page starts.
  const auto send = [this, &kept](const char* method, const Json::Value& params = Json::objectValue) {
    const std::string name = method;
    pipe_.CallLater(method, params, kept.session, [this, name](std::optional<Json::Value> result, const std::string& error) {
      if (!result) log_("devtools error: " + name + ": " + error);
    });
  };
  for (const char* domain : {"Page.enable", "Runtime.enable", "Network.enable"}) send(domain);
  send("Fetch.enable", FetchPatterns(false, false));
  for (const auto& [name, source] : {std::pair{kTitleBinding, kTitleWatch}, std::pair{kPrivateApiBinding, kPrivateApi},
                                     std::pair{kSearchProviderBinding, kSearchProviderOffer}}) {
    Json::Value binding;
    binding["name"] = name;
    send("Runtime.addBinding", binding);
    Json::Value script;
    script["source"] = source;
    send("Page.addScriptToEvaluateOnNewDocument", script);
    // The page already there gets it too.
    Json::Value now;
    now["expression"] = source;
    send("Runtime.evaluate", now);
  }
  WatchPageCommands(kept);
  send("Runtime.runIfWaitingForDebugger");
  SetViewport(id, kept.viewWidth, kept.viewHeight);
  return true;
}

void ChromiumTabs::OnPrivateApi(Tab& tab, const std::string& payload) {
  const Json::Value call = ParseJson(payload);
  NativeOmbrixPrivateAPIPayload request;
  request.tab_id = tab.id;
  for (const Json::Value& argument : call["args"]) request.arguments.push_back(Wide(argument.asString()));
  while (request.arguments.size() < 6) request.arguments.emplace_back();
  // The page's promise is settled once the core has answered; the page may have gone by then.
  auto settle = [this, id = tab.id, callId = call["id"].asInt()](const std::string& reply) {
    Tab* page = ById(id);
    if (!page) return;
    std::u16string answer;
    if (!ReadTextReply(reply.data(), reply.size(), answer)) answer.clear();
    Json::Value resolve;
    resolve["expression"] = "__tarnwickPrivateApiAnswer(" + std::to_string(callId) + ", " +
                            Json::valueToQuotedString(tw::Utf16ToUtf8(answer).c_str()) + ")";
    pipe_.Post("Runtime.evaluate", resolve, page->session);
  };
  if (!request_) return settle({});
  request_(tab.id, MakeMessage("NativeOmbrixPrivateAPI", request), std::move(settle));
}

void ChromiumTabs::CloseTab(uint32_t id) {
  Tab* tab = ById(id);
  if (!tab) return;
  blocks_.DropTab(id);
  if (tab->settleTimer) {
    KillTimer(nullptr, tab->settleTimer);
    settleTimers_.erase(tab->settleTimer);
  }
  if (tab->inputTimer) {
    KillTimer(nullptr, tab->inputTimer);
    inputTimers_.erase(tab->inputTimer);
  }
  DropScriptsAfterInput(*tab);
  ForgetWindowOf(*tab);
  Json::Value close;
  close["targetId"] = tab->target;
  pipe_.Post("Target.closeTarget", close);
  tabs_.erase(id);
  pendingMenus_.erase(id);
}

bool ChromiumTabs::PassesRestore(const std::string& method, const Json::Value& params, const std::string& session) {
  if (method == "Page.screencastFrame" || session.empty()) return true;
  std::lock_guard lock(restoreLock_);
  auto it = restoring_.find(session);
  if (it == restoring_.end()) return true;
  // A restored entry's load counts from its commit on: the blank page the target started with
  // may still be finishing its own.
  if (method == "Page.frameNavigated" && !params["frame"].isMember("parentId") &&
      params["frame"]["url"].asString() != "about:blank") {
    it->second.committed = true;
  } else if (method == "Page.loadEventFired" && it->second.committed) {
    it->second.committed = false;
    ++it->second.loads;
    restoreLoaded_.notify_all();
  }
  return false;
}

void ChromiumTabs::Restore(uint32_t id, const std::vector<std::pair<std::string, std::string>>& entries, int32_t current) {
  Tab* tab = ById(id);
  if (!tab || entries.empty()) return;
  current = std::clamp<int32_t>(current, 0, static_cast<int32_t>(entries.size()) - 1);
  const bool currentIsLast = current == static_cast<int32_t>(entries.size()) - 1;
  const std::size_t silent = currentIsLast ? entries.size() - 1 : entries.size();
  {
    std::lock_guard lock(restoreLock_);
    restoring_[tab->session] = RestoreProgress{};
  }
  for (std::size_t i = 0; i < silent; ++i) {
    Json::Value navigate;
    navigate["url"] = entries[i].first;
    navigate["transitionType"] = "typed";
    Call(*tab, "Page.navigate", navigate);
    // Each entry loads to its end before the next: a load cut short leaves no entry, and one
    // still running would report itself after the restore.
    std::unique_lock lock(restoreLock_);
    if (!restoreLoaded_.wait_for(lock, std::chrono::milliseconds(5000), [&] { return restoring_[tab->session].loads > static_cast<int>(i); })) {
      log_("restored entry " + entries[i].first + " of tab " + std::to_string(id) + " did not finish loading within 5 s");
      restoring_[tab->session] = RestoreProgress{static_cast<int>(i) + 1, false};
    }
    lock.unlock();
    // The blank page the target started with is no entry of the restored list.
    if (i == 0) Call(*tab, "Page.resetNavigationHistory");
  }
  {
    std::lock_guard lock(restoreLock_);
    restoring_.erase(tab->session);
  }
  tab->restored = true;
  if (currentIsLast) return Navigate(id, entries.back().first);
  auto history = Call(*tab, "Page.getNavigationHistory");
  if (!history || static_cast<int32_t>((*history)["entries"].size()) <= current) {
    log_("chromium kept no history for the restored tab " + std::to_string(id) + ": its current entry is loaded alone");
    return Navigate(id, entries[static_cast<std::size_t>(current)].first);
  }
  Json::Value go;
  go["entryId"] = (*history)["entries"][static_cast<Json::ArrayIndex>(current)]["id"];
  Call(*tab, "Page.navigateToHistoryEntry", go);
}

void ChromiumTabs::Navigate(uint32_t id, const std::string& address) {
  Tab* tab = ById(id);
  if (!tab) return;
  Json::Value navigate;
  navigate["url"] = address;
  navigate["transitionType"] = "typed";
  Call(*tab, "Page.navigate", navigate);
}

void ChromiumTabs::GoToOffset(uint32_t id, int32_t offset) {
  Tab* tab = ById(id);
  if (!tab || offset == 0) return;
  auto history = Call(*tab, "Page.getNavigationHistory");
  if (!history) return;
  const int64_t target = (*history)["currentIndex"].asInt64() + offset;
  const Json::Value& entries = (*history)["entries"];
  if (target < 0 || target >= static_cast<int64_t>(entries.size())) return;
  Json::Value go;
  go["entryId"] = entries[static_cast<Json::ArrayIndex>(target)]["id"];
  Call(*tab, "Page.navigateToHistoryEntry", go);
}

void ChromiumTabs::Reload(uint32_t id, bool ignoreCache) {
  if (Tab* tab = ById(id)) {
    Json::Value reload;
    reload["ignoreCache"] = ignoreCache;
    Call(*tab, "Page.reload", reload);
  }
}

void ChromiumTabs::Stop(uint32_t id) {
  if (Tab* tab = ById(id)) Call(*tab, "Page.stopLoading");
}

void ChromiumTabs::ClearHistory(uint32_t id) {
  Tab* tab = ById(id);
  if (!tab) return;
  Call(*tab, "Page.resetNavigationHistory");
  emit_(id, tab->history->ClearHistory());
}

namespace {

// The value of a Runtime.evaluate answer as JSON text: "null" for undefined or a failed call,
// the exception's text when the script threw.
std::string EvaluationText(const std::optional<Json::Value>& result) {
  if (!result) return "null";
  if (result->isMember("exceptionDetails")) {
    const Json::Value& details = (*result)["exceptionDetails"];
    const std::string text = details["exception"].get("description", details.get("text", "")).asString();
    return Json::valueToQuotedString(text.c_str());
  }
  const Json::Value& value = (*result)["result"];
  if (!value.isMember("value")) return "null";
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value["value"]);
}

Json::Value EvaluationOf(const std::string& script) {
  Json::Value evaluate;
  evaluate["expression"] = script;
  evaluate["returnByValue"] = true;
  evaluate["awaitPromise"] = true;
  return evaluate;
}

}  // namespace

std::string ChromiumTabs::Evaluate(uint32_t id, const std::string& script) {
  Tab* tab = ById(id);
  if (!tab) return "null";
  return EvaluationText(Call(*tab, "Runtime.evaluate", EvaluationOf(script)));
}

void ChromiumTabs::EvaluateLater(uint32_t id, const std::string& script, std::function<void(const std::string& json)> done) {
  Tab* tab = ById(id);
  if (!tab) return done("null");
  // A page's own thread runs a script after the input it was given before: chromium runs one at
  // once, ahead of a press or a release still held here or on its way with the moves behind it,
  // and a selection made by a drag was not there yet for the script asked on its release.
  if (InputBusy(*tab)) {
    tab->scriptsAfterInput.emplace_back(script, std::move(done));
    return;
  }
  pipe_.CallLater("Runtime.evaluate", EvaluationOf(script), tab->session,
                  [this, done](std::optional<Json::Value> result, const std::string& error) {
                    if (!result) log_("devtools error: Runtime.evaluate: " + error);
                    const std::string text = EvaluationText(result);
                    post_([done, text] { done(text); });
                  });
}

void ChromiumTabs::DropScriptsAfterInput(Tab& tab) {
  for (auto& [script, done] : std::exchange(tab.scriptsAfterInput, {})) done("null");
}

void ChromiumTabs::RemoveBrowsingData(bool cookies, bool cache, bool history) {
  // Cookies and cache belong to the general context; any tab's session reaches them.
  if (tabs_.empty()) return;
  Tab& any = tabs_.begin()->second;
  if (cookies) Call(any, "Network.clearBrowserCookies");
  if (cache) Call(any, "Network.clearBrowserCache");
  if (history) log_("browsing history removed from every tab");
}

void ChromiumTabs::SetUserAgent(uint32_t id, const std::string& userAgent) {
  if (Tab* tab = ById(id)) {
    Json::Value agent;
    agent["userAgent"] = userAgent;
    Call(*tab, "Network.setUserAgentOverride", agent);
  }
}

void ChromiumTabs::SetScriptsEnabled(uint32_t id, bool enabled) {
  if (Tab* tab = ById(id)) {
    Json::Value disabled;
    disabled["value"] = !enabled;
    Call(*tab, "Emulation.setScriptExecutionDisabled", disabled);
  }
}


void ChromiumTabs::UpdateFetch(Tab& tab) {
  Interception rules;
  {
    std::lock_guard lock(interceptLock_);
    rules = intercepts_[tab.session];
  }
  Call(tab, "Fetch.enable", FetchPatterns(rules.blockImages, rules.locked));
}

void ChromiumTabs::SetImagesEnabled(uint32_t id, bool enabled) {
  Tab* tab = ById(id);
  if (!tab) return;
  {
    std::lock_guard lock(interceptLock_);
    Interception& rules = intercepts_[tab->session];
    if (rules.blockImages == !enabled && rules.tab == id) return;
    rules.tab = id;
    rules.target = tab->target;
    rules.blockImages = !enabled;
  }
  UpdateFetch(*tab);
}

void ChromiumTabs::SetNavigationLock(uint32_t id, bool locked, const std::string& address) {
  Tab* tab = ById(id);
  if (!tab) return;
  {
    std::lock_guard lock(interceptLock_);
    Interception& rules = intercepts_[tab->session];
    rules.tab = id;
    rules.target = tab->target;
    rules.locked = locked;
    rules.lockUrl = address.empty() ? tab->history->CurrentUrl() : address;
  }
  UpdateFetch(*tab);
}

void ChromiumTabs::OnRequestPaused(const Json::Value& params, const std::string& session) {
  Interception rules;
  {
    std::lock_guard lock(interceptLock_);
    auto it = intercepts_.find(session);
    if (it != intercepts_.end()) rules = it->second;
  }
  Json::Value request;
  request["requestId"] = params["requestId"];
  const std::string type = params["resourceType"].asString();
  const std::string url = params["request"]["url"].asString();
  if (type == "Document" && IsExtensionDescriptionUrl(url)) {
    // The core decides on its UI thread; the request waits meanwhile, as the page would in
    // the engine's own window. Taken by the core, the page stays where it is.
    post_([this, session, request, url] { AskAboutExtension(session, request, url); });
    return;
  }
  if (type == "Image" && rules.blockImages) {
    request["errorReason"] = "BlockedByClient";
    return pipe_.Post("Fetch.failRequest", request, session);
  }
  if (type == "Document" && rules.locked && params["frameId"].asString() == rules.target && url != rules.lockUrl) {
    request["errorReason"] = "Aborted";
    pipe_.Post("Fetch.failRequest", request, session);
    const uint32_t opener = rules.tab;
    post_([this, opener, url] { OpenBeside(opener, url); });
    return;
  }
  pipe_.Post("Fetch.continueRequest", request, session);
}

void ChromiumTabs::AskAboutExtension(const std::string& session, const Json::Value& request, const std::string& url) {
  Tab* tab = BySession(session);
  auto go = [this, session, request](bool taken) {
    Json::Value answer = request;
    if (taken) answer["errorReason"] = "Aborted";
    pipe_.Post(taken ? "Fetch.failRequest" : "Fetch.continueRequest", answer, session);
  };
  if (!tab || !request_) return go(false);
  ExtensionPackageNavigationPayload navigation;
  navigation.tab_id = tab->id;
  navigation.uri = Wide(url);
  request_(tab->id, MakeMessage("ExtensionPackageNavigation", navigation), [go](const std::string& reply) {
    bool taken = false;
    if (!ReadBoolReply(reply.data(), reply.size(), taken)) taken = false;
    go(taken);
  });
}

void ChromiumTabs::OpenBeside(uint32_t openerId, const std::string& url) {
  Tab* opener = ById(openerId);
  if (!opener || !adopt_) return;
  // Beside its opener, in the opener's frame.
  std::string frame;
  for (const auto& [key, window] : frameWindows_) {
    if (window == opener->window) frame = key;
  }
  Tab opened;
  opened.context = opener->context;
  opened.target = CreateTargetIn(frame, opened.context, opened.window);
  if (opened.target.empty()) return;
  std::string token;
  opened.id = adopt_(openerId, token);
  if (!Attach(opened)) return;
  TabCreatedPayload announced;
  announced.tab_id = opened.id;
  announced.url = Wide(url);
  announced.opener_tab_id = openerId;
  announced.ipc_token = token;
  emit_(opened.id, {MakeMessage("TabCreated", announced)});
  Navigate(opened.id, url);
}

void ChromiumTabs::SetZoom(uint32_t id, int32_t percent) {
  Tab* tab = ById(id);
  if (!tab || percent <= 0) return;
  tab->zoom = percent;
  zooms_.Set(tab->history->CurrentUrl(), percent);
  // Chromium may cast no frame of the page it lays out again, as at a resize: the picture at
  // the new zoom is taken once.
  if (ApplyViewport(*tab) && tab->shown) PictureInsteadOfFrame(*tab, true);
  tab->history->set_zoom(percent);
  emit_(id, tab->history->TabInfo());
}

void ChromiumTabs::ScrollTo(uint32_t id, int32_t x, int32_t y, bool relative) {
  Tab* tab = ById(id);
  if (!tab) return;
  const std::string script = std::string(relative ? "scrollBy(" : "scrollTo(") + std::to_string(x) + "," + std::to_string(y) +
                             "); JSON.stringify([Math.round(scrollX), Math.round(scrollY), "
                             "document.documentElement.scrollWidth, document.documentElement.scrollHeight])";
  const Json::Value facts = ParseJson(ParseJson(Evaluate(id, script)).asString());
  if (!facts.isArray() || facts.size() != 4) return;
  tab->contentSize = {facts[2].asInt(), facts[3].asInt()};
  const std::pair<int32_t, int32_t> offset{facts[0].asInt(), facts[1].asInt()};
  if (offset == tab->scroll) return;
  tab->scroll = offset;
  ScrollOffsetChangedPayload changed;
  changed.tab_id = id;
  changed.scroll_position = offset;
  changed.content_size = tab->contentSize;
  emit_(id, {MakeMessage("ScrollOffsetChanged", changed)});
}

void ChromiumTabs::SetViewport(uint32_t id, int32_t width, int32_t height) {
  Tab* tab = ById(id);
  if (!tab || width <= 0 || height <= 0) return;
  tab->viewWidth = width;
  tab->viewHeight = height;
  ApplyViewport(*tab);
  // Headless chromium draws no more than its window holds: the window takes the view's size,
  // and the band of it that chromium keeps. The window is the shown tab's: a tab behind it
  // leaves it as it is.
  if (tab->window && !NeighbourShown(*tab)) {
    Json::Value bounds;
    bounds["windowId"] = tab->window;
    bounds["bounds"]["width"] = width;
    bounds["bounds"]["height"] = height + windowBand_;
    pipe_.Call("Browser.setWindowBounds", bounds);
  }
  // Chromium leaves a picture asked while its window changes size unanswered for good.
  SendInput(*tab, tab->input.Release());
}

Json::Value ChromiumTabs::ViewportMetrics(const Tab& tab) const {
  const ZoomedView view = ZoomView(tab.viewWidth, tab.viewHeight, std::atof(scaleFactor_.c_str()), tab.zoom);
  Json::Value metrics;
  metrics["width"] = view.width;
  metrics["height"] = view.height;
  metrics["deviceScaleFactor"] = view.scale;
  metrics["mobile"] = false;
  return metrics;
}

bool ChromiumTabs::ApplyViewport(Tab& tab) {
  return Call(tab, "Emulation.setDeviceMetricsOverride", ViewportMetrics(tab)).has_value();
}

void ChromiumTabs::ApplyViewportAfterPicture(const Tab& tab, uint64_t ticket) {
  pipe_.CallLater("Emulation.setDeviceMetricsOverride", ViewportMetrics(tab), tab.session,
                  [this, id = tab.id, ticket](std::optional<Json::Value>, const std::string&) {
                    post_([this, id, ticket] {
                      if (Tab* tab = ById(id)) SendInput(*tab, tab->input.PictureDone(ticket, GetTickCount()));
                    });
                  });
}

uint64_t ChromiumTabs::PictureAsked(Tab& tab) { return tab.input.PictureAsked(GetTickCount()); }

bool ChromiumTabs::Screenshot(Tab& tab, bool wholePage, BgraImage& image, bool lossless) {
  Json::Value shot = ViewportShot(lossless);
  if (wholePage) {
    auto metrics = Call(tab, "Page.getLayoutMetrics");
    if (!metrics) return false;
    const Json::Value& size = (*metrics)["cssContentSize"];
    const int32_t width = std::max(1, static_cast<int32_t>(size["width"].asDouble()));
    int32_t height = std::max(1, static_cast<int32_t>(size["height"].asDouble()));
    if (height > kCaptureHeightLimit) {
      log_("capture of tab " + std::to_string(tab.id) + " cut at " + std::to_string(kCaptureHeightLimit) + " of " +
           std::to_string(height) + " pixels");
      height = kCaptureHeightLimit;
    }
    shot["captureBeyondViewport"] = true;
    shot["clip"]["x"] = 0;
    shot["clip"]["y"] = 0;
    shot["clip"]["width"] = width;
    shot["clip"]["height"] = height;
    shot["clip"]["scale"] = 1;
  }
  buttons_.WaitForNone(tab.session, std::chrono::milliseconds(HeldInput::kWaitMs));
  const uint64_t ticket = PictureAsked(tab);
  // Chromium puts back the metrics it held when the picture began once the picture is done,
  // however late that is: the view is asked for again then, and the input waits until then,
  // not only until this wait gives up. Asked again at the give-up, it would be undone by the
  // late picture, and the page left under an old zoom or the picture's own scale for good.
  struct Answer {
    std::mutex lock;
    std::condition_variable done;
    std::optional<std::string> data;  // empty once the asking failed
  };
  const auto answer = std::make_shared<Answer>();
  pipe_.CallLater("Page.captureScreenshot", shot, tab.session,
                  [this, id = tab.id, ticket, answer](std::optional<Json::Value> result, const std::string& error) {
                    if (!result) log_("devtools error: Page.captureScreenshot: " + error);
                    {
                      std::lock_guard hold(answer->lock);
                      answer->data = result ? (*result)["data"].asString() : std::string();
                    }
                    answer->done.notify_all();
                    post_([this, id, ticket] {
                      if (Tab* taken = ById(id)) ApplyViewportAfterPicture(*taken, ticket);
                    });
                  });
  std::unique_lock hold(answer->lock);
  if (!answer->done.wait_for(hold, std::chrono::milliseconds(HeldInput::kWaitMs), [&] { return answer->data.has_value(); })) {
    log_("devtools error: Page.captureScreenshot: no answer");
    // Chromium may never answer it (its window changed size meanwhile) and keep the picture's
    // emulation: the view is asked for now as well, and once more should the answer still come.
    pipe_.Post("Emulation.setDeviceMetricsOverride", ViewportMetrics(tab), tab.session);
    return false;
  }
  return !answer->data->empty() && DecodePictureBase64(*answer->data, image);
}

void ChromiumTabs::SendImage(uint32_t id, const char* messageName) {
  Tab* tab = ById(id);
  if (!tab) return;
  const std::string name = messageName;
  // Chromium leaves the picture of a tab behind the shown one unanswered until that tab is
  // drawn, which a cast of its own has it do; its frames are not shown.
  const bool behind = !tab->shown;
  if (behind) {
    Json::Value cast;
    cast["format"] = "jpeg";
    cast["maxWidth"] = tab->viewWidth;
    cast["maxHeight"] = tab->viewHeight;
    Call(*tab, "Page.startScreencast", cast);
  }
  BgraImage image;
  if (!Screenshot(*tab, name == "TakeCaptureFull", image)) log_("no picture of tab " + std::to_string(id) + " for " + name);
  if (behind) Call(*tab, "Page.stopScreencast");
  if (name == "ThumbnailCreated") image = Shrunk(image, 4);
  EmitImage(id, messageName, image);
}

void ChromiumTabs::EmitImage(uint32_t id, const char* messageName, const BgraImage& image) {
  const TabImagePayload block = blocks_.FillPixels(messageName, id, image.width, image.height, image.pixels.data());
  emit_(id, {MakeMessage(messageName, block)});
}

void ChromiumTabs::SendThumbnailLater(Tab& tab) {
  // A picture is not asked while a press or a release is on its way: the waiting one then. Nor
  // is one of a tab behind the shown one, which chromium answers only while that tab is cast.
  if (buttons_.Any(tab.session) || !tab.shown) return SendImage(tab.id, "ThumbnailCreated");
  const uint64_t ticket = PictureAsked(tab);
  tab.thumbnailTicket = ticket;
  pipe_.CallLater("Page.captureScreenshot", ViewportShot(false), tab.session,
                  [this, id = tab.id, ticket](std::optional<Json::Value> result, const std::string& error) {
                    if (!result) log_("devtools error: Page.captureScreenshot: " + error);
                    post_([this, id, ticket, data = result ? (*result)["data"].asString() : std::string()] {
                      Tab* taken = ById(id);
                      if (!taken) return;
                      if (taken->thumbnailTicket == ticket) taken->thumbnailTicket = 0;
                      ApplyViewportAfterPicture(*taken, ticket);
                      BgraImage image;
                      if (data.empty() || !DecodePictureBase64(data, image))
                        log_("no picture of tab " + std::to_string(id) + " for ThumbnailCreated");
                      EmitImage(id, "ThumbnailCreated", Shrunk(image, 4));
                    });
                  });
}

void ChromiumTabs::Show(uint32_t id, int32_t width, int32_t height) {
  Tab* tab = ById(id);
  if (!tab) return;
  const bool resized = width != tab->viewWidth || height != tab->viewHeight;
  // A cast already running goes on as it is; one of another size starts again at the new size.
  if (tab->shown && !resized) return;
  if (tab->shown) Call(*tab, "Page.stopScreencast");
  if (resized) SetViewport(id, width, height);
  // The window shows another tab's picture, or this one's at another size: the cast starts
  // afresh, its first frame a change.
  tab->settling = FrameSettling{};
  tab->atRest = false;
  Json::Value cast;
  cast["format"] = "jpeg";
  cast["quality"] = 80;
  cast["maxWidth"] = tab->viewWidth;
  cast["maxHeight"] = tab->viewHeight;
  cast["everyNthFrame"] = 1;
  tab->shown = true;
  // A tab shares its window with the other tabs of its frame, where the one in front is the
  // only one drawn: the shown tab comes to the front of its window.
  Call(*tab, "Page.bringToFront");
  Call(*tab, "Page.startScreencast", cast);
  // A page that does not change casts no frame at its new size, and a hidden tab's last frame
  // was drawn at the size it had then: its picture at the new size is taken once. A cast does
  // not always begin with a frame of a page that does not change either: a tab opened behind,
  // shown at last, stayed white at times. The picture is asked for and drawn when it comes,
  // without waiting: the new tab's acknowledgement, and with it the core's first address, would
  // wait for a whole first picture of the new renderer.
  PictureInsteadOfFrame(*tab, true);
}

void ChromiumTabs::Hide(uint32_t id) {
  Tab* tab = ById(id);
  if (!tab || !tab->shown) return;
  tab->shown = false;
  Call(*tab, "Page.stopScreencast");
}

void ChromiumTabs::Mouse(uint32_t id, const std::string& type, int32_t x, int32_t y, const std::string& button,
                         int32_t clicks, int32_t modifiers, int32_t deltaX, int32_t deltaY) {
  Tab* tab = ById(id);
  if (!tab) return;
  Json::Value event;
  event["type"] = type;
  // A zoomed page lays out in pixels larger than the window's.
  event["x"] = x * 100.0 / tab->zoom;
  event["y"] = y * 100.0 / tab->zoom;
  event["button"] = button;
  event["clickCount"] = clicks;
  event["modifiers"] = modifiers;
  if (type == "mouseWheel") {
    event["deltaX"] = deltaX;
    event["deltaY"] = deltaY;
  }
  const bool pressOrRelease = type == "mousePressed" || type == "mouseReleased";
  SendInput(*tab, tab->input.Input(GetTickCount(), {"Input.dispatchMouseEvent", event}, pressOrRelease));
}

bool ChromiumTabs::InputBusy(const Tab& tab) const { return tab.input.holding() || buttons_.Any(tab.session); }

void ChromiumTabs::SendInput(Tab& tab, std::vector<HeldInput::Message> ready) {
  for (const auto& [method, params] : ready) {
    const std::string type = params.get("type", "").asString();
    if (method != "Input.dispatchMouseEvent" || (type != "mousePressed" && type != "mouseReleased")) {
      pipe_.Post(method, params, tab.session);
      continue;
    }
    const uint64_t ticket = buttons_.Sent(tab.session);
    pipe_.CallLater(method, params, tab.session,
                    [this, id = tab.id, session = tab.session, ticket](std::optional<Json::Value>, const std::string&) {
                      buttons_.Answered(session, ticket);
                      post_([this, id] {
                        if (Tab* answered = ById(id)) SendInput(*answered, {});
                      });
                    });
  }
  if (tab.input.holding()) {
    if (tab.inputTimer) return;
    g_settling = this;
    const uint32_t until = tab.input.UntilGivenUp(GetTickCount()).value_or(0);
    tab.inputTimer = SetTimer(nullptr, 0, std::max<uint32_t>(1, until), &ChromiumTabs::OnInputTimer);
    if (tab.inputTimer) inputTimers_[tab.inputTimer] = tab.id;
    return;
  }
  if (buttons_.Any(tab.session)) return;
  const uint32_t id = tab.id;
  for (auto& [script, done] : std::exchange(tab.scriptsAfterInput, {})) EvaluateLater(id, script, std::move(done));
  if (!ById(id)) return;
  if (std::exchange(tab.pictureAfterInput, false)) PictureInsteadOfFrame(tab, std::exchange(tab.freshPictureAfterInput, false));
  if (Tab* settling = ById(id); settling && std::exchange(settling->settleAfterInput, false)) Settle(id);
}

void ChromiumTabs::OnInputTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (!g_settling) return;
  const auto it = g_settling->inputTimers_.find(timer);
  if (it == g_settling->inputTimers_.end()) return;
  Tab* tab = g_settling->ById(it->second);
  g_settling->inputTimers_.erase(it);
  if (!tab) return;
  tab->inputTimer = 0;
  g_settling->SendInput(*tab, tab->input.Ready(GetTickCount()));
}

void ChromiumTabs::Key(uint32_t id, bool down, int32_t virtualKey, int32_t modifiers) {
  Tab* tab = ById(id);
  if (!tab) return;
  if (down) tab->characters.OnKeyDown(virtualKey);
  // A character without a key of its own comes as its WM_CHAR alone.
  if (virtualKey == kPacketKey) return;
  SendInput(*tab, tab->input.Input(GetTickCount(), {"Input.dispatchKeyEvent", KeyEvent(down, virtualKey, modifiers)}, TypingWaits(*tab)));
}

void ChromiumTabs::Character(uint32_t id, char16_t unit, int32_t modifiers, bool composed) {
  Tab* tab = ById(id);
  if (!tab) return;
  const auto character = composed ? tab->characters.OnComposedCharacter(unit) : tab->characters.OnCharacter(unit, modifiers);
  if (!character) return;
  SendInput(*tab, tab->input.Input(GetTickCount(), {character->committed ? "Input.insertText" : "Input.dispatchKeyEvent", character->params}, TypingWaits(*tab)));
}

void ChromiumTabs::Text(uint32_t id, const std::string& text) {
  Tab* tab = ById(id);
  if (!tab || text.empty()) return;
  Json::Value insert;
  insert["text"] = text;
  SendInput(*tab, tab->input.Input(GetTickCount(), {"Input.insertText", insert}, TypingWaits(*tab)));
}

void ChromiumTabs::OnFrameArrived(const Json::Value& params, const std::string& session) {
  // Answered as it comes, so that chromium makes the next frame while this one is drawn; a frame
  // the main thread has not taken up yet gives way to the newer one, so none waits behind another.
  Json::Value ack;
  ack["sessionId"] = params["sessionId"];
  pipe_.Post("Page.screencastFrameAck", ack, session);
  bool waiting;
  {
    std::lock_guard lock(castLock_);
    Json::Value& latest = castFrames_[session];
    waiting = !latest.isNull();
    latest = params;
  }
  if (waiting) return;
  PostPicture([this, session] {
    Json::Value latest;
    {
      std::lock_guard lock(castLock_);
      auto it = castFrames_.find(session);
      if (it == castFrames_.end()) return;
      latest.swap(it->second);
      castFrames_.erase(it);
    }
    if (Tab* tab = BySession(session)) OnScreencastFrame(*tab, latest);
  });
}

void ChromiumTabs::OnScreencastFrame(Tab& tab, const Json::Value& params) {
  const Json::Value& metadata = params["metadata"];
  const std::pair<int32_t, int32_t> offset{static_cast<int32_t>(metadata["scrollOffsetX"].asDouble()),
                                           static_cast<int32_t>(metadata["scrollOffsetY"].asDouble())};
  const FrameSettling::Frame kind =
      tab.shown ? tab.settling.OnFrame(params["data"].asString(), offset, metadata.get("timestamp", 0).asDouble())
                : FrameSettling::Frame::kDrop;
  if (kind == FrameSettling::Frame::kDraw) {
    DrawCastFrame(tab, params);
    Moved(tab);
  }
  if (offset != tab.scroll) {
    tab.scroll = offset;
    ScrollOffsetChangedPayload changed;
    changed.tab_id = tab.id;
    changed.scroll_position = offset;
    changed.content_size = tab.contentSize;
    emit_(tab.id, {MakeMessage("ScrollOffsetChanged", changed)});
  }
}

void ChromiumTabs::DrawCastFrame(Tab& tab, const Json::Value& params) {
  BgraImage frame;
  const double deviceWidth = params["metadata"].get("deviceWidth", 0).asDouble();
  const double deviceHeight = params["metadata"].get("deviceHeight", 0).asDouble();
  // A frame cast while a picture is taken shows the page at its zoom, in the view's pixels: it
  // is drawn as it is rather than taken again as a picture of its own.
  const bool duringPicture = CastDuringPicture(deviceWidth, deviceHeight, tab.viewWidth, tab.viewHeight, tab.zoom);
  const bool current = duringPicture || CastAtZoom(deviceWidth, tab.viewWidth, tab.zoom);
  if (!frames_) return;
  if (!current) {
    // A frame of the layout before the last zoom, coming after the picture at the new zoom,
    // would leave the page at its old size until it changes again: the picture is taken anew.
    return PictureInsteadOfFrame(tab);
  }
  if (!DecodePictureBase64(params["data"].asString(), frame)) return;
  // A zoomed page is cast at the size of its layout, which is the view's less the zoom: the
  // frame is stretched to the view, as its zoomed pixels would be; the picture taken once the
  // page rests is sharp again.
  if (tab.zoom > 100 && frame.width < tab.viewWidth - 1 && HasProportionsOf(tab.viewWidth, tab.viewHeight, frame)) {
    frame = Enlarged(frame, tab.viewWidth, tab.viewHeight);
  } else if (duringPicture && frame.width == tab.viewWidth && frame.height == tab.viewHeight - 1 && frame.height > 0) {
    // The row it is short of is its last one again: stretching it would cost the main thread
    // far more than the pixel is worth.
    const std::vector<uint32_t> last(frame.pixels.end() - frame.width, frame.pixels.end());
    frame.pixels.insert(frame.pixels.end(), last.begin(), last.end());
    ++frame.height;
  }
  if (HasProportionsOf(tab.viewWidth, tab.viewHeight, frame)) {
    log_("tab " + std::to_string(tab.id) + " frame " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
         " cast at " + std::to_string(int(deviceWidth)) + "x" + std::to_string(int(deviceHeight)) + ", zoom " +
         std::to_string(tab.zoom));
    tab.castSize = {frame.width, frame.height};
    tab.framedSinceLoad = true;
    frames_(tab.id, std::move(frame));
  } else {
    LearnWindowBand(tab, frame);
    PictureInsteadOfFrame(tab);
  }
}

// Headless chromium at times casts its window's own area, not the view the metrics give it
// (the area is short by a band of the window that chromium keeps, until that is learnt), or a
// frame drawn before the last resize is still on its way: such a frame would show the page cut
// short beside the last page's pixels. A picture of the view, taken as the frame comes, is
// drawn instead.
void ChromiumTabs::PictureInsteadOfFrame(Tab& tab, bool fresh) {
  if (InputBusy(tab)) {
    tab.pictureAfterInput = true;
    tab.freshPictureAfterInput = tab.freshPictureAfterInput || fresh;
    return;
  }
  // Chromium at times leaves the asking of a picture unanswered, while its window changes size:
  // one that has waited long is given up, or no frame would be drawn again.
  if (tab.pictureAsked && !fresh && GetTickCount() - tab.pictureAskedAt < kPictureWaitMs) {
    tab.pictureAgain = true;
    return;
  }
  tab.pictureAsked = true;
  tab.pictureAgain = false;
  tab.pictureAskedAt = GetTickCount();
  const uint64_t ask = ++tab.pictureAsk;
  const uint64_t ticket = PictureAsked(tab);
  const PictureOrder::Ask order = tab.pictures.Asked({tab.zoom, tab.viewWidth, tab.viewHeight});
  pipe_.CallLater("Page.captureScreenshot", ViewportShot(true), tab.session,
                  [this, id = tab.id, ask, ticket, order](std::optional<Json::Value> result, const std::string& error) {
                    if (!result) log_("devtools error: Page.captureScreenshot: " + error);
                    PostPicture([this, id, ask, ticket, order, data = result ? (*result)["data"].asString() : std::string()] {
                      Tab* shown = ById(id);
                      if (shown) ApplyViewportAfterPicture(*shown, ticket);
                      if (!shown || ask != shown->pictureAsk) return;
                      shown->pictureAsked = false;
                      BgraImage picture;
                      if (!shown->shown || !frames_ || !DecodePictureBase64(data, picture)) return;
                      if (!ShowsTheViewAsked({picture.width, picture.height}, order.view, std::atof(scaleFactor_.c_str()))) {
                        log_("tab " + std::to_string(id) + " picture " + std::to_string(picture.width) + "x" +
                             std::to_string(picture.height) + " not drawn: asked of the view at " +
                             std::to_string(order.view.width) + "x" + std::to_string(order.view.height) + ", zoom " +
                             std::to_string(order.view.zoom));
                        Moved(*shown);
                        return;
                      }
                      if (!shown->pictures.Draws(order, {shown->zoom, shown->viewWidth, shown->viewHeight})) return;
                      log_("tab " + std::to_string(id) + " picture " + std::to_string(picture.width) + "x" +
                           std::to_string(picture.height) + " in place of a frame");
                      shown->castSize = {picture.width, picture.height};
                      frames_(id, std::move(picture));
                      shown->settling.OnPictureInstead();
                      Moved(*shown);
                      // The picture may have been taken before the last frame's change.
                      if (shown->pictureAgain) PictureInsteadOfFrame(*shown);
                    });
                  });
}

// The band shows as a frame of the view's width that is short by it, drawn while chromium
// lays the page out in its window's own area: from then on every window grows by it.
void ChromiumTabs::LearnWindowBand(const Tab& tab, const BgraImage& frame) {
  if (windowBand_ != 0 || tab.zoom != 100 || frame.width != tab.viewWidth || frame.height >= tab.viewHeight) return;
  windowBand_ = tab.viewHeight - frame.height;
  log_("chromium keeps " + std::to_string(windowBand_) + " pixels of its windows' height: they grow by that");
  std::vector<std::tuple<uint32_t, int32_t, int32_t>> views;
  for (const auto& [id, known] : tabs_) views.emplace_back(id, known.viewWidth, known.viewHeight);
  for (const auto& [id, width, height] : views) SetViewport(id, width, height);
}

void ChromiumTabs::Moved(Tab& tab) {
  if (std::exchange(tab.atRest, false)) log_("tab " + std::to_string(tab.id) + " moves");
  SettleLater(tab);
}

void ChromiumTabs::SettleLater(Tab& tab) {
  if (tab.settleTimer) {
    KillTimer(nullptr, tab.settleTimer);
    settleTimers_.erase(tab.settleTimer);
  }
  g_settling = this;
  tab.settleTimer = SetTimer(nullptr, 0, FrameSettling::kQuietMs, &ChromiumTabs::OnSettleTimer);
  if (tab.settleTimer) settleTimers_[tab.settleTimer] = tab.id;
}

void ChromiumTabs::OnSettleTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (!g_settling) return;
  const auto it = g_settling->settleTimers_.find(timer);
  if (it == g_settling->settleTimers_.end()) return;
  const uint32_t id = it->second;
  g_settling->settleTimers_.erase(it);
  g_settling->Settle(id);
}

void ChromiumTabs::Settle(uint32_t id) {
  Tab* tab = ById(id);
  if (!tab) return;
  tab->settleTimer = 0;
  if (InputBusy(*tab)) {
    tab->settleAfterInput = true;
    return;
  }
  const double clockNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!tab->shown || !frames_ || !tab->settling.OnQuiet(clockNow)) return;
  const uint64_t ticket = PictureAsked(*tab);
  const PictureOrder::Ask order = tab->pictures.Asked({tab->zoom, tab->viewWidth, tab->viewHeight});
  pipe_.CallLater("Page.captureScreenshot", ViewportShot(true), tab->session,
                  [this, id, ticket, order](std::optional<Json::Value> result, const std::string& error) {
                    if (!result) log_("devtools error: Page.captureScreenshot: " + error);
                    PostPicture([this, id, ticket, order, data = result ? (*result)["data"].asString() : std::string()] {
                      Tab* shown = ById(id);
                      if (shown) ApplyViewportAfterPicture(*shown, ticket);
                      BgraImage picture;
                      if (!shown || !shown->shown || !frames_ || !shown->settling.OnPicture() ||
                          !DecodePictureBase64(data, picture))
                        return;
                      // One of another size than the cast was taken before the window's last resize.
                      if (!SameViewSize({picture.width, picture.height}, shown->castSize) ||
                          !shown->pictures.Draws(order, {shown->zoom, shown->viewWidth, shown->viewHeight})) {
                        log_("tab " + std::to_string(id) + " picture at rest " + std::to_string(picture.width) + "x" +
                             std::to_string(picture.height) + " not drawn: the cast is " +
                             std::to_string(shown->castSize.first) + "x" + std::to_string(shown->castSize.second) +
                             ", zoom " + std::to_string(shown->zoom));
                        return;
                      }
                      frames_(id, std::move(picture));
                      shown->settling.OnPictureDrawn();
                      shown->atRest = true;
                      log_("tab " + std::to_string(id) + " at rest");
                    });
                  });
}

void ChromiumTabs::OnEvent(const std::string& method, const Json::Value& params, const std::string& session) {
  if (method == "Target.attachedToTarget") {
    const Json::Value& info = params["targetInfo"];
    const std::string target = info["targetId"].asString();
    const std::string opener = info.get("openerId", "").asString();
    // Targets of our own making were claimed by OpenTab or OpenBeside already.
    for (const auto& [id, known] : tabs_) {
      if (known.target == target) return;
    }
    const auto release = [&] {
      {
        std::lock_guard lock(attachLock_);
        attachedSessions_.erase(target);
      }
      pipe_.Post("Runtime.runIfWaitingForDebugger", Json::objectValue, params["sessionId"].asString());
    };
    if (std::find(startTargets_.begin(), startTargets_.end(), target) != startTargets_.end() || !adopt_) return release();
    std::vector<OpenerCandidate> candidates;
    for (const auto& [id, known] : tabs_) {
      candidates.push_back({id, known.target, !known.context.empty(), known.shown});
    }
    const std::string context = info.get("browserContextId", "").asString();
    const bool isPrivate = !privateContext_.empty() && context == privateContext_;
    const uint32_t openerId = OpenerOfNewTarget(opener, isPrivate, candidates);
    Tab* openerTab = ById(openerId);
    if (!openerTab) return release();
    {
      Tab opened;
      std::string token;
      opened.id = adopt_(openerId, token);
      opened.target = target;
      opened.session = params["sessionId"].asString();
      opened.context = openerTab->context;
      opened.window = WindowOf(target);
      {
        std::lock_guard lock(attachLock_);
        attachedSessions_.erase(target);
      }
      if (!Attach(opened)) return;
      TabCreatedPayload created;
      created.tab_id = opened.id;
      created.url = Wide(AddressOf(target));
      created.opener_tab_id = openerId;
      created.ipc_token = token;
      emit_(opened.id, {MakeMessage("TabCreated", created)});
      return;
    }
  }
  if (method == "Target.targetCrashed" || method == "Target.detachedFromTarget") {
    // Pictures of a page that went away are never answered: its input waits for them no longer.
    for (auto& [id, known] : tabs_) {
      if (known.target == params.get("targetId", "").asString() || known.session == params.get("sessionId", "").asString()) {
        buttons_.Forget(known.session);
        SendInput(known, known.input.Release());
        break;
      }
    }
    return;
  }
  if (method == "Target.targetDestroyed") {
    // A target that a page closed itself.
    for (auto it = tabs_.begin(); it != tabs_.end(); ++it) {
      if (it->second.target != params["targetId"].asString()) continue;
      TabClosedPayload closed;
      closed.tab_id = it->first;
      const uint32_t id = it->first;
      blocks_.DropTab(id);
      DropScriptsAfterInput(it->second);
      ForgetWindowOf(it->second);
      tabs_.erase(it);
      emit_(id, {MakeMessage("TabClosed", closed)});
      return;
    }
    return;
  }
  if (method == "Browser.downloadWillBegin" && downloads_) {
    return downloads_->Begin(params["guid"].asString(), params["suggestedFilename"].asString(), params.get("frameId", "").asString());
  }
  if (method == "Browser.downloadProgress" && downloads_) {
    return downloads_->Progress(params["guid"].asString(), params["state"].asString(), params.get("filePath", "").asString(),
                                static_cast<int64_t>(params.get("receivedBytes", 0).asDouble()),
                                static_cast<int64_t>(params.get("totalBytes", 0).asDouble()));
  }
  Tab* tab = BySession(session);
  if (!tab) return;
  if (method == "Page.javascriptDialogOpening") return OnDialogOpening(*tab, params);
  if (method == "Page.frameStartedNavigating" && params["frameId"].asString() == tab->target) {
    tab->movesInHistory = params["navigationType"].asString().rfind("history", 0) == 0;
  } else if (method == "Page.frameStartedLoading" && params["frameId"].asString() == tab->target) {
    tab->loaded = false;
    tab->awaitingCommit = true;
    tab->framedSinceLoad = false;
    emit_(tab->id, {LoadingBurst(tab->id, true, tab->history->CurrentUrl(), "")});
  } else if (method == "Page.frameNavigated" && !params["frame"].isMember("parentId")) {
    tab->awaitingCommit = false;
    // Chromium never answers a picture asked of the document a commit replaces (a new tab's
    // blank page, say): a click and the keys after it would wait for it until it is given up,
    // seconds later, and the page would not move under them meanwhile.
    SendInput(*tab, tab->input.Release());
    const Json::Value& frame = params["frame"];
    // A page that could not be loaded commits chromium's error page, whose own address names no
    // page of the user's: the tab keeps the address that failed, which a reload tries again.
    Committed(*tab, frame.isMember("unreachableUrl") ? frame["unreachableUrl"].asString()
                                                     : frame["url"].asString() + frame.get("urlFragment", "").asString());
    // A page that back or forward takes out of chromium's cache is whole at once: no load
    // event follows.
    if (params.get("type", "").asString() == "BackForwardCacheRestore") Finished(*tab);
  } else if (method == "Page.navigatedWithinDocument" && params["frameId"].asString() == tab->target) {
    Committed(*tab, params["url"].asString());
  } else if (method == "Page.loadEventFired") {
    Finished(*tab);
  } else if (method == "Page.frameStoppedLoading" && params["frameId"].asString() == tab->target && tab->awaitingCommit &&
             !tab->movesInHistory) {
    // A load that stops before it commits a page has no load event to come: chromium trying its
    // error page's address again by itself, or an answer without content. The tab keeps
    // its page, and the load ends here, or it would show loading for good. A load that committed
    // ends at its load event, which comes before the stop; a page that back or forward takes out
    // of chromium's cache commits after the stop and ends there.
    tab->awaitingCommit = false;
    Finished(*tab);
  } else if (method == "Runtime.bindingCalled" && params["name"].asString() == kTitleBinding) {
    // A title that a page's script sets after its load.
    const std::string title = params["payload"].asString();
    if (!tab->loaded || title.empty() || title == tab->title) return;
    tab->title = title;
    TitleChangedPayload titled;
    titled.tab_id = tab->id;
    titled.title = Wide(title);
    emit_(tab->id, {MakeMessage("TitleChanged", titled)});
  } else if (method == "Runtime.bindingCalled" && params["name"].asString() == kPrivateApiBinding) {
    OnPrivateApi(*tab, params["payload"].asString());
  } else if (method == "Runtime.bindingCalled" && IsPageCommandBinding(params["name"].asString())) {
    OnPageCommandCall(*tab, params["name"].asString(), params["payload"].asString());
  } else if (method == "Runtime.bindingCalled" && params["name"].asString() == kSearchProviderBinding) {
    AddSearchProviderPayload offered;
    offered.tab_id = tab->id;
    offered.uri = Wide(params["payload"].asString());
    if (!offered.uri.empty()) emit_(tab->id, {MakeMessage("AddSearchProvider", offered)});
  }
}

void ChromiumTabs::Committed(Tab& tab, const std::string& url) {
  // A page takes the zoom of its site: the tab's own stays while it moves within the site.
  if (const int32_t zoom = zooms_.For(url); zoom != tab.zoom) {
    tab.zoom = zoom;
    tab.history->set_zoom(zoom);
    // A page moving to another site's renderer commits before that renderer answers: the zoom
    // is asked for again for a moment, as the history is below, or the page keeps the old one.
    for (int attempt = 0; attempt < 50 && !ApplyViewport(tab); ++attempt) usleep(10000);
  }
  std::vector<OutMessage> out;
  URLChangedPayload changed;
  changed.tab_id = tab.id;
  changed.url = Wide(url);
  changed.security_status = url.compare(0, 8, "https://") == 0 ? u"SSL" : u"";
  out.push_back(MakeMessage("URLChanged", changed));
  int32_t navigationType = kNavigateTyped;
  // A navigation that moves the page to another renderer commits before the new one is ready
  // to answer ("Not attached to an active page"): it is asked again for a moment.
  std::optional<Json::Value> history;
  for (int attempt = 0; attempt < 50 && !history; ++attempt) {
    history = pipe_.Call("Page.getNavigationHistory", Json::objectValue, tab.session);
    if (!history) usleep(10000);
  }
  if (!history) log_("devtools error: Page.getNavigationHistory gave no answer after the commit of " + url);
  // The blank page a target starts with is no entry of the tab's history: its first page
  // starts the list, as the core's own list does.
  if (history && tab.history->size() == 0 && (*history)["entries"].size() > 1 &&
      (*history)["entries"][0]["url"].asString() == "about:blank" && url != "about:blank") {
    // The page may be moving to another renderer still, as above.
    bool reset = false;
    for (int attempt = 0; attempt < 50 && !reset; ++attempt) {
      reset = pipe_.Call("Page.resetNavigationHistory", Json::objectValue, tab.session).has_value();
      if (!reset) usleep(10000);
    }
    if (!reset) log_("devtools error: Page.resetNavigationHistory gave no answer after the commit of " + url);
    history = pipe_.Call("Page.getNavigationHistory", Json::objectValue, tab.session);
  }
  if (history) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Json::Value& entry : (*history)["entries"]) entries.emplace_back(entry["url"].asString(), entry["title"].asString());
    const int32_t current = (*history)["currentIndex"].asInt();
    const bool grew = entries.size() > tab.history->size() || tab.history->index() != current;
    // The restored current entry is one of the list the core already has.
    const bool isNew = !tab.restored && grew && current == static_cast<int32_t>(entries.size()) - 1 &&
                       (tab.history->size() <= static_cast<std::size_t>(current) || tab.history->CurrentUrl() != url);
    tab.restored = false;
    if (current >= 0 && current < static_cast<int32_t>(entries.size())) {
      navigationType = NavigationTypeOf((*history)["entries"][current]["transitionType"].asString());
    }
    for (OutMessage& message : tab.history->SyncHistory(entries, current, isNew ? kCommitNewEntry : kCommitExistingEntry)) {
      out.push_back(std::move(message));
    }
  }
  DidNavigatePayload navigated;
  navigated.tab_id = tab.id;
  navigated.navigation_type = navigationType;
  out.push_back(MakeMessage("DidNavigate", navigated));
  emit_(tab.id, out);
}

void ChromiumTabs::Finished(Tab& tab) {
  std::vector<OutMessage> out;
  const Json::Value facts = ParseJson(ParseJson(Evaluate(tab.id, kPageFacts)).asString());
  const std::string url = tab.history->CurrentUrl();
  std::string title = facts.get("title", "").asString();
  tab.contentSize = {facts.get("width", 0).asInt(), facts.get("height", 0).asInt()};
  if (title.empty()) title = url;
  // A shown page whose load cast no frame would stay as the last picture left it (a page that
  // does not change is not always cast): its picture is asked for, and drawn when it comes.
  if (tab.shown && !tab.framedSinceLoad) PictureInsteadOfFrame(tab, true);
  TitleChangedPayload titled;
  titled.tab_id = tab.id;
  titled.title = Wide(title);
  out.push_back(MakeMessage("TitleChanged", titled));
  tab.title = title;
  tab.loaded = true;
  if (const std::string icon = facts.get("icon", "").asString(); !icon.empty()) {
    FaviconChangedPayload favicon;
    favicon.tab_id = tab.id;
    favicon.favicon_uri = Wide(icon);
    out.push_back(MakeMessage("FaviconChanged", favicon));
  }
  if (facts["feeds"].isArray() && !facts["feeds"].empty()) {
    RSSFeedFoundPayload feeds;
    feeds.tab_id = tab.id;
    for (const Json::Value& feed : facts["feeds"]) feeds.feeds.emplace_back(Wide(feed[0].asString()), Wide(feed[1].asString()));
    out.push_back(MakeMessage("RSSFeedFound", feeds));
  }
  for (const Json::Value& search : facts["searches"]) {
    AddOpenSearchPayload offered;
    offered.tab_id = tab.id;
    offered.name = Wide(search[0].asString());
    offered.uri = search[1].asString();
    out.push_back(MakeMessage("AddOpenSearch", offered));
  }
  out.push_back(LoadingBurst(tab.id, false, url, title));
  TabIdPayload completed;
  completed.tab_id = tab.id;
  out.push_back(MakeMessage("LoadCompletedMainFrame", completed));
  GetTabInfoAckPayload info;
  info.tab_id = tab.id;
  info.zoom_ratio = tab.zoom;
  info.encoding = facts.get("charset", "UTF-8").asString();
  out.push_back(MakeMessage("GetTabInfoAck", info));
  emit_(tab.id, out);
  SendThumbnailLater(tab);
}

}  // namespace engine_standin

namespace engine_standin {

void ChromiumTabs::OnDialogOpening(Tab& tab, const Json::Value& params) {
  // The press that opened it is not answered until it closes: the pictures asked meanwhile go.
  SendInput(tab, {});
  const std::string type = params["type"].asString();
  const DialogBox box = DialogOf(type, params["message"].asString(), params.get("url", tab.history->CurrentUrl()).asString(),
                                 params.get("defaultPrompt", "").asString());
  const HWND owner = dialogOwner_ ? dialogOwner_(tab.id) : nullptr;
  const std::string session = tab.session;
  // A cancelled prompt gives the page null: chromium answers so for a dialog not accepted.
  dialogs_.Show(owner, box, [this, session, type](bool accepted, const std::u16string& text) {
    if (!BySession(session)) return;
    Json::Value answer;
    answer["accept"] = accepted;
    if (type == "prompt" && accepted) answer["promptText"] = tw::Utf16ToUtf8(text);
    pipe_.Post("Page.handleJavaScriptDialog", answer, session);
  });
}

void ChromiumTabs::ShowDownloadLine(const std::string& frame, const std::u16string& line) {
  if (!downloadLines_) return;
  const Tab* from = nullptr;
  for (const auto& [id, tab] : tabs_) {
    if (tab.target == frame) from = &tab;
  }
  // A frame inside a page has an id of its own: its line goes where the user looks.
  for (auto it = tabs_.begin(); !from && it != tabs_.end(); ++it) {
    if (it->second.shown) from = &it->second;
  }
  if (from) downloadLines_(from->id, line);
}

}  // namespace engine_standin
