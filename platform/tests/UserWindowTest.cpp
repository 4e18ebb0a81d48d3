/*
 * Checks how windows are created, destroyed, subclassed, hooked and given input. TreeProc writes
 * readable lines through g_trace into the fixture's list; a test clears the list, makes one call
 * and compares the lines, so the order of messages is part of what is checked. Hook tests keep a
 * second list behind g_hookTrace, which they set before installing hooks and reset after removing
 * them. Input tests inject keys or mouse events, which pass the thread's hooks on the way to the
 * message that PeekMessageW takes out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/object.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/user.h"

namespace {

// Points at the running test's list and is null between tests.
std::vector<std::string>* g_trace = nullptr;

// The null check matters because several tests leave windows behind; a message reaching one of
// them after TearDown must not write to a list that is gone.
void Trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

// Narrows each character by a cast, so it suits the plain ASCII names used here. At most 63
// characters fit beside the terminator.
std::string Name(HWND h) {
  WCHAR buf[64];
  GetWindowTextW(h, buf, 64);
  std::string out;
  for (WCHAR* p = buf; *p; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

// The traced creation and destruction messages still go on to DefWindowProcW. WM_APP stops here
// with 100, a value the subclass and hook tests use to tell whether this procedure ran and what
// was added on the way back.
LRESULT TreeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) Trace("destroy " + Name(h));
  if (msg == WM_NCDESTROY) Trace("ncdestroy " + Name(h));
  if (msg == WM_CREATE) Trace("create " + Name(h));
  if (msg == WM_APP) {
    Trace("proc");
    return 100;
  }
  return DefWindowProcW(h, msg, w, l);
}

// Registers the window class anew for each test. Registering a name that is taken fails, so a test
// must start without a TreeWindow class from an earlier one.
class UserWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace = &trace_;
    treeClass_.cbSize = sizeof treeClass_;
    treeClass_.lpfnWndProc = &TreeProc;
    // Room for two pointer-sized values, at offsets 0 and 8; the test of extra bytes relies on 16
    // being the first offset outside.
    treeClass_.cbWndExtra = 16;
    treeClass_.lpszClassName = u"TreeWindow";
    ASSERT_NE(RegisterClassExW(&treeClass_), 0);
  }
  void TearDown() override { g_trace = nullptr; }
  // The tree windows' class again under another name, with another procedure.
  void RegisterLike(const char16_t* className, WNDPROC proc) {
    // Works on a copy, so treeClass_ keeps its own procedure and name and can be registered again
    // later.
    WNDCLASSEXW type = treeClass_;
    type.lpfnWndProc = proc;
    type.lpszClassName = className;
    ASSERT_NE(RegisterClassExW(&type), 0);
  }
  // The window is hidden unless the style says otherwise. HWND_MESSAGE as parent makes a
  // message-only window, and WS_CHILD needs a real parent.
  HWND Make(const char16_t* name, HWND parent, DWORD style = 0) {
    return CreateWindowExW(0, u"TreeWindow", name, style, 0, 0, 100, 50, parent, nullptr, nullptr, nullptr);
  }
  std::vector<std::string> trace_;
  WNDCLASSEXW treeClass_{};
};

// An owned popup goes completely before its owner starts. Then WM_DESTROY walks the tree from the
// top, root, a, a1, b, and WM_NCDESTROY comes back from the leaves, a1, a, b, root, so a parent
// can still reach its children in WM_DESTROY.
TEST_F(UserWindows, DestroyingATreeSendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND owner = Make(u"owner", nullptr, WS_OVERLAPPEDWINDOW);
  HWND root = Make(u"root", nullptr, WS_OVERLAPPEDWINDOW);
  HWND a = Make(u"a", root, WS_CHILD);
  Make(u"a1", a, WS_CHILD);
  Make(u"b", root, WS_CHILD);
  // With WS_POPUP the parent argument names an owner, which is why GW_OWNER is asked here and
  // GetParent for the child.
  HWND popup = Make(u"popup", root, WS_POPUP);  // owned by root
  EXPECT_EQ(GetWindow(popup, GW_OWNER), root);
  EXPECT_EQ(GetParent(a), root);
  EXPECT_EQ(GetWindow(root, GW_CHILD), a);  // creation order is z-order among children
  trace_.clear();
  ASSERT_TRUE(DestroyWindow(root));
  EXPECT_EQ(trace_, (std::vector<std::string>{"destroy popup", "ncdestroy popup", "destroy root", "destroy a",
                                              "destroy a1", "destroy b", "ncdestroy a1", "ncdestroy a", "ncdestroy b",
                                              "ncdestroy root"}));
  EXPECT_FALSE(IsWindow(root));
  EXPECT_FALSE(IsWindow(a));
  // A top-level window without a tie to the destroyed tree is left alone.
  EXPECT_TRUE(IsWindow(owner));
  EXPECT_FALSE(DestroyWindow(root));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

HWND g_keeper = nullptr;  // where the keeping window moves its child at WM_DESTROY
// Moves the first child away while WM_DESTROY is being handled, which comes before the children
// get theirs. With g_keeper null it acts like the default procedure.
LRESULT KeepingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY && g_keeper) SetParent(GetWindow(h, GW_CHILD), g_keeper);
  return DefWindowProcW(h, msg, w, l);
}

// The children must be looked up after the parent's WM_DESTROY has returned; a list gathered
// beforehand would still destroy the one that has moved.
TEST_F(UserWindows, AChildGivenAnotherParentAtDestroyLivesOn) {
  WNDCLASSEXW keeping = treeClass_;
  keeping.lpfnWndProc = &KeepingProc;
  keeping.lpszClassName = u"KeepingWindow";
  ASSERT_NE(RegisterClassExW(&keeping), 0);
  HWND keeper = Make(u"keeper", HWND_MESSAGE);
  HWND root = CreateWindowExW(0, u"KeepingWindow", u"root", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr, nullptr,
                              nullptr, nullptr);
  HWND kept = Make(u"kept", root, WS_CHILD);
  g_keeper = keeper;
  ASSERT_TRUE(DestroyWindow(root));
  // Reset at once, so that no later window of this class moves its child to a keeper that is gone.
  g_keeper = nullptr;
  EXPECT_FALSE(IsWindow(root));
  ASSERT_TRUE(IsWindow(kept));
  EXPECT_EQ(GetParent(kept), keeper);
  // The kept window uses TreeProc, so its destruction would have left this line in the trace.
  EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "destroy kept"), 0);
  DestroyWindow(keeper);
}

// WM_PARENTNOTIFY carries the event in the low word of wParam, the child's id in the high word and
// its handle in lParam. The word gone is added if that handle is no window any more, which makes a
// notice that comes too late visible in the trace. The message then goes to TreeProc, so these
// windows trace their destruction too.
LRESULT NoticeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PARENTNOTIFY) {
    Trace("notice " + Name(h) + (LOWORD(w) == WM_CREATE ? " create " : LOWORD(w) == WM_DESTROY ? " destroy " : " ? ") +
          Name(reinterpret_cast<HWND>(l)) + " " + std::to_string(HIWORD(w)) + (IsWindow(reinterpret_cast<HWND>(l)) ? "" : " gone"));
  }
  return TreeProc(h, msg, w, l);
}

TEST_F(UserWindows, AParentHearsOfItsChildsEndBeforeTheChildGoesUnlessTheChildAsksNot) {
  RegisterLike(u"NoticingWindow", &NoticeProc);
  // For a child window the menu argument holds its id, hence the cast from int.
  auto make = [](const char16_t* name, HWND parent, DWORD style, DWORD exStyle, int id) {
    return CreateWindowExW(exStyle, u"NoticingWindow", name, style, 0, 0, 100, 50, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND root = make(u"root", nullptr, WS_OVERLAPPEDWINDOW, 0, 0);
  HWND child = make(u"child", root, WS_CHILD, 0, 7);
  make(u"inner", child, WS_CHILD, 0, 8);
  HWND quiet = make(u"quiet", root, WS_CHILD, WS_EX_NOPARENTNOTIFY, 9);
  trace_.clear();
  // Destroys the middle of three levels: root hears of child with its id 7, while child gets no
  // notice about inner, though inner did not opt out.
  ASSERT_TRUE(DestroyWindow(child));
  // Only the window asked to go is reported, and while it still is a window.
  EXPECT_EQ(trace_, (std::vector<std::string>{"notice root destroy child 7", "destroy child", "destroy inner",
                                              "ncdestroy inner", "ncdestroy child"}));
  trace_.clear();
  ASSERT_TRUE(DestroyWindow(quiet));
  // WS_EX_NOPARENTNOTIFY suppresses the notice line; the window's own two messages come as usual.
  EXPECT_EQ(trace_, (std::vector<std::string>{"destroy quiet", "ncdestroy quiet"}));
  DestroyWindow(root);
}

TEST_F(UserWindows, HandlesAreSmallEvenAndDistinct) {
  HWND a = Make(u"a", HWND_MESSAGE);
  HWND b = Make(u"b", HWND_MESSAGE);
  const auto va = reinterpret_cast<std::uintptr_t>(a), vb = reinterpret_cast<std::uintptr_t>(b);
  EXPECT_NE(va, vb);
  EXPECT_EQ(va % 2, 0u);
  // Below 0x80000000 the top bit of 32 is clear, so a handle cut to a signed 32-bit value and
  // widened again is unchanged.
  EXPECT_LT(va, 0x80000000u);
  EXPECT_NE(va, 0u);
}

TEST_F(UserWindows, HandlesNeverRepeatInAProcessEvenAfterAResetToAFreshRoot) {
  // Tables keyed by window handle can outlive their window; a handle given out again after a
  // reset would inherit what they hold.
  HWND before = Make(u"before", HWND_MESSAGE);
  DestroyWindow(before);
  {
    // Starts over inside the test, which is why the window class has to be registered again before
    // a window can be made.
    tw::testing::ScopedPlatformRoot fresh;
    ASSERT_NE(RegisterClassExW(&treeClass_), 0);
    HWND after = Make(u"after", HWND_MESSAGE);
    // Greater, not just different: the numbering must go on across the reset, so no earlier handle
    // can come up again.
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(after), reinterpret_cast<std::uintptr_t>(before));
    DestroyWindow(after);
  }
}

TEST_F(UserWindows, CreationRunsNcCreateCreateAndCbtMayRefuse) {
  struct Local {
    // A nonzero answer to HCBT_CREATEWND stops the creation, and CreateWindowExW returns null. The
    // name is tested for null first because a window can be created without one.
    static LRESULT Cbt(int code, WPARAM w, LPARAM l) {
      if (code == HCBT_CREATEWND) {
        auto* c = reinterpret_cast<CBT_CREATEWNDW*>(l);
        if (c->lpcs->lpszName && std::u16string(c->lpcs->lpszName) == u"refused") return 1;
      }
      return CallNextHookEx(nullptr, code, w, l);
    }
  };
  HHOOK hook = SetWindowsHookExW(WH_CBT, &Local::Cbt, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(Make(u"refused", HWND_MESSAGE), nullptr);
  HWND ok = Make(u"fine", HWND_MESSAGE);
  EXPECT_NE(ok, nullptr);
  // The refused window left no line, so it was stopped before WM_CREATE.
  EXPECT_EQ(trace_, (std::vector<std::string>{"create fine"}));
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  // The handle is used up by the first removal, so the second one must fail.
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // Make passes the null parent through, and a child without a parent is refused with its own
  // error code.
  EXPECT_EQ(Make(u"child", nullptr, WS_CHILD), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(UserWindows, LongsPropsAndExtraBytes) {
  HWND w = Make(u"w", HWND_MESSAGE);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&TreeProc));
  // The value needs more than 32 bits, so a store that cut it short would be noticed.
  SetWindowLongPtrW(w, GWLP_USERDATA, 0x1234567890LL);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0x1234567890LL);
  // Offset 8 is the second and last slot of the 16 extra bytes. A negative value also checks that
  // the sign survives.
  SetWindowLongPtrW(w, 8, -5);
  EXPECT_EQ(GetWindowLongPtrW(w, 8), -5);
  // 0 could be a stored value as well, so the error code is what tells the bad offset apart.
  EXPECT_EQ(GetWindowLongPtrW(w, 16), 0);  // past the 16 extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_TRUE(SetPropW(w, u"Tarnwick.Obj", reinterpret_cast<HANDLE>(0x55)));
  // Set with capitals and read in lower case: property names are compared without regard to case.
  EXPECT_EQ(GetPropW(w, u"tarnwick.obj"), reinterpret_cast<HANDLE>(0x55));
  EXPECT_EQ(RemovePropW(w, u"Tarnwick.Obj"), reinterpret_cast<HANDLE>(0x55));
  EXPECT_EQ(GetPropW(w, u"Tarnwick.Obj"), nullptr);
  WCHAR cls[32];
  // The length returned is that of TreeWindow, without the terminator.
  EXPECT_EQ(GetClassNameW(w, cls, 32), 10);
  EXPECT_EQ(std::u16string(cls), u"TreeWindow");
  EXPECT_EQ(GetWindowLongPtrW(reinterpret_cast<HWND>(0x4444), GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Writes its reference value into the trace, so A7 proves that the 7 given at installation came
// back.
LRESULT SubA(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR ref) {
  if (m == WM_APP) Trace("A" + std::to_string(ref));
  return DefSubclassProc(h, m, w, l);
}
// Adds 1 to what the rest of the chain answers, which shows in the result that the call passed
// through here and returned.
LRESULT SubB(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (m == WM_APP) {
    Trace("B");
    return DefSubclassProc(h, m, w, l) + 1;
  }
  return DefSubclassProc(h, m, w, l);
}

// The subclass installed last runs first, and the result travels back the same way: TreeProc gives
// 100, SubA leaves it, SubB makes it 101.
TEST_F(UserWindows, SubclassChainRunsNewestFirstAndEndsInTheOriginalProcedure) {
  HWND w = Make(u"w", HWND_MESSAGE);
  ASSERT_TRUE(SetWindowSubclass(w, &SubA, 1, 7));
  // Both use id 1, as a subclass is identified by its procedure together with the id.
  ASSERT_TRUE(SetWindowSubclass(w, &SubB, 1, 0));
  trace_.clear();
  EXPECT_EQ(SendMessageW(w, WM_APP, 0, 0), 101);
  EXPECT_EQ(trace_, (std::vector<std::string>{"B", "A7", "proc"}));
  DWORD_PTR ref = 0;
  EXPECT_TRUE(GetWindowSubclass(w, &SubA, 1, &ref));
  EXPECT_EQ(ref, 7u);
  EXPECT_TRUE(RemoveWindowSubclass(w, &SubB, 1));
  EXPECT_FALSE(RemoveWindowSubclass(w, &SubB, 1));
  trace_.clear();
  EXPECT_EQ(SendMessageW(w, WM_APP, 0, 0), 100);
  EXPECT_EQ(trace_, (std::vector<std::string>{"A7", "proc"}));
  EXPECT_TRUE(RemoveWindowSubclass(w, &SubA, 1));
  // With the last subclass removed, the window must show its first procedure again.
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&TreeProc));
}

// The hooks use this without a null check, so it must be set for as long as one of them is
// installed.
std::vector<std::string>* g_hookTrace = nullptr;
LRESULT HookFirst(int code, WPARAM w, LPARAM l) {
  g_hookTrace->push_back("first");
  return CallNextHookEx(nullptr, code, w, l);
}
LRESULT HookSecond(int code, WPARAM w, LPARAM l) {
  g_hookTrace->push_back("second");
  auto* m = reinterpret_cast<MSG*>(l);
  // Changes the message just when it is being removed; a mere peek leaves it as it is.
  if (w == PM_REMOVE && m->message == WM_KEYDOWN) *m = MSG{};  // swallowed: the caller gets WM_NULL
  return CallNextHookEx(nullptr, code, w, l);
}

// A hook may rewrite the message in place before the caller sees it. The key message was posted to
// a window, but clearing the record also clears its window.
TEST_F(UserWindows, GetMessageHooksRunNewestFirstAndMayTurnAMessageIntoNull) {
  std::vector<std::string> hooks;
  g_hookTrace = &hooks;
  HWND w = Make(u"w", HWND_MESSAGE);
  HHOOK h1 = SetWindowsHookExW(WH_GETMESSAGE, &HookFirst, nullptr, GetCurrentThreadId());
  HHOOK h2 = SetWindowsHookExW(WH_GETMESSAGE, &HookSecond, nullptr, GetCurrentThreadId());
  PostMessageW(w, WM_KEYDOWN, 'A', 0);
  MSG m;
  // Still true for the emptied message, since GetMessageW returns 0 for WM_QUIT alone.
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_NULL));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(hooks, (std::vector<std::string>{"second", "first"}));
  UnhookWindowsHookEx(h1);
  UnhookWindowsHookEx(h2);
  g_hookTrace = nullptr;
}

// Kept outside the test because a hook procedure gets no argument through which its own handle
// could be passed.
HHOOK g_oneShot = nullptr;
HHOOK g_middle = nullptr;
LRESULT HookOneShot(int code, WPARAM w, LPARAM l) {
  g_hookTrace->push_back("one-shot");
  // Removes itself and the hook after it, then passes the call on.
  UnhookWindowsHookEx(g_oneShot);
  UnhookWindowsHookEx(g_middle);
  // Passes on a handle that has just been removed; the chain must still know where to continue,
  // and go on past the middle hook too.
  return CallNextHookEx(g_oneShot, code, w, l);
}
LRESULT HookMiddle(int code, WPARAM w, LPARAM l) {
  g_hookTrace->push_back("middle");
  return CallNextHookEx(nullptr, code, w, l);
}

// Installed as first, middle, one-shot, so they would run in the reverse order. The one-shot
// removes itself and the middle one during the call, leaving one-shot and first for this message
// and first alone for the next.
TEST_F(UserWindows, AHookThatRemovesItselfStillPassesTheCallToTheHooksStillInstalled) {
  std::vector<std::string> hooks;
  g_hookTrace = &hooks;
  HWND w = Make(u"w", HWND_MESSAGE);
  HHOOK first = SetWindowsHookExW(WH_GETMESSAGE, &HookFirst, nullptr, GetCurrentThreadId());
  g_middle = SetWindowsHookExW(WH_GETMESSAGE, &HookMiddle, nullptr, GetCurrentThreadId());
  g_oneShot = SetWindowsHookExW(WH_GETMESSAGE, &HookOneShot, nullptr, GetCurrentThreadId());
  MSG m;
  PostMessageW(w, WM_APP, 0, 0);
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(hooks, (std::vector<std::string>{"one-shot", "first"}));
  hooks.clear();
  PostMessageW(w, WM_APP, 0, 0);
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(hooks, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(UnhookWindowsHookEx(first));
  g_hookTrace = nullptr;
}

// A hook set for another thread has to run on that thread, when it takes a message, and not on the
// one that installed it. Two events keep the steps in order.
TEST_F(UserWindows, HooksInstalledFromAnotherThreadRunOnTheirThread) {
  static DWORD ranOn = 0;
  struct Local {
    static LRESULT Proc(int code, WPARAM w, LPARAM l) {
      ranOn = GetCurrentThreadId();
      return CallNextHookEx(nullptr, code, w, l);
    }
  };
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE hooked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD tid = 0;
  std::thread t([&] {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // creates the queue
    tid = GetCurrentThreadId();
    SetEvent(ready);
    // Waits until the hook is in place, as a message taken earlier would pass without it.
    WaitForSingleObject(hooked, INFINITE);
    GetMessageW(&m, nullptr, 0, 0);
  });
  // Once this returns, tid has been written and the other thread has its queue, so both the hook
  // and the posted message have a target.
  WaitForSingleObject(ready, INFINITE);
  HHOOK h = SetWindowsHookExW(WH_GETMESSAGE, &Local::Proc, nullptr, tid);
  ASSERT_NE(h, nullptr);
  SetEvent(hooked);
  PostThreadMessageW(tid, WM_APP, 0, 0);
  t.join();
  EXPECT_EQ(ranOn, tid);
  CloseHandle(ready);
  CloseHandle(hooked);
}

TEST_F(UserWindows, CallWndProcHookSeesSendsAndMayReplaceTheProcedure) {
  static HWND target = nullptr;
  struct Local {
    // Puts TreeProc back before it answers, so it serves a single message.
    static LRESULT Swallow(HWND h, UINT, WPARAM, LPARAM) {
      SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeProc));
      return 1;
    }
    // Runs before the window procedure is called. The procedure must be looked up after the hooks,
    // so that a replacement made here takes the very message that is being sent.
    static LRESULT Hook(int code, WPARAM w, LPARAM l) {
      auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
      if (cwp->message == WM_APP && cwp->hwnd == target)
        SetWindowLongPtrW(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Swallow));
      return CallNextHookEx(nullptr, code, w, l);
    }
  };
  target = Make(u"w", HWND_MESSAGE);
  HHOOK h = SetWindowsHookExW(WH_CALLWNDPROC, &Local::Hook, nullptr, GetCurrentThreadId());
  trace_.clear();
  // The 1 comes from Swallow, and the empty trace confirms that TreeProc did not see the message.
  EXPECT_EQ(SendMessageW(target, WM_APP, 0, 0), 1);
  EXPECT_TRUE(trace_.empty());
  // Must come before the second send, or the hook would swap the procedure again and the answer
  // would not be 100.
  UnhookWindowsHookEx(h);
  EXPECT_EQ(SendMessageW(target, WM_APP, 0, 0), 100);
}

TEST_F(UserWindows, InjectedKeysPassTheKeyboardHookAndTranslateToChars) {
  static int vetoes = 0;
  struct Local {
    // A nonzero return discards the key, so no message for it reaches the program.
    static LRESULT Kb(int code, WPARAM vk, LPARAM l) {
      if (code == HC_ACTION && vk == 'Q') {
        ++vetoes;
        return 1;
      }
      return CallNextHookEx(nullptr, code, vk, l);
    }
  };
  HWND w = Make(u"top", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Showing the window at creation is enough to make it active and give it the focus, which the
  // injected keys need as their target.
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
  vetoes = 0;
  HHOOK h = SetWindowsHookExW(WH_KEYBOARD, &Local::Kb, nullptr, GetCurrentThreadId());
  tw::InjectKey('Q', true);
  tw::InjectKey('A', true);
  EXPECT_NE(GetKeyState('A') & 0x8000, 0);
  MSG m;
  // Q was injected first, yet the first message is for A.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(vetoes, 1);
  // Queues a WM_CHAR behind the key message; without Shift or Caps Lock the letter is the small
  // one.
  TranslateMessage(&m);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(u'a'));
  tw::InjectKey('A', false);
  tw::InjectKey('Q', false);
  EXPECT_EQ(GetKeyState('A') & 0x8000, 0);
  UnhookWindowsHookEx(h);
}

// Covers lookups on one small tree: a top-level window, its child and a message-only window beside
// them.
TEST_F(UserWindows, TreeQueriesPositionsAndMessageOnlyWindows) {
  HWND top = Make(u"top", nullptr, WS_OVERLAPPEDWINDOW);
  HWND child = Make(u"child", top, WS_CHILD | WS_VISIBLE);
  ASSERT_TRUE(MoveWindow(top, 100, 200, 400, 300, TRUE));
  ASSERT_TRUE(MoveWindow(child, 10, 20, 50, 60, TRUE));
  RECT r{};
  GetWindowRect(child, &r);
  // The child's position adds to its parent's: 100 + 10 = 110 and 200 + 20 = 220, with nothing
  // added for a frame. Its right edge is 110 + 50 = 160.
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 220);
  EXPECT_EQ(r.right, 160);
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 60);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 110);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  // On the screen the child covers 110 to 160 by 220 to 280. The first point lies inside it, the
  // second is on the parent but left of and above the child.
  EXPECT_EQ(WindowFromPoint(POINT{115, 225}), child);
  EXPECT_EQ(WindowFromPoint(POINT{105, 205}), top);
  EXPECT_TRUE(IsChild(top, child));
  EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
  WINDOWPLACEMENT wp{sizeof wp};
  ASSERT_TRUE(GetWindowPlacement(top, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  ShowWindow(top, SW_SHOWMINIMIZED);
  EXPECT_TRUE(IsIconic(top));
  GetWindowPlacement(top, &wp);
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  HWND hidden = Make(u"msgw1A2B", HWND_MESSAGE);
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, u"TreeWindow", u"msgw1A2B"), hidden);
  EXPECT_EQ(FindWindowW(u"TreeWindow", u"msgw1A2B"), nullptr);  // message-only windows are not top-level
  // The class name is matched without regard to case.
  EXPECT_EQ(FindWindowW(u"treewindow", u"top"), top);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(hidden, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  EnableWindow(top, FALSE);
  EXPECT_FALSE(IsWindowEnabled(top));
}

}  // namespace

namespace {

// Mouse input passes the WH_MOUSE hook first, then goes to the window holding the capture, or else
// to the one under the pointer, with coordinates counted from that window.
TEST_F(UserWindows, InjectedMouseInputGoesToCaptureOrThePointedWindowThroughTheMouseHook) {
  static std::vector<UINT> hooked;
  // Being static, the list would keep its entries if the test ran again in the same process.
  hooked.clear();
  struct Local {
    static LRESULT Mouse(int code, WPARAM msg, LPARAM l) {
      hooked.push_back(static_cast<UINT>(msg));
      if (code == HC_ACTION && msg == WM_RBUTTONDOWN) return 1;  // discarded
      return CallNextHookEx(nullptr, code, msg, l);
    }
  };
  HWND top = Make(u"top", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  MoveWindow(top, 0, 0, 200, 200, TRUE);
  HWND other = Make(u"other", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  MoveWindow(other, 500, 500, 50, 50, TRUE);
  HHOOK h = SetWindowsHookExW(WH_MOUSE, &Local::Mouse, nullptr, GetCurrentThreadId());
  tw::InjectMouse(WM_RBUTTONDOWN, POINT{10, 20}, MK_RBUTTON, 0);
  tw::InjectMouse(WM_LBUTTONDOWN, POINT{10, 20}, MK_LBUTTON, 0);
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(m.hwnd, top);
  EXPECT_EQ(m.lParam, MAKELPARAM(10, 20));
  // The hook saw both buttons although one message was delivered, so the right button was dropped
  // by its answer and not before it.
  EXPECT_EQ(hooked, (std::vector<UINT>{WM_RBUTTONDOWN, WM_LBUTTONDOWN}));
  SetCapture(other);
  tw::InjectMouse(WM_LBUTTONUP, POINT{10, 20}, 0, 0);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);  // captured: client coordinates of the capture window
  // The point lies outside the capturing window at 500, so 10 - 500 gives -490. It has to be read
  // as a signed value.
  EXPECT_EQ(GET_X_LPARAM(m.lParam), -490);
  ReleaseCapture();
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  UnhookWindowsHookEx(h);
  // A hook for a thread id that no thread has is refused with null.
  EXPECT_EQ(SetWindowsHookExW(WH_MOUSE, &Local::Mouse, nullptr, 0x7FFFFFF0u), nullptr);
}

}  // namespace
