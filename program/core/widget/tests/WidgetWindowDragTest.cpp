// Widget windows in drag and drop, with the real event, task, widget, graphics and XML services:
// the drag start of the mouse handlers, the drag task's allowed effects, drag stages as named
// events over a second widget window, the drop effect from feedback answers, double clicks and
// the tooltip's hover time.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DirectoryService.h"
#include "WidgetWindowTestSupport.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/utf16.h"

namespace {

// Answers every event it listens to with `answer` (when set) and records each one with its
// parameters.
class RecordingListener final : public tw::ComObject<RecordingListener, YzIEventListener> {
 public:
  // One event as it arrived: the id the listener was registered under, such as "T.Start", and the
  // parameters read from it. The stage's own name, such as "dragstart", is the parameter "event",
  // not this id.
  struct Heard {
    std::u16string event;
    std::map<std::u16string, std::u16string> parameters;
  };
  // Kept in order of arrival and never emptied by the listener itself, so a test that repeats a
  // step clears it first.
  std::vector<Heard> heard;
  std::u16string answer;
  // Runs inside OnEvent, while the sender is still waiting for its answer, so a test can inject
  // input in the middle of a drag.
  std::function<void(const std::u16string&)> onEvent;

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override {
    Heard h{eventId, {}};
    ComPtr<YzIStringDictionary> parameters;
    event->GetParameters(parameters.Put());
    // Parameters are asked for by name, so one that is missing from this list is never recorded; a
    // test that checks a new name needs it added here.
    for (const char16_t* key : {u"event", u"id", u"window-id", u"client-x", u"client-y", u"src-id", u"src-winonw-id",
                                u"drag-uri", u"drag-text", u"drag-title", u"drag-filename", u"drag-direction",
                                u"timing"}) {
      ComPtr<YzIString> value;
      // A name the event does not carry leaves no key in the map. Reading it with [] then gives an
      // empty string, while at() throws, so tests that use at() also prove that the parameter was
      // there.
      if (parameters && SUCCEEDED(parameters->GetValue(key, value.Put())) && value)
        h.parameters[key] = GetStdStringFromInterface(value.Get(), u"");
    }
    // Recorded before the callback runs, so the callback finds the current event at the back, and
    // events it sets off itself come after it in the list.
    heard.push_back(h);
    if (!answer.empty()) event->AddResult(answer.c_str());
    if (onEvent) onEvent(eventId);
    return S_OK;
  }

  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> out;
    for (const auto& h : heard) out.push_back(h.event);
    return out;
  }
};

// The widget window services with the directory service (a dragged address becomes a shortcut
// file in the window's temporary folder), and the test's windows made from definition bodies.
class WindowBed {
 public:
  // Detach gives up the smart pointer's own reference, so the service passes to the core by raw
  // pointer. This comes before a window is made, since a drag of an address needs the service.
  WindowBed() {
    services_.core.Add("DirectoryService", static_cast<YzIService*>(DirectoryService::Create().Detach()));
    listener_ = RecordingListener::Make();
  }
  // The order matters: the listener goes first, so that closing records nothing, then the windows
  // are closed and released, and the last messages are pumped while the services still exist.
  ~WindowBed() {
    for (const auto& name : listened_) services_.events->RemoveEventListener(name.c_str(), listener_.Get());
    for (auto& window : windows_) window->Close();
    windows_.clear();
    tw::testing::PumpMessages();
  }

  // A widget window from a definition's body, placed at a screen point and shown.
  XmlWidgetWindow* Window(const std::u16string& name, const std::u16string& body, POINT at) {
    // The name serves as the definition's id and as the window's id, which is why the drag events
    // report it, as in "DragSource" or "To". Each window of a bed therefore needs a name of its
    // own.
    const std::u16string text = u"<widgets><XmlWidget factory-id='" + name + u"' box-orient='vertical'>" + body +
                                u"</XmlWidget></widgets>";
    services_.AddDefinitions(text.c_str());
    ComPtr<YzIWidget> widget = services_.CreateWindow(name.c_str(), name.c_str());
    XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
    // The bed keeps the window until its destructor, so the plain pointer returned below is for
    // use only while the bed lives.
    windows_.emplace_back(window);
    // Without a caption and border, which the platform draws where no window manager does, the
    // window's points are its client's, as the drags below count them.
    const LONG style = GetWindowLongW(window->Window(), GWL_STYLE);
    SetWindowLongW(window->Window(), GWL_STYLE, style & ~LONG(WS_CAPTION | WS_THICKFRAME));
    // SWP_FRAMECHANGED makes the new style count: without it the old frame would stay in the
    // window's geometry. In 300 by 200 pixels, two rows of 100 fill the client area exactly, and
    // client point (50, 50) of a window at (100, 100) is screen point (150, 150).
    SetWindowPos(window->Window(), nullptr, at.x, at.y, 300, 200, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    // Messages that showing and sizing have queued are handled here, before a test sends its first
    // mouse message.
    tw::testing::PumpMessages();
    return window;
  }

  // The same listener takes the events of each call, so its list mixes them in the order they
  // fire. The names are remembered because the destructor has to remove each registration by name.
  RecordingListener& Listen(std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
      services_.events->AddEventListener(name, listener_.Get(), true);
      listened_.push_back(name);
    }
    return *listener_.Get();
  }

  TaskService* Tasks() { return services_.tasks.Get(); }

 private:
  WidgetWindowServices services_;
  ComPtr<RecordingListener> listener_;
  std::vector<std::u16string> listened_;
  // Declared last and so destroyed first: the window references are gone before the services they
  // use.
  std::vector<ComPtr<XmlWidgetWindow>> windows_;
};

// An element that fills the top 100 pixels of its window and one below it.
constexpr char16_t kTwoRows[] =
    u"<widget id='top' size='300,100' drag-uri='https://example.com/' drag-title='Example' onDragStart='T.Start' "
    u"onDragEnd='T.End'/>"
    u"<widget id='bottom' size='300,100' drag-title='only a title' onDragStart='T.Start'/>";

// Client coordinates, as button and move messages carry them, with x in the low word and y in the
// high word. Hit tests and injected input use screen points instead.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// Asks for the task by the name the window schedules it under; the CancelTask calls below must use
// the same text. The answer stays false when the query does not set it.
bool DragTaskPending(WindowBed& bed) {
  bool pending = false;
  bed.Tasks()->IsTaskPending(u"YzXmlWidgetWindow.DoDragDrop", &pending);
  return pending;
}

// The messages are sent, not posted, so the start event has been heard when SendMessageW returns.
// Nothing is pumped between the press and the checks, so the drag task stays pending and no real
// drag begins.
TEST(WidgetWindowDrag, AMoveOfMoreThanTwoPixelsStartsTheDragInItsDirection) {
  WindowBed bed;
  XmlWidgetWindow* window = bed.Window(u"DragSource", kTwoRows, {100, 100});
  RecordingListener& heard = bed.Listen({u"T.Start"});
  const HWND hwnd = window->Window();
  struct Case {
    POINT press;
    POINT to;
    const char16_t* direction;  // null: no drag
  };
  // (52, 48) is two pixels off on both axes and starts nothing, while (53, 50) is three off and
  // goes right. The longer axis decides: (46, 51) is 4 left and 1 down, so left. On a tie the
  // vertical axis wins: (47, 47) gives up and (53, 53) gives down.
  const Case cases[] = {
      {{50, 50}, {52, 48}, nullptr},  {{50, 50}, {53, 50}, u"right"}, {{50, 50}, {47, 47}, u"up"},
      {{50, 50}, {53, 53}, u"down"},  {{50, 50}, {46, 51}, u"left"},  {{50, 50}, {50, 53}, u"down"},
      {{50, 150}, {60, 150}, nullptr},  // "drag-title" alone carries nothing to drag
  };
  for (const Case& c : cases) {
    heard.heard.clear();
    // A task left from the case before would make a case without a drag look as if it had started
    // one.
    bed.Tasks()->CancelTask(u"YzXmlWidgetWindow.DoDragDrop");
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(c.press.x, c.press.y));
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(c.to.x, c.to.y));
    const std::string label = std::to_string(c.to.x) + "," + std::to_string(c.to.y);
    if (!c.direction) {
      EXPECT_TRUE(heard.heard.empty()) << label;
      EXPECT_FALSE(DragTaskPending(bed)) << label;
    } else {
      ASSERT_EQ(heard.heard.size(), 1u) << label;
      EXPECT_EQ(heard.heard[0].parameters[u"event"], u"dragstart");
      // The event reports where the button went down, not where the pointer was when the drag
      // began: a press at 50 with a move to 53 still gives "50".
      EXPECT_EQ(heard.heard[0].parameters[u"client-x"], tw::Utf8ToUtf16(std::to_string(c.press.x))) << label;
      EXPECT_EQ(heard.heard[0].parameters[u"client-y"], tw::Utf8ToUtf16(std::to_string(c.press.y))) << label;
      EXPECT_EQ(heard.heard[0].parameters[u"drag-direction"], c.direction) << label;
      EXPECT_EQ(heard.heard[0].parameters[u"drag-uri"], u"https://example.com/");
      EXPECT_EQ(heard.heard[0].parameters[u"src-winonw-id"], u"DragSource");
      EXPECT_TRUE(DragTaskPending(bed)) << label;
    }
    // The release ends this press, so that the next case starts from a button that is up.
    SendMessageW(hwnd, WM_LBUTTONUP, 0, At(c.to.x, c.to.y));
  }
  // The bed's destructor pumps messages, and a task still pending then would run a drag.
  bed.Tasks()->CancelTask(u"YzXmlWidgetWindow.DoDragDrop");
}

// A drop target that records the effects a drag allows.
class AllowedEffects final : public tw::OwnedComObject<IDropTarget> {
 public:
  // The effect value as it came in on entering, which in a drag and drop call is the set of
  // effects the source allows. It is read before the target could change it.
  std::vector<DWORD> offered;
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    offered.push_back(*effect);
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

// The allowed effects are not read from the window but seen from outside: a real drag runs over a
// registered target, which notes what it is offered.
TEST(WidgetWindowDrag, TheDragTaskAllowsTheEffectsItsWidgetNames) {
  WindowBed bed;
  // Covers screen points 600 to 699 across and 100 to 199 down, clear of the source windows, which
  // end at 400. The point (650, 150) used below is its middle.
  tw::testing::TestWindow below({.style = WS_POPUP | WS_VISIBLE, .x = 600, .y = 100, .width = 100, .height = 100});
  AllowedEffects target;
  ASSERT_EQ(RegisterDragDrop(below, &target), S_OK);
  struct Case {
    const char16_t* attributes;
    DWORD allowed;
  };
  // Copy is 1, move 2 and link 4, so no attribute means 7 and "move,copy" means 3. Names are
  // matched with their case, so "Copy" adds nothing and leaves 0. The no-drop prefix is matched in
  // either case and wins over a "drag-effect" beside it.
  const Case cases[] = {
      {u"drag-text='t'", 7},
      {u"drag-text='t' drag-effect='copy'", 1},
      {u"drag-text='t' drag-effect='move,copy'", 3},
      {u"drag-text='t' drag-effect='link'", 4},
      {u"drag-text='t' drag-effect='Copy'", 0},
      {u"drag-text='t' drag-effect='none'", 8},
      {u"drag-text='No-Drop://x' drag-effect='copy'", 0},
      {u"drag-text='NO-DROP://'", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each case its own window and definition id within the one bed.
    const std::u16string name = u"Effects" + tw::Utf8ToUtf16(std::to_string(n++));
    XmlWidgetWindow* window = bed.Window(name, u"<widget id='w' size='300,100' " + std::u16string(c.attributes) + u"/>",
                                         {100, 100});
    target.offered.clear();
    // A press and a move of ten pixels schedule the drag task. It runs only when messages are
    // pumped, which leaves time to put the pointer over the target first.
    SendMessageW(window->Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    SendMessageW(window->Window(), WM_MOUSEMOVE, MK_LBUTTON, At(30, 20));
    // The drag starts over the recording target, with the button already up: it ends at once.
    SetCursorPos(650, 150);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return !target.offered.empty(); }))
        << tw::Utf16ToUtf8(c.attributes);
    EXPECT_EQ(target.offered[0], c.allowed) << tw::Utf16ToUtf8(c.attributes);
    // The next case's window takes the same place. The bed still holds this one and calls Close on
    // it again at the end.
    window->Close();
  }
  // The target lives on this function's stack, so its registration has to end before the function
  // does.
  EXPECT_EQ(RevokeDragDrop(below), S_OK);
}

// The whole path with real input: a press and a move on the first window schedule the task, the
// task runs the drag loop, and the loop reads the moves and the release that the listener injects.
TEST(WidgetWindowDrag, DragStagesOverASecondWindowAreEventsOfItsElements) {
  WindowBed bed;
  XmlWidgetWindow* source = bed.Window(u"From", kTwoRows, {100, 100});
  XmlWidgetWindow* target = bed.Window(
      u"To",
      u"<widget id='zone' size='300,100' onDragEnter='T.Enter' onDragOver='T.Over' onDragLeave='T.Leave' "
      u"onDrop='T.Drop' onDragFeedback='T.Feedback'/>",
      {500, 100});
  (void)target;
  RecordingListener& heard =
      bed.Listen({u"T.Start", u"T.End", u"T.Enter", u"T.Over", u"T.Leave", u"T.Drop", u"T.Feedback",
                  u"XmlWidget.DoDragDrop"});
  // The listener gives this answer to each event it hears, but the feedback event is the one that
  // needs it, so that the second window accepts the drop as a copy.
  heard.answer = u"cursor:copy";
  // The pointer's way once the drag runs: into the second window, along it, and the release.
  int dragEvents = 0;
  // The drag loop runs inside the pumping below, so the test's own code cannot steer it. The
  // "before" event is the last chance to queue the pointer's way. The counter keeps "after", the
  // second event of this name, from injecting it again.
  heard.onEvent = [&dragEvents](const std::u16string& name) {
    if (name != u"XmlWidget.DoDragDrop" || ++dragEvents != 1) return;  // at "before" only
    tw::InjectMouse(WM_MOUSEMOVE, {520, 130}, MK_LBUTTON, 0);
    tw::InjectMouse(WM_MOUSEMOVE, {530, 140}, MK_LBUTTON, 0);
    tw::InjectMouse(WM_LBUTTONUP, {530, 140}, 0, 0);
  };

  SetCursorPos(150, 150);
  // Screen point (150, 150) is client point (50, 50) of the first window, inside the element
  // "top". The move to 155 is five pixels to the right, more than the two that a press allows.
  tw::InjectMouse(WM_LBUTTONDOWN, {150, 150}, MK_LBUTTON, 0);
  tw::testing::PumpMessages();
  tw::InjectMouse(WM_MOUSEMOVE, {155, 150}, MK_LBUTTON, 0);
  // Waits for the "after" event and not just for the drop, because the list is complete only when
  // the drag call has returned.
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    return !heard.heard.empty() && heard.heard.back().event == u"XmlWidget.DoDragDrop" &&
           heard.heard.back().parameters[u"timing"] == u"after";
  }));

  std::vector<std::u16string> stages;
  for (const auto& h : heard.heard) {
    // The task's own two events are listed by their timing; the element events by stage and
    // element id, as in "drop@zone".
    if (h.event == u"XmlWidget.DoDragDrop") stages.push_back(h.parameters.at(u"timing"));
    else stages.push_back(h.parameters.at(u"event") + u"@" + h.parameters.at(u"id"));
  }
  // The order is part of the check: the element is entered before the first feedback question, a
  // feedback comes before each drag-over, and the source hears its drag end before the target
  // hears the drop.
  EXPECT_EQ(stages, (std::vector<std::u16string>{u"dragstart@top", u"before", u"dragenter@zone", u"dragenter@zone",
                                                 u"dragfeedback@zone", u"dragover@zone", u"dragfeedback@zone",
                                                 u"dragover@zone", u"dragend@top", u"drop@zone", u"after"}));
  // The last entry is "after", so the drop is the one before it.
  const auto& drop = heard.heard[heard.heard.size() - 2];
  EXPECT_EQ(drop.parameters.at(u"drag-uri"), u"https://example.com/");
  // A title travels in no format of its own: the receiver reads it from files only.
  EXPECT_EQ(drop.parameters.at(u"drag-title"), u"");
  EXPECT_EQ(drop.parameters.at(u"window-id"), u"To");
  // The release was at screen x 530 and the second window starts at 500, which leaves 30.
  EXPECT_EQ(drop.parameters.at(u"client-x"), u"30");
  (void)source;
}

// Asks for the effect directly, without a drag. The value goes in as move, which is 2, and the
// answer changes it: "cursor:copy" adds 1 and gives 3, "cursor:none" clears it, and
// "cursor:scroll" adds the scroll bit. Another case, a missing "cursor:" prefix or no answer
// leaves the 2.
TEST(WidgetWindowDrag, FeedbackAnswersChooseTheDropEffect) {
  WindowBed bed;
  XmlWidgetWindow* window =
      bed.Window(u"Feedback", u"<widget id='zone' size='300,100' onDragFeedback='T.Feedback'/>", {100, 100});
  RecordingListener& heard = bed.Listen({u"T.Feedback"});
  struct Case {
    const char16_t* answer;
    DWORD effect;
  };
  for (const Case& c : {Case{u"cursor:copy", 3}, Case{u"cursor:none", 0}, Case{u"cursor:COPY", 2},
                        Case{u"cursor:scroll", 0x80000002}, Case{u"copy", 2}, Case{u"", 2}}) {
    heard.answer = c.answer;
    // Set afresh for each case, since the call reads this value as well as writing it.
    DWORD effect = DROPEFFECT_MOVE;
    window->DragDrop().QueryDropEffect(window->Window(), 10, 10, {}, &effect);
    EXPECT_EQ(effect, c.effect) << tw::Utf16ToUtf8(c.answer);
  }
  DWORD effect = DROPEFFECT_MOVE;
  // Client y 150 lies below the element, which ends at 100, so no feedback event is fired and the
  // value stays as it went in.
  window->DragDrop().QueryDropEffect(window->Window(), 10, 150, {}, &effect);  // no element asks
  EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
}

// The first half calls the notifier for one element at a time and checks whether it asks for a
// redraw; the second half gives points and checks which elements are entered, passed over and
// left.
TEST(WidgetWindowDrag, OnlyEnteringAndLeavingElementsAndHandlersRedraw) {
  WindowBed bed;
  XmlWidgetWindow* window = bed.Window(
      u"Chain",
      u"<widget id='outer' size='300,100' onDragEvent='T.Any'>"
      u"<widget id='inner' size='300,50' onDragOver='auto' event-relay='true'/></widget>"
      u"<widget id='general' size='300,100' onDragOver='auto' onDragEvent='T.Any'/>",
      {100, 100});
  RecordingListener& heard = bed.Listen({u"T.Any"});
  ComPtr<YzIXmlElement> inner, general;
  window->Layout()->FindElementById(u"inner", inner.Put());
  window->Layout()->FindElementById(u"general", general.Put());
  // "auto" alone fires nothing, a stage without a handler asks no redraw, a drag-over never does.
  EXPECT_FALSE(window->DragDrop().NotifyDragSource(inner.Get(), u"Chain", window->Window(), kDragOver, 5, 5, u"", {}, u""));
  EXPECT_FALSE(window->DragDrop().NotifyDragSource(inner.Get(), u"Chain", window->Window(), kDragEnter, 5, 5, u"", {}, u""));
  EXPECT_FALSE(window->DragDrop().NotifyDragSource(inner.Get(), u"Chain", window->Window(), 0x8011, 5, 5, u"", {}, u""));
  EXPECT_TRUE(heard.heard.empty());
  // Beside a specific "auto", the general handler fires alone.
  EXPECT_FALSE(window->DragDrop().NotifyDragSource(general.Get(), u"Chain", window->Window(), kDragOver, 5, 5, u"", {}, u""));
  // The same handler that asked no redraw for a drag-over asks one for a drop: the stage decides,
  // not only that a handler fired.
  EXPECT_TRUE(window->DragDrop().NotifyDragSource(general.Get(), u"Chain", window->Window(), kDrop, 5, 5, u"", {}, u""));
  ASSERT_EQ(heard.heard.size(), 2u);
  EXPECT_EQ(heard.heard[0].parameters[u"event"], u"dragover");
  EXPECT_EQ(heard.heard[1].parameters[u"event"], u"drop");

  heard.heard.clear();
  // Three drag-overs with no entering call before them. The first finds new elements and sends the
  // entering itself. The second, ten pixels lower, hits the same ones and sends only the stage.
  // The third, at y 150, leaves the first pair and enters "general". The elements last hit are
  // therefore remembered between calls.
  window->DragDrop().NotifyDropTarget(window->Window(), kDragOver, 0, 10, 10, {}, u"");
  window->DragDrop().NotifyDropTarget(window->Window(), kDragOver, 0, 10, 20, {}, u"");
  window->DragDrop().NotifyDropTarget(window->Window(), kDragOver, 0, 10, 150, {}, u"");
  std::vector<std::u16string> stages;
  for (const auto& h : heard.heard) stages.push_back(h.parameters.at(u"event") + u"@" + h.parameters.at(u"id"));
  // The inner element relays to the outer one; the elements that stay get the stage only.
  EXPECT_EQ(stages, (std::vector<std::u16string>{u"dragenter@outer", u"dragover@outer", u"dragover@outer",
                                                 u"dragleave@outer", u"dragenter@general", u"dragover@general"}));
}

// The window pairs the presses itself: the messages sent are plain presses and releases, and the
// double-click event follows the second release.
TEST(WidgetWindowDrag, TwoQuickPressesGiveADoubleClickAndTheReleaseAfterIsSwallowed) {
  WindowBed bed;
  XmlWidgetWindow* window = bed.Window(
      u"Clicks", u"<widget id='button' size='300,100' onMouseDown='T.Down' onMouseUp='T.Up' onDblClick='T.Dbl'/>",
      {100, 100});
  RecordingListener& heard = bed.Listen({u"T.Down", u"T.Up", u"T.Dbl"});
  const HWND hwnd = window->Window();
  for (int press = 0; press < 2; ++press) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(60, 40));
    // The release is answered with 1 both times, also when it ends in a double click.
    EXPECT_EQ(SendMessageW(hwnd, WM_LBUTTONUP, 0, At(60, 40)), 1);
  }
  EXPECT_EQ(heard.Names(), (std::vector<std::u16string>{u"T.Down", u"T.Up", u"T.Down", u"T.Up", u"T.Dbl"}));
  // A third press pairs with nothing: the double click reset the remembered press.
  heard.heard.clear();
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(60, 40));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(60, 40));
  EXPECT_EQ(heard.Names(), (std::vector<std::u16string>{u"T.Down", u"T.Up"}));

  // A press pairs only with the last press, in its own window: one in another window between
  // two at the same spot here parts them.
  XmlWidgetWindow* other = bed.Window(
      u"Others", u"<widget id='button' size='300,100' onMouseDown='T.Down' onMouseUp='T.Up' onDblClick='T.Dbl'/>",
      {500, 100});
  heard.heard.clear();
  // The third press above is still the last one remembered for the first window. Without this
  // press in between, the next one at (60, 40) would pair with it and add "T.Dbl".
  SendMessageW(other->Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(200, 80));
  EXPECT_EQ(SendMessageW(other->Window(), WM_LBUTTONUP, 0, At(200, 80)), 1);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(60, 40));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(60, 40));
  EXPECT_EQ(heard.Names(), (std::vector<std::u16string>{u"T.Down", u"T.Up", u"T.Down", u"T.Up"}));
}

// TME_QUERY reads the tracking now in force and starts none. A window without tracking reads as 0,
// so 0 below means that no hover is being waited for.
DWORD TrackedHoverTime(HWND hwnd) {
  TRACKMOUSEEVENT query{sizeof(TRACKMOUSEEVENT), TME_QUERY, hwnd, 0};
  TrackMouseEvent(&query);
  return query.dwHoverTime;
}

// The three elements lie below each other, 50 pixels high, so client y 20 is "slow", 70 is "quick"
// and 120 is "plain".
TEST(WidgetWindowDrag, TooltipElementsSetTheHoverTimeAndShowOnHover) {
  WindowBed bed;
  XmlWidgetWindow* window = bed.Window(u"Tips",
                                       u"<widget id='slow' size='300,50' tooltip='Slow tip' tooltip-time='250'/>"
                                       u"<widget id='quick' size='300,50' tooltip='Quick tip' tooltip-time='0'/>"
                                       u"<widget id='plain' size='300,50'/>",
                                       {100, 100});
  const HWND hwnd = window->Window();
  SetActiveWindow(hwnd);
  SetCursorPos(120, 120);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(20, 20));
  EXPECT_EQ(TrackedHoverTime(hwnd), 250u);
  EXPECT_EQ(window->Presentation().Tooltip(), nullptr);  // made at the hover, not before
  // The hover message is sent by hand, so the test does not wait out the 250 milliseconds.
  SendMessageW(hwnd, WM_MOUSEHOVER, 0, At(20, 20));
  ASSERT_NE(window->Presentation().Tooltip(), nullptr);

  SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(20, 70));  // a time of 0 shows the tip at once
  EXPECT_TRUE(IsWindowVisible(window->Presentation().Tooltip()));
  EXPECT_EQ(TrackedHoverTime(hwnd), 0u);
  SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, At(20, 70));
  EXPECT_FALSE(IsWindowVisible(window->Presentation().Tooltip()));
  // An element without a "tooltip-time" gets 1000 milliseconds.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(20, 120));
  EXPECT_EQ(TrackedHoverTime(hwnd), 1000u);

  // Shown again, then the pointer leaves the window for another (the page beside the bar).
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(20, 70));
  ASSERT_TRUE(IsWindowVisible(window->Presentation().Tooltip()));
  tw::testing::TestWindow page(tw::testing::TestWindowOptions{
      .style = WS_POPUP | WS_VISIBLE, .x = 500, .y = 500, .width = 100, .height = 100});
  // Puts the page above the others without moving or activating it, so that it is the window found
  // under the pointer.
  SetWindowPos(page, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The pointer is moved before the leave message is sent, so that at that moment it is already
  // over the other window.
  SetCursorPos(520, 520);
  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window->Presentation().Tooltip()));
}

// A widget window on the X server whose element takes drops; says what its drop event carried
// and ends.
TW_CHILD_MODE(widget_drop_target) {
  WindowBed bed;
  bed.Window(u"Drops", u"<widget id='zone' size='300,100' onDrop='T.Drop' onDragFeedback='T.Feedback'/>", {100, 100});
  // Listening and the answer are set up before the first line is printed, because the parent
  // starts the drag as soon as it has read that line.
  RecordingListener& heard = bed.Listen({u"T.Drop", u"T.Feedback"});
  heard.answer = u"cursor:copy";
  std::printf("%s\n", tw::DisplayActive() ? "shown" : "headless");
  // Output to a pipe is buffered, so without the flush the parent would wait for a line that is
  // still held here.
  std::fflush(stdout);
  // Feedback events are recorded as well, so the wait is for the drop as the newest entry. A drop
  // that never comes ends the child with 3, which the parent's check of the exit code shows.
  if (!tw::testing::PumpUntil([&] { return !heard.Names().empty() && heard.Names().back() == u"T.Drop"; },
                              tw::testing::kChildBound))
    return 3;
  auto& drop = heard.heard.back().parameters;
  std::printf("%s %s at %s,%s\n", tw::Utf16ToUtf8(drop[u"event"]).c_str(),
              tw::Utf16ToUtf8(drop[u"drag-filename"]).c_str(), tw::Utf16ToUtf8(drop[u"client-x"]).c_str(),
              tw::Utf16ToUtf8(drop[u"client-y"]).c_str());
  return 0;
}

// Two child processes share one private X server: one shows the widget window, the other drags a
// file onto it. The server is declared first and so outlives both.
TEST(WidgetWindowDragOnXvfb, AFileDroppedByAnotherProgramReachesTheDropEventWithItsName) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  tw::testing::ChildOptions options;
  options.environment = server.ChildEnvironment();
  options.readOutput = true;
  options.readErrors = true;
  tw::testing::ChildProcess target = tw::testing::ChildProcess::InMode("widget_drop_target", {}, options);
  // The source may start only now: before this line there may be no window at the drop point.
  ASSERT_EQ(target.ReadLine(), "shown");
  options.readErrors = true;
  tw::testing::ChildProcess source(tw::testing::TestProgramFolder() + "/XdndSource",
                                   {"150", "150", "uri-list", "file:///tmp/notes%20today.txt\r\n"}, options);
  EXPECT_EQ(target.ReadLine(), "drop /tmp/notes today.txt at 50,50");
  EXPECT_EQ(source.Finish(), 0) << source.errors();
  // What the source saw of the exchange: its offer was accepted as a copy, as the listener's
  // "cursor:copy" asks, and the drop was then reported as finished.
  EXPECT_EQ(source.output(), "status accept XdndActionCopy\nfinished accept XdndActionCopy\n");
  EXPECT_EQ(target.Finish(), 0) << target.errors();
}

}  // namespace
