// TSmartSearch, the smart search controller: it reads the input lines the core's input handler
// relays ("YzInputHandler.IPC"), reads the page's selection after a left-button release and
// offers it in the pop-up by the pointer, and hides the pop-up on the wheel and on the
// navigation keys. The tab-bar plug-in object makes it with itself and frees it with its window.
// UI thread; it owns its delayed tasks, its pictures and the pop-up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/DelayTask.h"
#include "smartsearch/SmartSearchForm.h"

// What an input line asks of the pop-up.
struct TSmartSearchInput {
  enum TKind { Nothing, Show, Hide } Kind = Nothing;
  std::optional<POINT> Point;  // where the button was released, when the line says so
};
TSmartSearchInput ReadSmartSearchInput(const std::u16string& action);
// The selection's text in the engine's answer, which carries the script's value as JSON: a
// string's own text, null as no text, anything else as it came.
std::u16string SelectionOfScriptResult(const std::u16string& result);

class TSmartSearch {
 public:
  explicit TSmartSearch(IServiceCoreWrap* serviceCore);
  ~TSmartSearch();
  TSmartSearch(const TSmartSearch&) = delete;
  TSmartSearch& operator=(const TSmartSearch&) = delete;

  void HandleInputLine(const std::u16string& action);
  // The body of the task "ShowSmartSearch": the selection offered at the point.
  void ShowSmartSearch(POINT pt);
  void Hide();
  TSmartSearchForm* Form() const { return SmartSearchForm_.get(); }
  const std::u16string& LastKeyword() const { return LastKeyword_; }
  // The page's selection as text; none when the page gave no answer. The active page's script
  // unless a test puts another reader in.
  std::function<std::optional<std::u16string>()> ReadSelection;

 private:
  std::optional<std::u16string> ReadActiveSelection();

  ComPtr<IServiceCoreWrap> ServiceCore_;
  ComPtr<YzIEventListener> InputHandlerIPCListener_;
  std::unique_ptr<TDelayTaskList> DelayTaskList_;
  std::unique_ptr<TSmartSearchImageRes> ImageRes_;
  std::unique_ptr<TSmartSearchForm> SmartSearchForm_;
  std::u16string LastKeyword_;
};
