/*
 * Turns input lines into showing or hiding the selection pop-up. HandleInputLine has
 * ReadSmartSearchInput sort each line; a hide acts at once, while a show is queued as a delayed
 * task that ends in ShowSmartSearch, which asks the page for its selection and hands it to the
 * form. LastKeyword_ links one pass to the next, so an unchanged selection is not offered twice in
 * a row. The form is made for the first selection to be shown and kept until the controller goes.
 */
#include "smartsearch/SmartSearch.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "framework/Json.h"
#include "framework/ScriptManager.h"
#include "framework/ValueWrappers.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kInputEvent[] = u"YzInputHandler.IPC";
constexpr char16_t kSelectionScript[] =
    u"(function (){var ret = \"\";var sel = window.getSelection(); if (sel && (!sel.isCollapsed)) ret = "
    u"sel.toString();return ret;})()";
constexpr std::array<const char16_t*, 7> kNavigationKeys = {u"Home", u"End", u"Tab", u"Left", u"Up", u"Right", u"Down"};

// Neighbouring blanks give empty tokens between them, and even an empty text gives one token, so
// front() is valid for the caller.
std::vector<std::u16string> Tokens(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t blank = text.find(u' ', start);
    tokens.push_back(text.substr(start, blank == std::u16string::npos ? std::u16string::npos : blank - start));
    if (blank == std::u16string::npos) break;
    start = blank + 1;
  }
  return tokens;
}

std::optional<int> Integer(const std::u16string& text) {
  if (text.empty()) return std::nullopt;
  const std::string narrow = tw::Utf16ToUtf8(text);
  char* end = nullptr;
  const long value = std::strtol(narrow.c_str(), &end, 10);
  // Any rest after the digits refuses the text: "12" is 12, "12px" is no number.
  if (!end || *end) return std::nullopt;
  return int(value);
}

}  // namespace

std::u16string SelectionOfScriptResult(const std::u16string& result) {
  std::u16string error;
  // The brackets turn a bare value into a document, so a quoted string is read as a one-element
  // array. An answer that makes no element or several is returned as it came.
  ComPtr<IJSONValue> list = TJSONParser::ParseJSONText(u"[" + result + u"]", error);
  ComPtr<IJSONArray> values = list && error.empty() ? list->QueryArray() : ComPtr<IJSONArray>();
  if (!values || values->Count() != 1) return result;
  ComPtr<IJSONValue> value = values->GetItem(0);
  if (value->IsString()) return value->AsString();
  return value->IsNull() ? std::u16string() : result;
}

TSmartSearchInput ReadSmartSearchInput(const std::u16string& action) {
  if (action.empty()) return {};
  const std::vector<std::u16string> tokens = Tokens(action);
  const std::u16string& tag = tokens.front();
  if (tag == u"#LU") {
    TSmartSearchInput input{TSmartSearchInput::Show, std::nullopt};
    // "#LU 120 80" gives the point (120, 80); with a missing or malformed number the line still
    // shows the pop-up, and HandleInputLine takes the cursor's position.
    if (tokens.size() >= 3)
      if (auto x = Integer(tokens[1]), y = Integer(tokens[2]); x && y) input.Point = POINT{*x, *y};
    return input;
  }
  if (tag == u"#WH" || tag == u"#HWH" || tag == u"#WH2" || tag == u"#HWH2") return {TSmartSearchInput::Hide, std::nullopt};
  if (tag == u"#KD")
    for (const std::u16string& token : tokens)
      for (const char16_t* key : kNavigationKeys)
        if (tw::WideCompareNoCase(tw::WideTrim(token), key) == 0) return {TSmartSearchInput::Hide, std::nullopt};
  return {};
}

TSmartSearch::TSmartSearch(IServiceCoreWrap* serviceCore)
    : ServiceCore_(serviceCore), DelayTaskList_(std::make_unique<TDelayTaskList>()),
      ImageRes_(std::make_unique<TSmartSearchImageRes>(serviceCore, u"skin://widget/module/SmartSearch/")) {
  DelayTaskList_->SetInterval(1);
  ReadSelection = [this] { return ReadActiveSelection(); };
  if (ServiceCore_)
    ServiceCore_->AddEventHandler(false, kInputEvent, InputHandlerIPCListener_.Put(), false,
                                  [this](const std::u16string&, YzIEvent* event) {
                                    ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
                                    if (parameters) HandleInputLine(parameters->GetValue(u"Action"));
                                  });
}

TSmartSearch::~TSmartSearch() {
  // The event handler holds this object's pointer, so the listener goes before anything it could
  // use. The form goes before ImageRes_, whose raw pointer it was given.
  if (ServiceCore_ && InputHandlerIPCListener_) ServiceCore_->RemoveEventListener(kInputEvent, InputHandlerIPCListener_.Get());
  if (SmartSearchForm_) SmartSearchForm_->UnRegisterEvents();
  SmartSearchForm_.reset();
  DelayTaskList_.reset();
  ImageRes_.reset();
}

void TSmartSearch::HandleInputLine(const std::u16string& action) {
  const TSmartSearchInput input = ReadSmartSearchInput(action);
  if (input.Kind == TSmartSearchInput::Hide) return Hide();
  if (input.Kind != TSmartSearchInput::Show) return;
  // The point is fixed now, since the cursor may have moved by the time the task runs.
  POINT pt{};
  if (input.Point) pt = *input.Point;
  else GetCursorPos(&pt);
  DelayTaskList_->AddAnonTask(u"ShowSmartSearch", [this, pt] { ShowSmartSearch(pt); });
}

void TSmartSearch::Hide() {
  if (!SmartSearchForm_) return;
  SmartSearchForm_->HideEngineMenu();
  SmartSearchForm_->HideForm();
}

std::optional<std::u16string> TSmartSearch::ReadActiveSelection() {
  ComPtr<YzIBrowser> browser;
  ServiceCore_->GetActiveBrowser(browser.Put());
  if (!browser) return std::nullopt;
  ComPtr<IWebkitScriptManager> script = CreateWebkitScriptManager(ServiceCore_.Get(), browser.Get(), false);
  std::u16string result;
  // No answer is kept apart from an empty selection: ShowSmartSearch ignores the first but resets
  // its keyword on the second.
  if (!script || !script->ExecuteScript(kSelectionScript, result)) return std::nullopt;
  return SelectionOfScriptResult(result);
}

void TSmartSearch::ShowSmartSearch(POINT pt) {
  // The script waits for the page with messages pumped: a user who has smart search off pays
  // nothing for it.
  if (!ServiceCore_ || !ServiceCore_->GetPropertyBool(u"client.SearchBarSetting-ShowSmartSearch", false)) return;
  const std::optional<std::u16string> selection = ReadSelection ? ReadSelection() : std::nullopt;
  if (!selection || *selection == LastKeyword_) return;
  // Stored even when empty. Selecting "cats", clearing the selection and selecting "cats" again
  // therefore offers it twice, while a click that leaves "cats" selected offers nothing new.
  LastKeyword_ = *selection;
  if (LastKeyword_.empty()) return;
  if (!SmartSearchForm_) {
    SmartSearchForm_ = std::make_unique<TSmartSearchForm>(ServiceCore_.Get(), ImageRes_.get(), ServiceCore_->GetMainWindowHandle());
    SmartSearchForm_->RegisterEvents();
  }
  SmartSearchForm_->ShowForm(LastKeyword_, pt);
}
