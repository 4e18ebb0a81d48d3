// A dispatch object that hands every call of a script or COM event source (the ready-state
// handler of an XMLHTTP request, for example) to a procedure, with the arguments in the order
// their caller wrote them. Runs on the thread of its caller.
#pragma once

#include <functional>
#include <vector>

#include "core_library/RefHolder.h"
#include "platform/com/automation.h"

// The arguments are copies of the values (by-reference ones followed); what the procedure leaves
// in the place of a by-reference argument is written back to where that argument points.
using TScriptEventProc = std::function<void(DISPID id, std::vector<VARIANT>& arguments)>;

ComPtr<IDispatch> CreateScriptDelegateEvent(TScriptEventProc proc);
