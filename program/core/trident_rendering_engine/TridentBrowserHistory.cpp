// The page's back and forward lists (YIBrowserHistory): read from and written to the control's
// travel log on the control's thread, or answered by the history provider the host handed the
// page (the bookmark it was opened from). UI thread.
#include <algorithm>
#include <string>

#include "TridentBrowser.h"
#include "TridentBrowserView.h"
#include "base/LegacyHelpers.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"

namespace {

// Titles are shortened as menu items are, to the client's menu-text length.
std::u16string MenuTitle(const std::u16string& title) {
  YIClient* client = YyxGetClient();
  const int length = client ? client->GetMaxMenuLength() : 0;
  if (length <= 0) return title;
  YString shortened = YMisc::ToMenuString(title.c_str(), unsigned(length));
  return shortened.c_str() ? std::u16string(shortened.c_str()) : std::u16string();
}

}  // namespace

int TridentBrowser::GetBackCount() {
  if (historyProvider_) return historyProvider_->GetBackCount();
  if (!ViewUsable()) return 0;
  int count = 0;
  view_->RunOnBrowserThread([&] { count = view_->TravelLogCount(true, ReadRestoreHistoryCountMax()); });
  return count;
}

int TridentBrowser::GetForwardCount() {
  if (historyProvider_) return historyProvider_->GetForwardCount();
  if (!ViewUsable()) return 0;
  int count = 0;
  view_->RunOnBrowserThread([&] { count = view_->TravelLogCount(false, ReadRestoreHistoryCountMax()); });
  return count;
}

namespace {

void ReadEntry(TridentPageView& view, bool back, int index, WCHAR** title, WCHAR** address) {
  std::u16string entryTitle, entryAddress;
  if (index >= 0) {
    view.RunOnBrowserThread(
        [&] { view.TravelLogEntry(back, unsigned(index), &entryTitle, &entryAddress, ReadRestoreHistoryCountMax()); });
  }
  if (title) *title = CopyStringToYyxAlloc(MenuTitle(entryTitle));
  if (address) *address = CopyStringToYyxAlloc(entryAddress);
}

}  // namespace

void TridentBrowser::GetBackEntry(int index, WCHAR** title, WCHAR** address) {
  if (historyProvider_) return historyProvider_->GetBackEntry(index, title, address);
  if (title) *title = nullptr;
  if (address) *address = nullptr;
  if (ViewUsable()) ReadEntry(*view_, true, index, title, address);
}

void TridentBrowser::GetForwardEntry(int index, WCHAR** title, WCHAR** address) {
  if (historyProvider_) return historyProvider_->GetForwardEntry(index, title, address);
  if (title) *title = nullptr;
  if (address) *address = nullptr;
  if (ViewUsable()) ReadEntry(*view_, false, index, title, address);
}

bool TridentBrowser::GoBackBy(int steps) {
  if (historyProvider_ || !ViewUsable()) return false;
  isBlank_ = false;
  view_->RunOnBrowserThread([&] { view_->TravelBy(-steps); });
  return true;
}

bool TridentBrowser::GoForwardBy(int steps) {
  if (historyProvider_ || !ViewUsable()) return false;
  isBlank_ = false;
  view_->RunOnBrowserThread([&] { view_->TravelBy(steps); });
  return true;
}

namespace {

HRESULT WriteList(TridentPageView* view, bool usable, bool back, int count, const WCHAR** titles,
                  const WCHAR** addresses) {
  if (!usable || count <= 0 || !titles || !addresses) return S_FALSE;
  const unsigned limited = std::min(unsigned(count), ReadRestoreHistoryCountMax());
  view->RunOnBrowserThread([&] { view->RestoreTravelLog(back, limited, titles, addresses); });
  return S_OK;
}

}  // namespace

HRESULT TridentBrowser::SetBackList(int count, const WCHAR** titles, const WCHAR** addresses) {
  return WriteList(view_.get(), ViewUsable(), true, count, titles, addresses);
}

HRESULT TridentBrowser::SetForwardList(int count, const WCHAR** titles, const WCHAR** addresses) {
  return WriteList(view_.get(), ViewUsable(), false, count, titles, addresses);
}

void TridentBrowser::SetHistoryProvider(IUnknown* provider) {
  // A provider takes the lists over only when it has something to offer.
  ComPtr<YIBrowserHistory> history;
  if (!provider || (FAILED(provider->QueryInterface(kYIBrowserHistoryPartId, history.PutVoid())) &&
                    FAILED(provider->QueryInterface(__uuidof(YIBrowserHistory), history.PutVoid()))) ||
      !history)
    return;
  if (history->GetBackCount() == 0 && history->GetForwardCount() == 0) return;
  historyProvider_ = std::move(history);
}
