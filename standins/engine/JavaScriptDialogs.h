// A page's script dialogs (alert, confirm, prompt, the question before a page is left) as boxes
// owned by the page's window: message boxes, and for a prompt a box with a text field. Each box
// runs on a thread of its own, so the stand-in goes on serving the core and chromium while the
// user reads it; the answer comes back through the poster, on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "AnswerSink.h"
#include "platform/user.h"

namespace engine_standin {

// The box of one dialog: its text, its caption and its buttons; a prompt's also its field,
// which starts with the page's default text.
struct DialogBox {
  std::u16string text;
  std::u16string caption;
  UINT style = MB_OK;
  bool field = false;
  std::u16string fieldText;
};

// `type` and `message` as chromium names them ("alert", "confirm", "prompt", "beforeunload"),
// `url` the address of the page that asks, `defaultPrompt` the text a prompt's field starts with.
DialogBox DialogOf(const std::string& type, const std::string& message, const std::string& url,
                   const std::string& defaultPrompt = {});

// Whether the button the user pressed accepts the dialog.
bool DialogAccepted(int pressed);

// The prompt's box, run modally on the calling thread: whether it was accepted, and the field's
// text then (`text` is left alone when it was cancelled). The control ids, for tests.
constexpr int kPromptTextId = 100;
constexpr int kPromptFieldId = 101;
bool RunPromptBox(HWND owner, const DialogBox& box, std::u16string& text);

class JavaScriptDialogs {
 public:
  using Poster = AnswerSink::Poster;
  using Answered = std::function<void(bool accepted, const std::u16string& text)>;
  explicit JavaScriptDialogs(Poster post);
  // Answers that are still to come go nowhere after this.
  ~JavaScriptDialogs();
  JavaScriptDialogs(const JavaScriptDialogs&) = delete;
  JavaScriptDialogs& operator=(const JavaScriptDialogs&) = delete;

  // Shows the box owned by `owner` on a thread of its own; `answered` gets, through the poster,
  // whether the user accepted it and, for a prompt, the text of its field.
  void Show(HWND owner, const DialogBox& box, Answered answered);

 private:
  std::shared_ptr<AnswerSink> sink_;
};

}  // namespace engine_standin
