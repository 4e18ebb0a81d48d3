/*
 * Waits until a page has stayed in front, then turns it into a reading record and a visit of its
 * host. Starting a wait keeps the page and a start tick and posts one named delayed task; that
 * task, a user navigation or the check at program end then leads to Record. A tick other than 0
 * means a wait is pending, and pendingPage_ holds the page as it was at the start, since the tab
 * may show another by then. Record writes to the store and the visits, and fires its event only if
 * the list of top hosts comes out different.
 */
#include "CabinetReading.h"

#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/time.h"

namespace cabinet {
namespace {

constexpr char16_t kReadTask[] = u"YzCabinetDataManager.Read";
constexpr UINT kReadDelayMillis = 5000;

// Hosts alone, in rank order: comparing two such lists shows a changed order or membership, but
// not a score that moved without changing either.
std::vector<std::u16string> TopSiteHosts(const HostVisitsMap& visits, const CabinetCollections& store) {
  std::vector<std::u16string> hosts;
  for (const HostVisits& site : BuildTopSites(visits, store)) hosts.push_back(site.host);
  return hosts;
}

bool IsSiteUpdatesPage(const std::u16string& address) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  return directories && IsCorePage(directories.Get(), kSiteUpdatesPageKey, address);
}

}  // namespace

HRESULT CabinetReading::ScheduleRead() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  ComPtr<YzIBrowser> browser;
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active || FAILED(active->GetBrowser(browser.Put())) || !browser)
    return E_FAIL;
  // A wait started for an earlier page is dropped too, and the tick goes back to 0 so that
  // OnUserNavigate and RecordDueRead find nothing to do.
  if (!tab::BrowserBool(browser.Get(), u"mainframe-loaded")) {
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kReadTask);
    pendingReadTick_ = 0;
    return S_OK;
  }
  return StartWait(Page{tab::IdOf(active.Get()), tab::TabText(active.Get(), u"uri"), tab::TabText(active.Get(), u"title")});
}

// Only the tab id is taken from the active tab; address and title are the caller's, because the
// tab may already show something else.
HRESULT CabinetReading::ScheduleReadOf(const std::u16string& url, const std::u16string& title) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active) return E_FAIL;
  return StartWait(Page{tab::IdOf(active.Get()), url, title});
}

HRESULT CabinetReading::StartWait(Page page) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return E_FAIL;
  // Cancelling first makes a repeated call restart the full delay instead of leaving two tasks
  // behind.
  tasks->CancelTask(kReadTask);
  pendingReadTick_ = GetTickCount();
  if (pendingReadTick_ == 0) pendingReadTick_ = 1;  // 0 stands for none pending
  // The page as it loaded: a navigation away is reported once the next page is there, and the
  // page read is this one.
  pendingPage_ = std::move(page);
  // The task can outlive this object, so it carries a weak handle and does nothing when that
  // yields null.
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([self = self_.Handle()] {
                                       if (CabinetReading* reading = self.Get()) reading->ReadIfStillInFront();
                                     }).Detach());
  if (task) tasks->PostDelayedTask(task.Get(), kReadTask, kReadDelayMillis, false);
  return S_OK;
}

void CabinetReading::OnUserNavigate() {
  if (pendingReadTick_ == 0) return;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active) return;
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kReadTask);
  pendingReadTick_ = 0;
  Record(active.Get());
}

void CabinetReading::RecordDueRead() {
  // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFF00 and a
  // present tick of 0x1300 give 0x1400, 5120 ms, which is due.
  if (pendingReadTick_ == 0 || GetTickCount() - pendingReadTick_ < kReadDelayMillis) return;
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kReadTask);
  ReadIfStillInFront();
}

void CabinetReading::ReadIfStillInFront() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> active;
  // Tab ids are compared, not addresses: a tab that has moved on to another page still passes, and
  // Record then puts the waiting page in place of the present one.
  if (!tabs || FAILED(tabs->GetActiveTab(active.Put())) || !active || tab::IdOf(active.Get()) != pendingPage_.tabId) return;
  pendingReadTick_ = 0;
  Record(active.Get());
}

void CabinetReading::Record(YzITab* tab) {
  ComPtr<YzIBrowser> browser;
  if (!tab || FAILED(tab->GetBrowser(browser.Put())) || !browser) return;
  if (tab::IsPrivateTab(tab)) return;
  tab::SetTabText(tab, u"registed-read", u"true");
  ReadingRecord record{tab::TabText(tab, u"title"), tab::TabText(tab, u"uri"), CabinetTimeNow()};
  // The tab moved on from the page whose read was waiting: that page is the one read.
  if (pendingPage_.tabId == tab::IdOf(tab) && !pendingPage_.url.empty() && pendingPage_.url != record.url) {
    // Address and title change together so that the record never pairs one page's title with
    // another's address; the time stays that of the recording.
    record.url = pendingPage_.url;
    record.title = pendingPage_.title;
  }
  // Cleared before the checks below can return, so that a page already used, or refused, cannot
  // replace the address in a later record of the same tab.
  pendingPage_ = Page{};
  std::u16string scheme, host, path;
  if (IsSiteUpdatesPage(record.url) || FAILED(SplitUrlIgnoringPort(record.url, scheme, host, path)) ||
      (scheme != u"https:" && scheme != u"http:"))
    return;
  store_.AddReadingRecord(true, record);
  // Taken before the visits change; the rescoring has to come before the second list, or the
  // comparison would miss what this record did to the ranking.
  const std::vector<std::u16string> before = TopSiteHosts(visits_, store_);
  AddRecordToHostVisits(visits_, record);
  ScoreHostVisits(visits_);
  if (TopSiteHosts(visits_, store_) == before) return;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (events && parameters)
    events->FireEvent(u"YzCabinetDataManager.TopSites.Update", u"", parameters.Get(), false, false, nullptr);
}

}  // namespace cabinet
