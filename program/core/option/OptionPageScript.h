// What the option pages' handlers do, as their script would: the web control runs no script, so
// the dialog reads each handler text the user triggers in one call form and plays it on the page
// script objects (window.external and the objects it hands out):
//   external.name(args)[.name(args)]; ...
// an argument being single-quoted literals, this.value, this.checked, this.id or
// document.getElementById('id').value, joined by "+". Anything else is refused whole.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_library/RefHolder.h"
#include "platform/com.h"

class OptionLoader;
class OptionValueStore;

struct OptionCallPiece {
  enum class Kind { Literal, ThisValue, ThisChecked, ThisId, ElementValue };
  Kind kind = Kind::Literal;
  std::u16string text;  // the literal, or the element id of ElementValue
};
using OptionCallArgument = std::vector<OptionCallPiece>;
struct OptionCallStep {
  std::u16string name;
  std::vector<OptionCallArgument> arguments;
};
// One statement: the call on external, and optionally one on the object it returns.
using OptionCall = std::vector<OptionCallStep>;

// The statements of a handler text; nullopt when any part lies outside the form. An empty text
// has no statements.
std::optional<std::vector<OptionCall>> ParseOptionPageCalls(std::u16string_view text);

// What the arguments read from the page.
struct OptionCallContext {
  std::u16string thisId;
  std::u16string thisValue;
  bool thisChecked = false;
  std::function<std::optional<std::u16string>(const std::u16string& id)> elementValue;
};

// Plays the statements on `external` through GetIDsOfNames and Invoke, one after another; the
// first failure stops them and is answered. A "+" join with this.checked joins its text
// ("true"/"false"); this.checked alone is a boolean.
HRESULT RunOptionPageCalls(IDispatch* external, const std::vector<OptionCall>& calls, const OptionCallContext& context);

// A line on the program's debug output (standard error), as the pages' "trace" writes it.
void TraceOptionPage(const std::u16string& line);

// The page's window.external of one dialog: bound to its store and loader, to a navigation for
// "raiseEvent" (the frame's) and to the frame's window, which "openSubDlg" names to plug-ins.
// Given up with ReleaseOptionExternal, after which its calls do nothing or fail.
using OptionNavigate = std::function<HRESULT(const std::u16string& address)>;
ComPtr<IDispatch> MakeOptionExternal(OptionValueStore* store, OptionLoader* loader, OptionNavigate navigate,
                                     HWND frame = nullptr);
void ReleaseOptionExternal(IDispatch* external);
