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
#include "platform/utf16.h"
#include "tabbar/TabbarFrame.h"
#include "tabbar/TabbarParentForm.h"

namespace {

// The kinds of what is dragged and of where it goes, in the page's words.
enum TCabinetDragSourceType { stTopSites, stArchives, stOpenTabs, stTabGroups, stLeftGroupButton, stRightGroupButton, stUnknown };

TCabinetDragSourceType StrToDragSourceType(const std::u16string& text) {
  if (text.empty()) return stTabGroups;
  if (text == u"topSites") return stTopSites;
  if (text == u"archives") return stArchives;
  if (text == u"opentabs") return stOpenTabs;
  if (text == u"left-group-button") return stLeftGroupButton;
  if (text == u"right-group-button") return stRightGroupButton;
  return stUnknown;
}

std::u16string MemberText(IJSONObject* info, const char16_t* name) {
  ComPtr<IJSONValue> value;
  return info->TryGetValue(name, value) && value && value->IsString() ? value->AsString() : std::u16string();
}

}  // namespace

void TTabbarFrame::HandleCabinetDragAndDrop(YzIEvent* event) {
  if (!ParentForm || !ServiceCore_) return;
  ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore_->GetEventParameters(event);
  if (!parameters) return;
  const std::u16string text = parameters->GetValue(u"drag-info");
  try {
    std::u16string error;
    ComPtr<IJSONValue> parsed = TJSONParser::ParseJSONText(text, error);
    ComPtr<IJSONObject> info = parsed && error.empty() ? parsed->QueryObject() : ComPtr<IJSONObject>();
    if (!info) return;
    const std::u16string step = MemberText(info.Get(), u"event");
    if (step == u"hide") {
      CabinetDragging_ = false;
      return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    const TCabinetDragSourceType source = StrToDragSourceType(MemberText(info.Get(), u"source"));
    TCabinetDragSourceType dest = StrToDragSourceType(MemberText(info.Get(), u"dest"));
    if (source >= stTabGroups) return;
    if (dest == stUnknown && ParentForm->ScreenPointInGroupTab(cursor)) dest = stTabGroups;
    if (step == u"dragstart") {
      CabinetDragging_ = true;
    } else if (step == u"drag") {
      if (CabinetDragging_) ParentForm->UpdateTabGroupDragHover(ParentForm->GetGroupIndexFromScreenPoint(cursor));
    } else if (step == u"drop" && CabinetDragging_) {
      const int target = dest == stTabGroups ? ParentForm->GetGroupIndexFromScreenPoint(cursor) : -1;
      CabinetDragging_ = false;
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
      // Without a picture to animate away the drag's picture is gone at once; the page hears
      // it after the group change it asked for.
      const std::u16string id = MemberText(info.Get(), u"id");
      if (DelayTaskFast_) DelayTaskFast_->AddAnonTask(u"TTabbarFrame.EndDragImageHide", [this, id] { EndDragImageHide(id); });
    } else if (step == u"dragend") {
      CabinetDragging_ = false;
      ParentForm->UpdateTabGroupDragHover(-1);
    }
  } catch (const std::exception&) {
    // A page's drag that cannot be read is let go.
  }
}

void TTabbarFrame::EndDragImageHide(const std::u16string& sourceId) {
  ComPtr<YzITabManager> tabs;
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
