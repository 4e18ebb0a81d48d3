// The clipboard on the X server: the CLIPBOARD selection, text only (UTF8_STRING). The process
// owns the selection while its text is on the clipboard and the display thread answers other
// clients' requests from a copy of that text; when another client takes the selection (XFixes
// tells), the process's clipboard hears of it, and reading its text asks the owner, waiting at
// most a second.
#include <chrono>
#include <condition_variable>
#include <optional>

#include "platform/utf16.h"
#include "user/display/Display.h"
#include "user/display/X11Display.h"

#include <X11/extensions/Xfixes.h>

namespace tw::user::x11 {
namespace {

// A client that never answers must not hang a paste.
constexpr auto kSelectionReplyWait = std::chrono::seconds(1);

struct Selection {
  std::mutex lock;
  std::condition_variable replied;
  std::optional<std::string> ours;  // UTF-8, while the selection is ours
  std::uint64_t asked = 0;          // requests made; a reply answers the latest
  std::uint64_t answered = 0;
  std::optional<std::string> reply;
};
Selection& SelectionState() {
  static Selection* selection = new Selection;
  return *selection;
}

int g_fixesEvent = -1;

void Answer(const XSelectionRequestEvent& request) {
  ::Display* d = Connection();
  if (!d) return;
  const Atoms& atoms = GetAtoms();
  std::optional<std::string> text;
  {
    Selection& s = SelectionState();
    std::lock_guard<std::mutex> guard(s.lock);
    text = s.ours;
  }
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // An old client names no property: the target stands for it.
  reply.property = request.property ? request.property : request.target;
  if (!text || request.selection != atoms.clipboard) {
    reply.property = 0;
  } else if (request.target == atoms.targets) {
    Atom offered[] = {atoms.targets, atoms.utf8String};
    XChangeProperty(d, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered), 2);
  } else if (request.target == atoms.utf8String) {
    XChangeProperty(d, request.requestor, reply.property, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text->data()), int(text->size()));
  } else {
    reply.property = 0;
  }
  XEvent event{};
  event.xselection = reply;
  XSendEvent(d, request.requestor, False, NoEventMask, &event);
  XFlush(d);
}

void TakeReply(const XSelectionEvent& notify) {
  ::Display* d = Connection();
  std::optional<std::string> text = TakeSelectionBytes(d, notify.property, GetAtoms().utf8String);
  Selection& s = SelectionState();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.answered = s.asked;
    s.reply = std::move(text);
  }
  s.replied.notify_all();
}

}  // namespace

void StartSelections() {
  ::Display* d = Connection();
  int errorBase = 0;
  if (!d || !XFixesQueryExtension(d, &g_fixesEvent, &errorBase)) {
    g_fixesEvent = -1;
    return;
  }
  XFixesSelectSelectionInput(d, HelperWindow(), GetAtoms().clipboard, XFixesSetSelectionOwnerNotifyMask);
  // Another client's text may be on the clipboard already.
  if (XGetSelectionOwner(d, GetAtoms().clipboard)) NoteClipboardTakenElsewhere();
}

bool HandleSelectionEvent(XEvent& event) {
  if (event.type == SelectionRequest) {
    Answer(event.xselectionrequest);
    return true;
  }
  if (event.type == SelectionNotify && event.xselection.requestor == HelperWindow()) {
    TakeReply(event.xselection);
    return true;
  }
  if (event.type == SelectionClear) return true;  // the owner change comes through XFixes
  if (g_fixesEvent >= 0 && event.type == g_fixesEvent + XFixesSelectionNotify) {
    const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notify.selection != GetAtoms().clipboard || notify.owner == HelperWindow() || !notify.owner) return true;
    {
      Selection& s = SelectionState();
      std::lock_guard<std::mutex> guard(s.lock);
      s.ours.reset();
    }
    NoteClipboardTakenElsewhere();
    return true;
  }
  return false;
}

}  // namespace tw::user::x11

namespace tw::user::display {

using namespace x11;

void ClipboardTextSet(const std::optional<std::u16string>& text) {
  ::Display* d = Connection();
  if (!d) return;
  bool owned;
  {
    Selection& s = SelectionState();
    std::lock_guard<std::mutex> guard(s.lock);
    owned = s.ours.has_value();
    if (text)
      s.ours = Utf16ToUtf8(*text);
    else
      s.ours.reset();
  }
  if (text)
    XSetSelectionOwner(d, GetAtoms().clipboard, HelperWindow(), CurrentTime);
  else if (owned)
    XSetSelectionOwner(d, GetAtoms().clipboard, 0, CurrentTime);
  Flush();
}

std::optional<std::u16string> ReadSelectionText() {
  ::Display* d = Connection();
  if (!d) return std::nullopt;
  Selection& s = SelectionState();
  std::uint64_t ticket;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.ours) return Utf8ToUtf16(*s.ours);
    ticket = ++s.asked;
  }
  XConvertSelection(d, GetAtoms().clipboard, GetAtoms().utf8String, GetAtoms().selectionProperty, HelperWindow(),
                    CurrentTime);
  Flush();
  std::unique_lock<std::mutex> guard(s.lock);
  if (!s.replied.wait_for(guard, kSelectionReplyWait, [&] { return s.answered >= ticket; })) return std::nullopt;
  if (!s.reply) return std::nullopt;
  return Utf8ToUtf16(*s.reply);
}

}  // namespace tw::user::display
