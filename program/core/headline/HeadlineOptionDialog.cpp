/*
 * Shows the feed reader's options as a modal property sheet and tells the rest of the program when
 * the user confirms it. The plug-in object registers an action on construction, and both that
 * action and a direct call end in Run. Run turns the "page" argument into a start tab, lets
 * ShowSheet build the pages and wait for the user, and fires the apply event only after a
 * confirmed sheet. Saving is done by the pages themselves while the sheet is still open, so
 * listeners find the new settings in place.
 */
#include "HeadlineOptionDialog.h"

#include <array>
#include <memory>

#include "HeadlineOptionPages.h"
#include "ServiceParts.h"
#include "core_library/CallableAdapters.h"
#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

namespace {

constexpr char16_t kAction[] = u"HeadlineOption";
constexpr char kSheetSource[] = "HeadlineOptionDialog";

// The sheet's own buttons once its window is made: "適用" confirms, Apply is not offered.
int SheetCallback(HWND sheet, UINT message, LPARAM) {
  // The buttons are child windows of the sheet, so they can be renamed only once it has been
  // created.
  if (message != PSCB_INITIALIZED) return 0;
  SetDlgItemTextW(sheet, IDOK, TranslateText(u"適用", kSheetSource, 0));
  SetDlgItemTextW(sheet, IDCANCEL, TranslateText(u"キャンセル", kSheetSource, 0));
  SetDlgItemTextW(sheet, IDC_APPLY_BUTTON, u"");
  return 0;
}

// 1 when the user confirmed and the shown pages were saved, 0 after a cancel, -1 when the sheet
// could not be made.
INT_PTR ShowSheet(int startPage) {
  // The records only point at templates, titles and page objects owned here, so the pages must
  // outlive the PropertySheetW call.
  std::array<std::unique_ptr<headline::HeadlineOptionPage>, headline::kPageCount> pages;
  std::array<PROPSHEETPAGEW, headline::kPageCount> records{};
  for (int i = 0; i < headline::kPageCount; ++i) {
    pages[std::size_t(i)] = std::make_unique<headline::HeadlineOptionPage>(static_cast<headline::PageKind>(i));
    records[std::size_t(i)] = pages[std::size_t(i)]->Record();
  }
  const std::u16string caption = TranslateText(u"FeedReader Option", kSheetSource, 0);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_NOAPPLYNOW;
  header.hwndParent = GetActiveWindow();
  header.pszCaption = caption.c_str();
  header.nPages = headline::kPageCount;
  header.nStartPage = UINT(startPage);
  header.ppsp = records.data();
  header.pfnCallback = &SheetCallback;
  return PropertySheetW(&header);
}

class HeadlineOptionDialog final
    : public tw::ComObject<HeadlineOptionDialog, CorePluginPart, YzIEventListener, YzIRunnablePlugin> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{691AAF93-3AFE-4F32-8C07-514669AB7A13}"); }

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override {
    return !eventId || !event ? E_INVALIDARG : E_NOTIMPL;
  }

  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown**) override {
    return GuardHResult([&] {
      std::u16string page;
      ComPtr<YzIString> value;
      // With no arguments or no "page" value the text stays empty, which selects tab 0.
      if (arguments && SUCCEEDED(arguments->GetValue(u"page", value.Put())) && value)
        page = GetStdStringFromInterface(value.Get(), u"");
      // A cancel (0) and a sheet that could not be made (-1) both end here without an event.
      if (ShowSheet(HeadlineStartPage(page)) != 1) return S_OK;
      auto events = ServiceByName<YzIEventService>("EventService");
      // The pages have already saved by now; this failure only means that nobody is notified.
      if (!events) return E_FAIL;
      auto parameters = YziStringDictionary::Create();
      events->FireEventNow(u"HeadlineOption.Apply", parameters.Get(), nullptr);
      return S_OK;
    });
  }

 private:
  friend ComObject;
  HeadlineOptionDialog() {
    auto actions = PluginByName<YzIActionManager>("ActionManager");
    if (!actions) return;
    // The action runs the sheet through this object while it is registered; the destructor takes
    // it away before the object goes.
    auto action = ComPtr<YzIAction>::Adopt(MakeAction([this](YzIStringDictionary* parameters) { Run(parameters, nullptr); }));
    // The flag stays false when registration fails, so the destructor does not remove an action
    // this object did not register.
    actionRegistered_ = action && SUCCEEDED(actions->RegisterAction(1, kAction, action.Get(), nullptr));
  }
  ~HeadlineOptionDialog() override {
    if (actionRegistered_)
      if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->UnregisterAction(kAction);
  }

  bool actionRegistered_ = false;
};

}  // namespace

int HeadlineStartPage(const std::u16string& page) {
  // The order must match PageKind, because the index found here becomes the sheet's start page.
  // The comparison is exact and case-sensitive.
  static const char16_t* const kPages[] = {u"feed", u"article", u"color-label", u"refresh", u"extension"};
  for (int i = 0; i < headline::kPageCount; ++i)
    if (page == kPages[i]) return i;
  return 0;
}

// Detach passes the holder's reference to the caller. The cast picks one of the object's interface
// bases as its path to IUnknown.
IUnknown* CreateHeadlineOptionDialog() { return static_cast<YzIPlugin*>(HeadlineOptionDialog::Make().Detach()); }
