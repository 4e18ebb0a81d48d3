/*
 * Hears a page's context menu event, builds the rows for it and runs the menu. The script sends
 * its findings as JSON, ContextMenuFactsOf parses them, and PageMenuItems turns them into rows
 * together with the history state and the core's texts. Show then runs the menu on a detached
 * thread and posts the chosen command through the sink. That thread shares the sink and the open
 * flag with the PageContextMenu object.
 */
#include "PageContextMenu.h"

#include <json/json.h>

#include <thread>

#include "platform/utf16.h"

namespace engine_standin {

// As the clipboard's watch (PageClipboard.cpp): the listener added in the capture phase runs
// after every handler of the page, and a page that took the event shows its own menu instead.
const char* const kContextMenuWatch = R"JS((() => {
  const textField = (e) => e instanceof HTMLTextAreaElement ||
      (e instanceof HTMLInputElement && /^(text|search|url|tel|email|number)$/i.test(e.type));
  addEventListener('contextmenu', (first) => {
    addEventListener('contextmenu', (event) => {
      if (event !== first || event.defaultPrevented) return;
      const at = event.target instanceof Element ? event.target : (event.target ? event.target.parentElement : null);
      const link = at ? at.closest('a[href], area[href]') : null;
      const image = at ? at.closest('img') : null;
      const field = document.activeElement;
      const inField = textField(field) && field.selectionStart !== null;
      const selection = getSelection();
      const range = !inField && selection.rangeCount && !selection.isCollapsed ? selection.getRangeAt(0) : null;
      __tarnwickContextMenu(JSON.stringify({
        link: link ? link.href : '',
        image: image ? (image.currentSrc || image.src) : '',
        selection: inField ? field.value.substring(field.selectionStart, field.selectionEnd) : String(selection),
        selectedLinks: !!range && [...document.links].some(l => range.intersectsNode(l)),
        editable: !!at && (at.isContentEditable || textField(at))}));
    }, {once: true});
  }, true);
})())JS";

// Only a payload that is no JSON object is refused. A field that is missing or of another type
// becomes an empty string or false, so the menu still opens with fewer rows.
std::optional<ContextMenuFacts> ContextMenuFactsOf(const std::string& payload) {
  Json::Value call;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(payload.data(), payload.data() + payload.size(), &call, &errors) || !call.isObject()) return std::nullopt;
  const auto text = [&call](const char* name) { return call[name].isString() ? call[name].asString() : std::string(); };
  ContextMenuFacts facts;
  facts.link = text("link");
  facts.image = text("image");
  facts.selection = text("selection");
  facts.selectedLinks = call["selectedLinks"].isBool() && call["selectedLinks"].asBool();
  facts.editable = call["editable"].isBool() && call["editable"].asBool();
  return facts;
}

namespace {

// The engine's own rows, in its interface language.
struct OwnTexts {
  const char16_t* back;
  const char16_t* forward;
  const char16_t* reload;
  const char16_t* cut;
  const char16_t* copy;
  const char16_t* openLinkInNewTab;
  const char16_t* copyLinkAddress;
};
constexpr OwnTexts kEnglish{u"&Back", u"&Forward", u"&Reload", u"Cu&t", u"&Copy", u"Open link in new &tab", u"Copy link addr&ess"};
constexpr OwnTexts kJapanese{u"戻る(&B)", u"進む(&F)", u"再読み込み(&R)", u"切り取り(&T)", u"コピー(&C)",
                             u"リンクを新しいタブで開く(&T)", u"リンクのアドレスをコピー(&E)"};

}  // namespace

std::vector<PageMenuItem> PageMenuItems(const ContextMenuFacts& facts, const PageMenuState& state,
                                        const engine_protocol::ContextMenuResourceReply& coreTexts) {
  const OwnTexts& own = state.japanese ? kJapanese : kEnglish;
  std::vector<PageMenuItem> items;
  // An empty text drops the row, which is how items the core gave no text for disappear.
  const auto add = [&items](PageCommand command, const std::u16string& text, bool enabled = true) {
    if (!text.empty()) items.push_back({command, text, enabled});
  };
  // Adds no separator at the top or after another one, so groups that turn out empty leave no
  // double lines.
  const auto separate = [&items] {
    if (!items.empty() && items.back().command != PageCommand::kNone) items.push_back({});
  };
  add(PageCommand::kBack, own.back, state.canGoBack);
  add(PageCommand::kForward, own.forward, state.canGoForward);
  add(PageCommand::kReload, own.reload);
  separate();
  // Without a selection Copy, and Cut in a field, stay in the menu but greyed, while the web
  // search row is left out.
  const bool selected = !facts.selection.empty();
  if (facts.editable) add(PageCommand::kCut, own.cut, selected);
  add(PageCommand::kCopy, own.copy, selected);
  if (selected) add(PageCommand::kSearchWeb, coreTexts.searchWeb);
  if (facts.selectedLinks) add(PageCommand::kOpenSelectedLinks, coreTexts.openSelectedLinks);
  if (!facts.link.empty()) {
    separate();
    add(PageCommand::kOpenLinkInNewTab, own.openLinkInNewTab);
    add(PageCommand::kCopyLinkAddress, own.copyLinkAddress);
    add(PageCommand::kOpenInPopup, coreTexts.openInPopup);
  }
  separate();
  add(PageCommand::kSaveAsImage, coreTexts.saveAsImage);
  // The separator above has nothing below it when the core gave no text for saving as an image, so
  // it is taken off again.
  if (!items.empty() && items.back().command == PageCommand::kNone) items.pop_back();
  return items;
}

PageContextMenu::PageContextMenu(Poster post) : sink_(AnswerSink::Make(std::move(post))) {}

// The menu's thread may still hold the sink, so it is closed here rather than left to the last
// owner.
PageContextMenu::~PageContextMenu() { sink_->Close(); }

void PageContextMenu::Show(HWND owner, POINT at, const std::vector<PageMenuItem>& items, std::function<void(PageCommand)> chosen) {
  // Set before the thread starts, so IsOpen is already true when Show returns.
  open_->store(true);
  // The thread is detached and can outlive this object, so it captures copies of the shared
  // pointers and of the rows, never `this`.
  std::thread([sink = sink_, open = open_, owner, at, items, chosen = std::move(chosen)] {
    // The menu's owner lives on this thread, so the menu loop sends nothing to the main thread.
    HWND menuOwner = CreateWindowExW(WS_EX_TOOLWINDOW, u"Static", u"", WS_POPUP, at.x, at.y, 1, 1,
                                     owner && IsWindow(owner) ? owner : nullptr, nullptr, nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    for (const PageMenuItem& item : items) {
      // The command's number serves as the menu id, which is what the menu call returns for the
      // chosen row.
      if (item.command == PageCommand::kNone) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      else AppendMenuW(menu, MF_STRING | (item.enabled ? 0u : MF_GRAYED), static_cast<UINT_PTR>(item.command), item.text.c_str());
    }
    // Blocks until the menu ends. With TPM_RETURNCMD the result is the chosen id, or 0 when the
    // menu was dismissed; kNone has to stay 0 for that reason.
    const auto command = static_cast<PageCommand>(
        TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, menuOwner, nullptr));
    // Cleared as soon as the menu loop ends, before the cleanup and also for a dismissed menu.
    open->store(false);
    DestroyMenu(menu);
    DestroyWindow(menuOwner);
    if (command == PageCommand::kNone) return;
    // Runs `chosen` by way of the poster, not on this thread, so the callback may touch state that
    // belongs to the main thread.
    sink->Post([chosen, command] { chosen(command); });
  }).detach();
}

void PageContextMenu::Close() {
  if (open_->load()) EndMenu();
}

}  // namespace engine_standin
