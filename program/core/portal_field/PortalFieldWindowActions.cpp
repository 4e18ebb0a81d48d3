// What the field window does with the keys and with a confirmed text.
#include "PortalFieldWindow.h"

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzISearchHistoryManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIUriHistoryManager.h"

namespace portal_field {
namespace {

// GetKeyState sets the top bit, and so a negative value, while the key is down. It gives the state
// as of the message being handled, not of the moment.
bool ControlDown() { return GetKeyState(VK_CONTROL) < 0; }
bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

void LeaveCabinet() {
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  // Only S_OK means active; S_FALSE and errors both leave things as they are.
  if (!cabinet || cabinet->IsCabinetActive() != S_OK) return;
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = tab::MakeParameters({{u"funcname", u"Cabinet.exit"}});
    events->FireEvent(u"BrowserExternalAPI.ombrixPrivateAPI", u"", parameters.Get(), false, false, nullptr);
  }
}

// Null when there is no tab manager or it gives no controller, so callers need just one test.
ComPtr<YzITabController> ControllerOf(YzITabManager* tabs) {
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  return controller;
}

}  // namespace

// Enter acts before Hide, which resets the mode and may replace the text. With a row of the field
// selected, or in address editing, it goes to Execute; with the selection in the panel, to
// OpenAsAddress. In the idle view it searches for the recent entry that was picked and otherwise
// only closes. Tab, Up and Down are kept from the edit box even in modes without row navigation.
bool PortalFieldWindow::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_RETURN:
      if (!idleView_ && (mode == 1 || cursor_ != kNoRow)) {
        typedText_.clear();
        Execute();
      } else if (!idleView_) {
        OpenAsAddress();
      } else if (recentCursor_ != -1) {
        // Walking the recent searches changes only the edit box, so the picked one is read from
        // there.
        text_ = EditText();
        Execute();
      }
      Hide();
      return true;
    case VK_ESCAPE:
      Hide();
      return true;
    case VK_TAB:
    case VK_UP:
    case VK_DOWN:
      if (mode == 0) RowNavigation(key);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      return OnLeftRight(key);
    default:
      break;
  }
  // Ctrl+1 gives index 0 and Ctrl+9 index 8.
  if (key >= '1' && key <= '9' && mode == 0 && ControlDown()) SearchWithService(int(key - '1'));
  return false;
}

void PortalFieldWindow::SearchWithService(int index) {
  // A number past the strip's engines searches with the default one (the empty entry).
  service_ = services_->GetEntry(index);
  Execute();
  Hide();
}

bool PortalFieldWindow::OnLeftRight(WPARAM key) {
  // While the address row is selected, the arrows belong to the caret alone.
  if (mode == 0 && panel_->Selection() != PortalFieldLocalPanel::kAddressRow) {
    // The selection is in the panel, where both arrows open or close the selected group.
    if (cursor_ == kNoRow) {
      panel_->ToggleSelectedGroup();
      return true;
    }
    DWORD start = 0, end = 0;
    SendMessageW(edit_, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    // Right moves on to the engines only from the end of the text with nothing selected: in "abc"
    // at caret 3, not at 2. Once an engine is chosen, the caret's place no longer matters, and
    // Left goes back through the strip.
    if (key == VK_RIGHT && start == end && (end == EditText().size() || service_.kind != SearchServiceEntry::kNone)) {
      services_->SelectNext();
      service_ = services_->GetSelectedEntry();
      return true;
    }
    if (key == VK_LEFT && service_.kind != SearchServiceEntry::kNone) {
      services_->SelectPrevious();
      service_ = services_->GetSelectedEntry();
      return true;
    }
  }
  // Otherwise the caret moves: by words with Ctrl, else as the edit box moves it.
  return ControlDown() && MoveCaretByWord(key);
}

// Moves the selection through three areas: the recent searches in the idle view, else the field's
// own rows and the panel. NextRow and PreviousRow only work out the target; the text and the
// selection change here.
void PortalFieldWindow::RowNavigation(WPARAM key) {
  const bool tab = key == VK_TAB;
  const bool backward = key == VK_UP || (tab && ShiftDown());
  if (idleView_) {
    const int count = int(recentSearches_.size());
    if (count == 0) return;
    // Goes round at both ends. With three entries and nothing picked (-1), Up gives 2 and Down
    // gives 0; from 2, Down gives 0 again.
    if (backward)
      recentCursor_ = recentCursor_ <= 0 ? count - 1 : recentCursor_ - 1;
    else
      recentCursor_ = recentCursor_ + 1 >= count ? 0 : recentCursor_ + 1;
    SetEditText(recentSearches_[std::size_t(recentCursor_)]);
    RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
    return;
  }
  const int next = backward ? PreviousRow(tab) : NextRow(tab);
  // The same row comes back only for `kNoRow`, when the panel holds the selection and moves it by
  // itself. On leaving the panel, its messages set `cursor_` again.
  if (next == cursor_) {
    if (backward)
      panel_->SelectPreviousRow(tab);
    else
      panel_->SelectNextRow(tab);
    return;
  }
  cursor_ = next;
  auto restoreTyped = [this] {
    if (typedText_.empty()) return;
    text_ = typedText_;
    typedText_.clear();
    SetEditText(text_);
  };
  // Up from the search row enters the panel at its address row; moving down enters it at the first
  // row and gives up a suggestion's text for the typed one.
  if (next == kNoRow) {
    if (backward) {
      panel_->SelectAddressRow();
    } else {
      panel_->SelectFirstRow();
      restoreTyped();
    }
    return;
  }
  if (next >= kFirstSuggestionRow) {
    // Kept at the first suggestion only; a later one would store the previous suggestion as the
    // user's text.
    if (typedText_.empty()) typedText_ = text_;
    text_ = suggestions_[std::size_t(next - kFirstSuggestionRow)];
    SetEditText(text_);
  } else {
    restoreTyped();
  }
  RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
}

// With two suggestions Down goes 0, 10, 11 and then -1, into the panel. Tab moves by whole groups
// and skips the suggestions.
int PortalFieldWindow::NextRow(bool tab) const {
  const int count = int(suggestions_.size());
  if (cursor_ == kSearchRow) return tab || count == 0 ? kNoRow : kFirstSuggestionRow;
  if (cursor_ >= kFirstSuggestionRow) {
    const int k = cursor_ - kFirstSuggestionRow;
    return tab || k + 1 >= count ? kNoRow : cursor_ + 1;
  }
  return cursor_;
}

// The way back from 11 is 10, 0 and -1; Tab goes from any suggestion straight to the search row.
int PortalFieldWindow::PreviousRow(bool tab) const {
  if (cursor_ == kSearchRow) return kNoRow;
  if (cursor_ >= kFirstSuggestionRow) return tab || cursor_ == kFirstSuggestionRow ? kSearchRow : cursor_ - 1;
  return cursor_;
}

bool PortalFieldWindow::OpensAsAddress(int form, bool suggested, const std::u16string& text) {
  // A web suggestion is text of the server's: only a web address among them opens as one; any
  // other scheme (script, files, the browser's own pages) is searched for as words.
  const bool webAddress = text.rfind(u"http://", 0) == 0 || text.rfind(u"https://", 0) == 0;
  return form == 1 && (!suggested || webAddress);
}

// Takes one of three ways: opens the text as an address, opens the search options when that entry
// of the strip is chosen, or searches.
void PortalFieldWindow::Execute() {
  if (OpensAsAddress(mode, cursor_ >= kFirstSuggestionRow, text_)) {
    auto options = YziStringDictionary::Create();
    OpenInTab(text_, options.Get());
    return;
  }
  if (service_.kind == SearchServiceEntry::kOptions) {
    auto events = ServiceByName<YzIEventService>("EventService");
    if (PluginByName<IUnknown>("OptionDialog") && events) {
      auto page = tab::MakeParameters({{u"page-id", u"option://category/search"}});
      events->FireEventNow(u"option", page.Get(), nullptr);
    }
    return;
  }
  LeaveCabinet();
  auto options = YziStringDictionary::Create();
  if (!options) return;
  std::u16string action =
      service_.kind == SearchServiceEntry::kNone ? services_->GetDefaultEntry().action : service_.action;
  // An engine chosen in the strip is passed on through `action` alone; the engine id changes only
  // with a shortcut word.
  std::u16string engineId = kDefaultEngine, words = text_;
  // "<keyword> words" searches the words with the engine of that shortcut word.
  if (const std::size_t blank = text_.find(u' '); blank != std::u16string::npos && service_.action.empty()) {
    const std::u16string prefix = text_.substr(0, blank);
    for (const auto& entry : services_->Entries())
      if (entry.kind == SearchServiceEntry::kEngine && entry.keyword == prefix) {
        engineId = entry.engineId;
        words = text_.substr(blank + 1);
        action = entry.action;
        break;
      }
  }
  options->SetValue(u"action", action.c_str());
  BuildOpenOptions(options.Get());
  // Read before the search starts, so that the answer belongs to the group the words were entered
  // in, even if the search changes the current group.
  const bool isPrivate = CurrentGroupIsPrivate();
  if (auto search = PluginByName<YzISearchManager>("SearchManager"))
    search->Search(engineId.c_str(), words.c_str(), options.Get());
  // Emptying `text_` also makes the test below return, so private words reach neither the history
  // nor the event.
  if (isPrivate) {
    text_.clear();
    SetEditText(u"");
  }
  if (text_.empty()) return;
  // The history keeps the text as entered, with its shortcut word; the event carries only the
  // words searched for.
  if (auto history = PluginByName<YzISearchHistoryManager>("SearchHistoryManager")) history->AddWord(text_.c_str());
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = tab::MakeParameters({{u"keyword", words}});
    events->FireEvent(u"SearchDock.ApplySearchText", u"", parameters.Get(), false, false, nullptr);
  }
}

std::u16string PortalFieldWindow::CompleteAddress(const std::u16string& text) {
  if (LooksLikeUrl(text)) return text;
  if (text.find(u'.') == std::u16string::npos) return u"http://" + text + u".com";
  if (text.find(u':') != std::u16string::npos) return text;
  return u"http://" + text;
}

// Opens what is selected in the panel: the typed address, an entry's address, or a tab that is
// already open, which is activated instead of loaded again. Fails without a tab controller, a
// selection or the tab looked for.
HRESULT PortalFieldWindow::OpenAsAddress() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!ControllerOf(tabs.Get())) return E_FAIL;
  const int selection = panel_->Selection();
  if (selection == PortalFieldLocalPanel::kNothing) return E_FAIL;
  if (selection == PortalFieldLocalPanel::kAddressRow) {
    auto options = YziStringDictionary::Create();
    OpenInTab(CompleteAddress(text_), options.Get());
    // The typed address has been handed over, so the field is left empty for its next use.
    SetEditText(u"");
    text_.clear();
    return S_OK;
  }
  LocalResultItem item;
  if (!panel_->GetSelectedItem(&item)) return E_FAIL;
  if (item.tabId.empty()) {
    auto options = YziStringDictionary::Create();
    OpenInTab(item.uri, options.Get());
    return S_OK;
  }
  ComPtr<YzITab> tab;
  if (FAILED(tabs->FindTab(item.tabId.c_str(), tab.Put())) || !tab) return E_FAIL;
  LeaveCabinet();
  tabs->ActivateTab(tab.Get());
  return S_OK;
}

// Without a tab controller it returns before the history is touched, so only addresses handed on
// for opening are recorded.
void PortalFieldWindow::OpenInTab(const std::u16string& address, YzIStringDictionary* options) {
  LeaveCabinet();
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto controller = ControllerOf(tabs.Get());
  if (!controller) return;
  // A private group's addresses are not kept, as its searches are not.
  if (!CurrentGroupIsPrivate())
    if (auto history = PluginByName<YzIUriHistoryManager>("UriHistoryManager")) history->Add(address.c_str());
  BuildOpenOptions(options);
  controller->OpenUri(address.c_str(), nullptr, options, nullptr);
}

void PortalFieldWindow::BuildOpenOptions(YzIStringDictionary* options) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!options || !properties) return;
  const bool newTab = ReadSettingFlag(properties.Get(), u"client.AddressBarSetting-CreateNewWindow", false);
  options->SetValue(u"new", newTab ? u"true" : u"false");
  options->SetValue(u"effect-keyboard", u"false");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  // "new" and "effect-keyboard" are already set at this point and stay valid without an active
  // tab; only the link to the tab it was opened from is left out.
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active) return;
  const std::u16string id = tab::IdOf(active.Get());
  if (id.empty()) return;
  options->SetValue(u"create-next-section", u"true");
  options->SetValue(u"from-tab-guid", id.c_str());
}

}  // namespace portal_field
