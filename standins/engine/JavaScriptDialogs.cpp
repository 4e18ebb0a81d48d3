#include "JavaScriptDialogs.h"

#include <thread>

#include "BrowserCommands.h"
#include "platform/utf16.h"

namespace engine_standin {

DialogBox DialogOf(const std::string& type, const std::string& message, const std::string& url) {
  DialogBox box;
  // The caption names who asks, so a page cannot pass its box off as the browser's own.
  const std::string site = SiteOf(url);
  const std::size_t scheme = site.find("://");
  box.caption = tw::Utf8ToUtf16((scheme == std::string::npos ? site : site.substr(scheme + 3)) + " says");
  box.text = tw::Utf8ToUtf16(message);
  if (type == "alert") {
    box.style = MB_OK;
  } else if (type == "beforeunload") {
    // Chromium no longer hands over the page's own text for this one.
    box.text = u"Leave this page? Changes you made may not be saved.";
    box.style = MB_OKCANCEL | MB_ICONQUESTION;
  } else {
    box.style = MB_OKCANCEL | (type == "confirm" ? MB_ICONQUESTION : 0u);
  }
  return box;
}

bool DialogAccepted(int pressed) { return pressed == IDOK || pressed == IDYES; }

JavaScriptDialogs::JavaScriptDialogs(Poster post) : sink_(std::make_shared<Sink>()) { sink_->post = std::move(post); }

JavaScriptDialogs::~JavaScriptDialogs() {
  std::lock_guard lock(sink_->lock);
  sink_->post = nullptr;
}

void JavaScriptDialogs::Show(HWND owner, const DialogBox& box, std::function<void(bool accepted)> answered) {
  std::thread([sink = sink_, owner, box, answered = std::move(answered)] {
    // The platform's message box keeps the page from input while it asks and answers Enter,
    // Escape and its buttons; without a display nobody can answer, and it takes its default.
    const int pressed = MessageBoxW(owner && IsWindow(owner) ? owner : nullptr, box.text.c_str(), box.caption.c_str(), box.style);
    const bool accepted = DialogAccepted(pressed);
    std::lock_guard lock(sink->lock);
    if (sink->post) sink->post([answered, accepted] { answered(accepted); });
  }).detach();
}

}  // namespace engine_standin
