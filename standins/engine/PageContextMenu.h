// The page's context menu, which the engine shows itself: headless chromium shows none. A
// script of the stand-in's own world hears the page's "contextmenu" event once the page's
// handlers have had it and, unless one of them took it, tells what was clicked: a link, an
// image, the selected text, an editable field. The menu offers moving back and forward, reload,
// copy (cut in a field), the link's commands, and the core's own items whose texts it asks for
// ("RequestContextMenuResource"). It runs on a thread of its own, as the script dialogs do, so
// the stand-in goes on serving the core and chromium while it is open; the chosen command
// comes back through the poster, on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_protocol/EngineReplies.h"
#include "AnswerSink.h"
#include "platform/user.h"

namespace engine_standin {

constexpr const char* kContextMenuBinding = "__tarnwickContextMenu";
extern const char* const kContextMenuWatch;

// What the page's "contextmenu" event was about (addresses absolute, texts UTF-8).
struct ContextMenuFacts {
  std::string link;
  std::string image;
  std::string selection;
  bool selectedLinks = false;  // the selection holds links
  bool editable = false;
};
// None for a call that is not the watch's.
std::optional<ContextMenuFacts> ContextMenuFactsOf(const std::string& payload);

enum class PageCommand : UINT {
  kNone = 0,
  kBack = 1,
  kForward,
  kReload,
  kCut,
  kCopy,
  kOpenLinkInNewTab,
  kCopyLinkAddress,
  kOpenInPopup,
  kSearchWeb,
  kOpenSelectedLinks,
  kSaveAsImage,
};

// One row of the menu; kNone is a separator.
struct PageMenuItem {
  PageCommand command = PageCommand::kNone;
  std::u16string text;
  bool enabled = true;
};

struct PageMenuState {
  bool canGoBack = false;
  bool canGoForward = false;
  bool japanese = false;  // the engine's interface language
};

// The rows for what was clicked, in the menu's order; the core's items have the core's texts
// and are left out where the core gave none.
std::vector<PageMenuItem> PageMenuItems(const ContextMenuFacts& facts, const PageMenuState& state,
                                        const engine_protocol::ContextMenuResourceReply& coreTexts);

class PageContextMenu {
 public:
  using Poster = AnswerSink::Poster;
  explicit PageContextMenu(Poster post);
  // A choice still to come goes nowhere after this.
  ~PageContextMenu();
  PageContextMenu(const PageContextMenu&) = delete;
  PageContextMenu& operator=(const PageContextMenu&) = delete;

  // Shows the rows at the screen point, above `owner`, on a thread of its own; `chosen` gets,
  // through the poster, the command the user chose (never kNone: a dismissed menu says nothing).
  void Show(HWND owner, POINT at, const std::vector<PageMenuItem>& items, std::function<void(PageCommand)> chosen);
  // Whether a menu is shown, and its end as a click outside it ends it: the menu's thread holds
  // the pointer only over the menu, so the page's window hands on what ends it. Any thread.
  bool IsOpen() const { return open_->load(); }
  void Close();

 private:
  std::shared_ptr<AnswerSink> sink_;
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace engine_standin
