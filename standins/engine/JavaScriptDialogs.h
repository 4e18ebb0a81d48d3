// A page's script dialogs (alert, confirm, prompt, the question before a page is left) as
// message boxes owned by the page's window. Each box runs on a thread of its own, so the
// stand-in goes on serving the core and chromium while the user reads it; the answer comes
// back through the poster, on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/user.h"

namespace engine_standin {

// The box of one dialog: its text, its caption and its buttons.
struct DialogBox {
  std::u16string text;
  std::u16string caption;
  UINT style = MB_OK;
};

// `type` and `message` as chromium names them ("alert", "confirm", "prompt", "beforeunload"),
// `url` the address of the page that asks.
DialogBox DialogOf(const std::string& type, const std::string& message, const std::string& url);

// Whether the button the user pressed accepts the dialog.
bool DialogAccepted(int pressed);

class JavaScriptDialogs {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  explicit JavaScriptDialogs(Poster post);
  // Answers that are still to come go nowhere after this.
  ~JavaScriptDialogs();
  JavaScriptDialogs(const JavaScriptDialogs&) = delete;
  JavaScriptDialogs& operator=(const JavaScriptDialogs&) = delete;

  // Shows the box owned by `owner` as a message box on a thread of its own; `answered` gets,
  // through the poster, whether the user accepted it.
  void Show(HWND owner, const DialogBox& box, std::function<void(bool accepted)> answered);

 private:
  struct Sink {
    std::mutex lock;
    Poster post;  // empty once the owner is gone
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace engine_standin
