// Thread-wide window hooks: components subscribe named callbacks for ranges of messages, and
// one shared set of hooks (get-message, call-window-procedure, mouse, keyboard, CBT) is
// installed on every thread of the process, threads that start later included (the module
// entry tells ThreadHooks of each thread that starts and ends). A callback can swallow what it
// sees. Subscribing and unsubscribing may happen on any thread; callbacks run on the hooked
// thread, from a copy of its subscribers, with no lock held.
#pragma once

#include <functional>
#include <string>

#include "platform/user.h"

// Each callback's last argument is its swallow flag, false on entry.
using GetMessageHookCallback = std::function<void(MSG message, bool* swallow)>;
// The message as a MSG built from the CWPSTRUCT (time and point zero).
using CallWndProcHookCallback = std::function<void(MSG message, bool* swallow)>;
using MouseHookCallback = std::function<void(UINT message, MOUSEHOOKSTRUCTEX info, bool* swallow)>;
using KeyboardHookCallback = std::function<void(WPARAM virtualKey, LPARAM flags, bool* swallow)>;
using CbtHookCallback = std::function<void(int code, WPARAM wParam, LPARAM lParam, bool* swallow)>;
// The UI message loop's own look at every retrieved message.
using MessageFilter = std::function<void(MSG message, bool* swallow)>;

// Subscribers are keyed by name (exactly, with case); adding a name twice subscribes twice and
// one removal removes both. E_FAIL when the process's threads cannot be listed.
HRESULT AddGetMessageHook(UINT first, UINT last, const std::u16string& name, GetMessageHookCallback callback);
void RemoveGetMessageHook(const std::u16string& name);
HRESULT AddCallWndProcHook(UINT first, UINT last, const std::u16string& name, CallWndProcHookCallback callback);
void RemoveCallWndProcHook(const std::u16string& name);
HRESULT AddMouseHook(UINT first, UINT last, const std::u16string& name, MouseHookCallback callback);
void RemoveMouseHook(const std::u16string& name);
HRESULT AddKeyboardHook(const std::u16string& name, KeyboardHookCallback callback);
void RemoveKeyboardHook(const std::u16string& name);

namespace ThreadHooks {

void InstallForThread(DWORD threadId);
// S_OK when the thread's hooks were removed, E_FAIL while it still has subscribers.
HRESULT RemoveFromThread(DWORD threadId);
// Called on every thread that starts or ends while the module is loaded.
void OnThreadAttach(DWORD threadId);
void OnThreadDetach(DWORD threadId);
// Unhooks every thread; the UI message loop calls it when it ends.
void RemoveAll();
// Set by the UI message loop while it runs; an empty filter clears it.
void SetMessageFilter(MessageFilter filter);
// Offers a message that another process's window received to the get-message subscribers, as
// if this thread had retrieved it (the UI loop's filter is for the thread's own windows and is
// not asked); true when one swallowed it.
bool OfferToGetMessageHooks(const MSG& message);

}  // namespace ThreadHooks
