// The popup frames' plug-in (see PopupFrame.h).
#include "PopupFrame.h"
#include "TabModelSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "platform/utf16.h"

namespace toolbar {
namespace {

// Keeps the table of popup frames and connects it with the rest of the program. Open registers a
// frame under a new number, lets it take its tab, opens its window and asks for a browser; later
// events name the frame by that number and OnFrameEvent passes them on. A close the user asks for
// goes through ClosePopupFrameLater to CloseFrame, while CloseAll empties the whole table at once.
// The remembered rectangle is shared by all frames and is read and written through the settings
// named here.
constexpr const char16_t* kRectKeys[] = {u"client.PopupFrame-left", u"client.PopupFrame-top", u"client.PopupFrame-right",
                                         u"client.PopupFrame-bottom"};

// The front frame: the first visible, not minimised window of the class "PopupFrame" of this
// process in z-order.
HWND FindTopPopupFrame() {
  struct Search {
    HWND found = nullptr;
  } search;
  // EnumWindows walks the top-level windows from front to back, so the first match is the front
  // one and returning FALSE ends the walk.
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        WCHAR name[32] = {};
        GetClassNameW(window, name, 32);
        // The process is compared as well as the class name, because another running instance has
        // windows of the same class.
        if (process != GetCurrentProcessId() || !IsWindowVisible(window) || IsIconic(window) ||
            std::u16string(name) != u"PopupFrame")
          return TRUE;
        reinterpret_cast<Search*>(context)->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

ComPtr<PopupFrameManager> PopupFrameManager::Create() { return ComPtr<PopupFrameManager>(Make()); }

// The subscription object must exist before Subscribe runs, as each Listen call registers on it.
PopupFrameManager::PopupFrameManager() : subscriptions_(EventSubscriptions::Make()) { Subscribe(); }

PopupFrameManager::~PopupFrameManager() {
  // The handlers hold a plain this, so they are removed before the manager goes away.
  if (subscriptions_) subscriptions_->RemoveAll();
  for (auto& [number, frame] : frames_)
    if (auto tasks = ServiceByName<YzITaskService>("TaskService"))
      tasks->CancelTask(tw::WideFormat(u"YzPopupFrameManager::OnClosePopupFrame.%d", number).c_str());
}

void PopupFrameManager::Subscribe() {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"Client.Initialized"}, [this](const std::u16string&, YzIEvent*) {
    LoadFrameRect();
    return S_OK;
  });
  Listen(s, {u"TabBar.ShowDazudUved"}, [this](const std::u16string&, YzIEvent*) {
    auto tabs = TabManager();
    ComPtr<YzITabGroup> group;
    ComPtr<YzITab> target;
    if (tabs && TabController(tabs.Get()) && SUCCEEDED(tabs->GetTargetGroup(group.Put())) && group &&
        SUCCEEDED(group->GetTargetTab(target.Put())) && target)
      CreateFromTab(target.Get());
    return S_OK;
  });
  Listen(s, {u"Client.Closing"}, [this](const std::u16string&, YzIEvent* e) {
    // Acts at the "before" stage of closing, while the front frame is still there to have its
    // rectangle saved.
    if (tab::EventParameter(e, u"timing") == u"before") CloseAll(true);
    return S_OK;
  });
  Listen(s, {u"ChromiumEngine.FoundChromiumHwnd", u"ChromiumEngine.TabCreatedFromChromium", u"Browser.Changed",
             u"PopupFrame.ActivePopupFrame"},
         [this](const std::u16string& name, YzIEvent* e) {
           OnFrameEvent(name, e);
           return S_OK;
         });
  Listen(s, {u"FaviconManager.Changed"}, [this](const std::u16string&, YzIEvent* e) {
    // Just a finished and successful favicon request can have brought a new picture; other events
    // are passed over.
    if (tab::EventParameter(e, u"event") != u"Request" || tab::EventParameter(e, u"timing") != u"after" ||
        tab::EventParameter(e, u"result") != u"true")
      return S_OK;
    const std::u16string uri = tab::EventParameter(e, u"uri-id");
    // Goes through the whole table without stopping, as several frames may show the same address.
    for (auto& [number, frame] : frames_)
      if (frame->Tab() && tab::TabText(frame->Tab(), u"uri") == uri) frame->UpdateIcon(uri);
    return S_OK;
  });
  Listen(s, {u"PopupFrame.RemoveAll"}, [this](const std::u16string&, YzIEvent*) {
    CloseAll(false);
    return S_OK;
  });
  Listen(s, {u"PopupFrame.Create"}, [this](const std::u16string&, YzIEvent* e) {
    CreateFromUri(tab::EventParameter(e, u"uri").c_str());
    return S_OK;
  });
  Listen(s, {u"TabManager.Changed"}, [this](const std::u16string&, YzIEvent* e) {
    if (tab::EventParameter(e, u"event") != u"DeleteTab") return S_OK;
    const std::u16string id = tab::EventParameter(e, u"tab-id");
    for (auto& [number, frame] : frames_)
      if (frame->Tab() && tab::IdOf(frame->Tab()) == id) {
        // The tab model deletes the tab and its browser itself.
        frame->ForgetTab();
        CloseFrame(number, false);
        // CloseFrame has erased the entry this loop stands on, so going on would use an invalid
        // iterator.
        break;
      }
    return S_OK;
  });
  Listen(s, {u"SuggestWindow.OnSelectChange", u"SuggestWindow.OnFixKeyword"}, [this](const std::u16string& name, YzIEvent* e) {
    if (tab::EventParameter(e, u"mode") != u"all") return S_OK;
    const auto edit = HWND(UINT_PTR(tw::WideToUInt64(tab::EventParameter(e, u"edit").c_str(), nullptr, 16)));
    for (auto& [number, frame] : frames_) {
      PopupFrameAddressBar* bar = frame->AddressBar();
      // The test of the handle itself matters: a handle of 0 would otherwise match a bar that has
      // no edit.
      if (!bar || !edit || bar->Edit() != edit) continue;
      // The suggestion is shown but not remembered, so Escape can still bring back the page's
      // address.
      bar->SetAddressText(tab::EventParameter(e, u"keyword"), false);
      if (name == u"SuggestWindow.OnSelectChange") {
        // While the user moves through the list, the caret goes to the end of the text put in; a
        // fixed keyword leaves the caret alone.
        const int length = GetWindowTextLengthW(edit);
        SendMessageW(edit, EM_SETSEL, length, length);
      }
    }
    return S_OK;
  });
}

void PopupFrameManager::OnFrameEvent(const std::u16string& name, YzIEvent* event) {
  // Frame numbers start at 10, so a number of 0 finds no frame and the event is ignored.
  PopupFrame* frame = Frame(int(tab::ParseDecimal(tab::EventParameter(event, u"frame-no"))));
  if (!frame) return;
  if (name == u"ChromiumEngine.FoundChromiumHwnd") {
    frame->AttachEngineWindow(HWND(UINT_PTR(tw::WideToUInt64(tab::EventParameter(event, u"hwnd").c_str(), nullptr, 16))));
  } else if (name == u"ChromiumEngine.TabCreatedFromChromium") {
    frame->MoveLinkToMainWindow(tab::EventParameter(event, u"tab-id"), tab::EventParameter(event, u"uri"));
  } else if (name == u"Browser.Changed") {
    frame->OnPageChanged(event);
  } else if (!IsWindow(frame->Window())) {
    frame->CreateFrame(FindTopPopupFrame(), remembered_);
    GiveBrowser(*frame);
  } else {
    if (IsWindowVisible(frame->Window())) SetActiveWindow(frame->Window());
    else ShowWindow(frame->Window(), SW_SHOW);
    if (frame->EngineWindow() && !IsWindowVisible(frame->EngineWindow())) ShowWindow(frame->EngineWindow(), SW_SHOW);
  }
}

// Numbers rise and are not handed out again after a frame closes: the first call returns 10 and
// sets the counter to 11. A late event or task for a closed frame thus does not hit a newer one.
int PopupFrameManager::NextFrameNumber() {
  int n = counter_;
  while (frames_.count(n)) ++n;
  counter_ = n + 1;
  return n;
}

PopupFrame* PopupFrameManager::Frame(int frameNo) const {
  auto it = frames_.find(frameNo);
  return it == frames_.end() ? nullptr : it->second.Get();
}

// The steps depend on each other: init supplies the tab that CreateFrame requires, and GiveBrowser
// needs that tab too.
HRESULT PopupFrameManager::Open(const std::function<void(PopupFrame&)>& init) {
  const int number = NextFrameNumber();
  auto frame = PopupFrame::Make(this, number);
  if (!frame) return E_OUTOFMEMORY;
  // Entered in the table before the window and the browser exist, so events that arrive meanwhile
  // already find the frame.
  frames_[number] = ComPtr<PopupFrame>(frame.Get());
  // Looked up before the new window opens, since afterwards the search could return the new frame
  // itself.
  const HWND anchor = FindTopPopupFrame();
  init(*frame.Get());
  frame->CreateFrame(anchor, remembered_);
  return GiveBrowser(*frame.Get());
}

HRESULT PopupFrameManager::GiveBrowser(PopupFrame& frame) {
  auto tabs = TabManager();
  auto controller = TabController(tabs.Get());
  if (!controller || !frame.Tab()) return E_FAIL;
  auto number = MakeIntVariant(frame.FrameNo());
  // The number is on the tab before the browser is requested, because the events that follow are
  // matched by it.
  frame.Tab()->SetProperty(u"frame-no", number.Get());
  controller->EnsureBrowserExists(frame.Tab());
  return S_OK;
}

STDMETHODIMP PopupFrameManager::CreateFromTab(YzITab* source) {
  if (!source) return E_INVALIDARG;
  // Open calls the function before it returns, so capturing the plain pointer is enough.
  return Open([source](PopupFrame& frame) { frame.InitFromTab(source); });
}

STDMETHODIMP PopupFrameManager::CreateFromUri(LPCWSTR uri) {
  if (!uri) return E_INVALIDARG;
  const std::u16string address = uri;
  return Open([&address](PopupFrame& frame) { frame.InitFromUri(address); });
}

STDMETHODIMP PopupFrameManager::GetFrameCount(INT* count) {
  if (!count) return E_POINTER;
  *count = INT(frames_.size());
  return S_OK;
}

// The index is a position in the table, ordered by number, and not a frame number: with frames 10
// and 12 open, index 1 gives the window of 12.
STDMETHODIMP PopupFrameManager::GetFrameWindowAt(UINT index, HWND* window) {
  if (!window) return E_POINTER;
  if (index >= frames_.size()) return E_FAIL;
  auto it = frames_.begin();
  std::advance(it, index);
  *window = it->second->Window();
  return S_OK;
}

STDMETHODIMP PopupFrameManager::GetFrameNoOfWindow(HWND window, INT* frameNo) {
  if (!frameNo) return E_POINTER;
  for (const auto& [number, frame] : frames_)
    if (window && frame->Window() == window) {
      *frameNo = number;
      return S_OK;
    }
  return E_FAIL;
}

STDMETHODIMP PopupFrameManager::GetFrameTab(INT frameNo, YzITab** tab) {
  if (!tab) return E_POINTER;
  PopupFrame* frame = Frame(frameNo);
  if (!frame) return E_FAIL;
  *tab = ComPtr<YzITab>(frame->Tab()).Detach();
  return S_OK;
}

STDMETHODIMP PopupFrameManager::GetFrameNumbers(YzIArray** frameNumbers) {
  if (!frameNumbers) return E_POINTER;
  auto numbers = YziArray::Create();
  if (!numbers) return E_OUTOFMEMORY;
  // The table is sorted, so the numbers come out in rising order.
  for (const auto& [number, frame] : frames_) numbers->Add(MakeIntVariant(number).Get());
  *frameNumbers = static_cast<YzIArray*>(numbers.Detach());
  return S_OK;
}

STDMETHODIMP PopupFrameManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{022DF383-1D7C-47C1-B652-73995FAB087E}");
  return *guid ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP PopupFrameManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return *version ? S_OK : E_OUTOFMEMORY;
}

void PopupFrameManager::ClosePopupFrameLater(int frameNo) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // One pending close per frame: closing two frames at once closes both.
  const std::u16string name = tw::WideFormat(u"YzPopupFrameManager::OnClosePopupFrame.%d", frameNo);
  // The task holds a reference to the manager, which therefore lives at least until the task has
  // run or been dropped. It carries the frame's number instead of a pointer, so a frame closed in
  // the meantime is simply not found.
  ComPtr<PopupFrameManager> self(this);
  auto task = ComPtr<YzITask>::Adopt(MakeTask([self, frameNo] { self->CloseFrame(frameNo, true); }));
  // Cancelling first makes a repeated request start the 100 ms anew instead of queuing a second
  // close.
  tasks->CancelTask(name.c_str());
  if (task) tasks->PostDelayedTask(task.Get(), name.c_str(), 100, false);
}

void PopupFrameManager::CloseFrame(int frameNo, bool keepRect) {
  auto it = frames_.find(frameNo);
  if (it == frames_.end()) return;
  // This reference keeps the frame alive while its window is destroyed and its table entry erased;
  // its handlers still use it then.
  ComPtr<PopupFrame> frame = it->second;
  if (keepRect && IsWindow(frame->Window())) {
    WINDOWPLACEMENT placement{sizeof(placement)};
    // A maximised or minimised frame does not supply a rectangle here, and the one already
    // remembered is saved instead.
    if (GetWindowPlacement(frame->Window(), &placement) && placement.showCmd == SW_SHOWNORMAL)
      GetWindowRect(frame->Window(), &remembered_);
    SaveFrameRect();
  }
  // The engine's window has to be out of the page host before DestroyWindow, which would destroy
  // it along with the frame.
  frame->DetachEngineWindow();
  if (IsWindow(frame->Window())) DestroyWindow(frame->Window());
  // Erases by number, not by the iterator from above, because the destroying in between sends
  // messages and events that may reach the table.
  frames_.erase(frameNo);
}

void PopupFrameManager::CloseAll(bool keepFrontRect) {
  // Determined before any window is destroyed, since the z-order changes as they go.
  const HWND front = keepFrontRect ? FindTopPopupFrame() : nullptr;
  // The frames move to a local table first. Events raised by the destroying, such as the deletion
  // of their tabs, then find an empty table and cannot disturb the loop.
  auto frames = std::move(frames_);
  frames_.clear();
  for (auto& [number, frame] : frames) {
    if (!IsWindow(frame->Window())) continue;
    // Of all the frames just the front one leaves its rectangle for the next start; the saving is
    // skipped altogether when the caller passed false.
    if (front && frame->Window() == front) {
      GetWindowRect(front, &remembered_);
      SaveFrameRect();
    }
    frame->DetachEngineWindow();
    DestroyWindow(frame->Window());
  }
}

void PopupFrameManager::LoadFrameRect() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  // The order of the edges must match kRectKeys here and in SaveFrameRect.
  LONG* edges[] = {&remembered_.left, &remembered_.top, &remembered_.right, &remembered_.bottom};
  for (int i = 0; i < 4; ++i) *edges[i] = LONG(tab::ParseDecimal(ReadSettingText(properties.Get(), kRectKeys[i])));
  const POINT topLeft{remembered_.left, remembered_.top}, bottomRight{remembered_.right, remembered_.bottom};
  MONITORINFO monitor{sizeof(monitor)};
  // Both corners are tested against the work area of the monitor nearest to the top left one, so a
  // frame that spans two monitors is dropped. PtInRect leaves out the right and bottom edges: in a
  // work area 1920 wide, a right edge of 1919 is kept and 1920 is not.
  if (!GetMonitorInfoW(MonitorFromPoint(topLeft, MONITOR_DEFAULTTONEAREST), &monitor) ||
      !PtInRect(&monitor.rcWork, topLeft) || !PtInRect(&monitor.rcWork, bottomRight))
    remembered_ = RECT{};
}

void PopupFrameManager::SaveFrameRect() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  const LONG edges[] = {remembered_.left, remembered_.top, remembered_.right, remembered_.bottom};
  // Written as decimal text, the form LoadFrameRect parses.
  for (int i = 0; i < 4; ++i) properties->SetValue(kRectKeys[i], tw::WideFormat(u"%d", int(edges[i])).c_str());
}

}  // namespace toolbar

IUnknown* CreatePopupFrameManager() {
  // The class has two interfaces with an IUnknown each, so the cast picks one to make the
  // conversion unambiguous. Detach passes the reference on to the caller.
  return static_cast<YzIPopupFrameManager*>(toolbar::PopupFrameManager::Create().Detach());
}
