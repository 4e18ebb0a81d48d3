// The cabinet page's drags as the strip follows them: the group bar's button under the pointer
// lit while tabs are dragged over it, and a drop on another group's button moving the dragged
// tabs to that group through the page's own call.
#include <exception>
#include <string>

#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"
#include "framework/Json.h"
#include "framework/Utilities.h"
#include "framework/ValueWrappers.h"
#include "layout/ModuleDpi.h"
#include "platform/utf16.h"
#include "tabbar/TabbarFrame.h"
#include "tabbar/TabbarParentForm.h"

namespace {

// A missing member, or one of another type such as the string "true" or the number 1, counts as
// false, so a flag holds only as a real JSON boolean.
bool MemberBool(IJSONObject* info, const char16_t* name) {
  ComPtr<IJSONValue> value;
  return info->TryGetValue(name, value) && value && value->IsBool() && value->AsBool();
}

}  // namespace

// Each message carries one step of the drag, chosen by the "event" member. Between messages the
// state lives in CabinetDragging_ and the drag image form: "dragstart" sets them up, "drag"
// follows the pointer, and "drop", "dragend" or "hide" clears the flag.
void TTabbarFrame::HandleCabinetDragAndDrop(YzIEvent* event) {
  if (!ParentForm || !ServiceCore_) return;
  ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
  if (!parameters) return;
  // Kept as the raw text, since a drop on another group hands it back unparsed as the call's p1.
  const std::u16string text = parameters->GetValue(u"drag-info");
  try {
    std::u16string error;
    ComPtr<IJSONValue> parsed = TJSONParser::ParseJSONText(text, error);
    // Text that does not parse, or whose root is not an object, leaves info null, and the step
    // ends with nothing changed.
    ComPtr<IJSONObject> info = parsed && error.empty() ? parsed->QueryObject() : ComPtr<IJSONObject>();
    if (!info) return;
    const std::u16string step = DragInfoText(info.Get(), u"event");
    // Handled before the other members are read, so it needs no valid source.
    if (step == u"hide") {
      if (CabinetDnDForm_ && CabinetDnDForm_->Visible()) CabinetDnDForm_->HideImmediately();
      CabinetDragging_ = false;
      return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // The page gives its destination in its own client coordinates; after scaling, the cabinet
    // tab's window turns them into screen ones. Only a drop uses the point, and two of its
    // branches replace it.
    POINT destination{ScaleInt(DragInfoInt(info.Get(), u"dest_x")), ScaleInt(DragInfoInt(info.Get(), u"dest_y"))};
    ComPtr<YzITabManager> tabs;
    ServiceCore_->GetTabManager(tabs.Put());
    ComPtr<YzITab> cabinet;
    if (tabs && SUCCEEDED(tabs->GetCabinetTab(cabinet.Put())) && cabinet)
      if (const HWND page = HWND(std::intptr_t(ServiceCore_->GetTabWindowHandle(cabinet.Get()))); page && IsWindow(page))
        ClientToScreen(page, &destination);
    const POINT offset{ScaleInt(DragInfoInt(info.Get(), u"offset_x")), ScaleInt(DragInfoInt(info.Get(), u"offset_y"))};
    const std::u16string id = DragInfoText(info.Get(), u"id");
    const bool cancel = MemberBool(info.Get(), u"cancel");
    const TCabinetDragSourceType source = StrToDragSourceType(DragInfoText(info.Get(), u"source"));
    TCabinetDragSourceType dest = StrToDragSourceType(DragInfoText(info.Get(), u"dest"));
    // This relies on the enumerators' order: a source from stTabGroups onwards ends the step here,
    // whichever step it is.
    if (source >= stTabGroups) return;
    // A destination the page names wins; the pointer's place over the group bar decides only when
    // the page's is unknown.
    if (dest == stUnknown && ParentForm->ScreenPointInGroupTab(cursor)) dest = stTabGroups;
    if (step == u"dragstart") {
      // Made once and reused by later drags, so the callback is set only here. It captures the
      // frame, which owns the form.
      if (!CabinetDnDForm_) {
        CabinetDnDForm_ = std::make_unique<TCabinetDnDForm>(ServiceCore_.Get(), ImageRes_);
        CabinetDnDForm_->OnDragImageHide = [this](const std::u16string& sourceId) {
          if (CabinetDnDForm_) CabinetDnDForm_->HideImmediately();
          EndDragImageHide(sourceId);
        };
      }
      CabinetDnDForm_->ShowForm(source, dest, CollectDragImages(info.Get(), nullptr), offset, cursor);
      CabinetDragging_ = true;
    } else if (step == u"drag") {
      if (CabinetDnDForm_ && CabinetDnDForm_->Visible()) CabinetDnDForm_->Move(source, dest, cursor);
      if (CabinetDragging_) ParentForm->UpdateTabGroupDragHover(ParentForm->GetGroupIndexFromScreenPoint(cursor));
    } else if (step == u"drop" && CabinetDnDForm_ && CabinetDragging_) {
      // Stays -1 unless the drop is on the group bar, which keeps the group change below from
      // running for other destinations.
      int target = -1;
      using T = TCabinetDragImageHideAnimationType;
      // The type also decides who tells the page: a visible picture with atMove reports through
      // OnDragImageHide, the other cases through the delayed task below.
      T type = T::atMove;
      if (dest == stArchives) {
        const POINT top = CabinetDnDForm_->SaveTopImagePoint();
        TCabinetDragImageInfoList infos = CollectDragImages(info.Get(), &top);
        if (!infos.empty()) CabinetDnDForm_->UpdateDragImage(source, dest, std::move(infos), CabinetDnDForm_->SaveOffset());
        type = cancel ? T::atMove : T::atShrink;
        // Read after UpdateDragImage, so an accepted archive drop shrinks onto the centre of the
        // updated picture; a cancelled one moves to the page's destination.
        if (!cancel) destination = CabinetDnDForm_->DragImageCenterPoint();
      } else if (dest == stTabGroups) {
        target = ParentForm->GetGroupIndexFromScreenPoint(cursor);
        const RECT tab = ParentForm->GetGroupTabRect(target);
        // The button's centre: edges 100 and 180 across, 10 and 40 down, give (140, 25).
        destination = POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
        type = T::atShrink;
      } else {
        type = dest == stLeftGroupButton || dest == stRightGroupButton ? T::atShrink : T::atMove;
      }
      // Taken before HideDragImage, so that it tells whether a picture was showing at the moment
      // of the drop.
      const bool showing = CabinetDnDForm_->Visible();
      CabinetDnDForm_->HideDragImage(type, destination, id, source, dest, cancel);
      CabinetDragging_ = false;
      // With group 2 current, a drop on 2 asks for nothing, while a drop on 0 sends "0" as p2.
      if (target >= 0 && target != ParentForm->CurrentGroupIndex()) {
        ComPtr<YzIEventService> events;
        ServiceCore_->GetEventService(events.Put());
        ComPtr<YzIStringDictionary> call;
        ServiceCore_->CreateStringDictionary(call.Put());
        if (events && call) {
          call->SetValue(u"funcname", u"Cabinet.changeGroupOfTabs");
          call->SetValue(u"p1", text.c_str());
          call->SetValue(u"p2", tw::Utf8ToUtf16(std::to_string(target)).c_str());
          events->FireEvent(u"BrowserExternalAPI.ombrixPrivateAPI", u"", call.Get(), false, false, nullptr);
        }
      }
      ParentForm->UpdateTabGroupDragHover(-1);
      // Without a picture to fly back the page hears at once that the drag's picture is gone,
      // after the group change it asked for; a shrinking picture is gone when it has shrunk.
      if ((!showing || type != T::atMove) && DelayTaskFast_)
        DelayTaskFast_->AddAnonTask(u"TTabbarFrame.EndDragImageHide", [this, id] { EndDragImageHide(id); });
    } else if (step == u"dragend") {
      // Also covers a drag that ended without a drop; after one, CabinetDragging_ is already
      // false.
      if (CabinetDnDForm_ && CabinetDnDForm_->Visible()) CabinetDnDForm_->HideImmediately();
      CabinetDragging_ = false;
      ParentForm->UpdateTabGroupDragHover(-1);
    }
  } catch (const std::exception&) {
    // A page's drag that cannot be read is let go.
  }
}

// Runs the page's own endDragImageHide in the cabinet tab's browser, and gives up silently when
// the tab, its browser or the parameters cannot be had.
void TTabbarFrame::EndDragImageHide(const std::u16string& sourceId) {
  ComPtr<YzITabManager> tabs;
  // Without the service tabs stays null and the test below returns, which guards the later uses of
  // ServiceCore_.
  if (ServiceCore_) ServiceCore_->GetTabManager(tabs.Put());
  ComPtr<YzITab> cabinet;
  if (!tabs || FAILED(tabs->GetCabinetTab(cabinet.Put())) || !cabinet) return;
  ComPtr<YzIBrowser> browser;
  ServiceCore_->GetTabBrowser(cabinet.Get(), browser.Put());
  ComPtr<YzIStringDictionary> parameters;
  ServiceCore_->CreateStringDictionary(parameters.Put());
  if (!browser || !parameters) return;
  // The id is the page's own and goes back into its script as a literal.
  const std::u16string code = u"endDragImageHide('" + EscapeForScriptString(sourceId) + u"')";
  parameters->SetValue(u"code", code.c_str());
  browser->ExecuteCommand(u"ExecuteJavascript", parameters.Get(), nullptr);
}
