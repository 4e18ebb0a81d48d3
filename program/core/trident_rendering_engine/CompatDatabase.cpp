#include "CompatDatabase.h"

#include "core_library/CallableAdapters.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "ombrixlib/YyxInit.h"
#include "platform/utf16.h"

namespace {

constexpr int kSqliteOk = 0;
constexpr int kSqliteRow = 100;
constexpr int kSqliteDone = 101;
// The user's list; the kind of every row written here.
constexpr int kUserListKind = 1;

YTridentDatabase* g_instance = nullptr;

std::u16string Sql(const char16_t* format) { return tw::WideFormat(format, kUserListKind); }

// Base-10 digits at the start of the text; 0 for none.
long long LeadingDecimal(const std::u16string& text) {
  long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9' || value > 1'000'000'000LL) break;
    value = value * 10 + (c - u'0');
  }
  return value;
}

std::u16string TextIn(YzIStringDictionary* dictionary, const std::u16string& key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key.c_str(), value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

}  // namespace

YTridentDatabase* YTridentDatabase::GetInstance() {
  if (!g_instance) g_instance = new YTridentDatabase;
  return g_instance;
}

void YTridentDatabase::DeleteInstance() {
  delete g_instance;
  g_instance = nullptr;
}

void YTridentDatabase::AbandonInstance() {
  // Kept reachable: unsubscribing would look for the services that the reset has ended.
  static auto* abandoned = new std::vector<YTridentDatabase*>;
  if (!g_instance) return;
  g_instance->Close();
  abandoned->push_back(g_instance);
  g_instance = nullptr;
}

YTridentDatabase::YTridentDatabase() : subscriptions_(EventSubscriptions::Make()) {
  auto listen = [this](LPCWSTR name, EventListenerFunction function) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(function)));
    if (subscriptions_ && listener) subscriptions_->Add(name, listener.Get(), 0);
  };
  listen(u"YTridentDatabase.GetCompatUri", [this](LPCWSTR, YzIEvent* event) { return OnGetCompatUri(event); });
  listen(u"YTridentDatabase.SetCompatUri", [this](LPCWSTR, YzIEvent* event) { return OnSetCompatUri(event); });
  // The client's start asks for the maker's list; this build ships none to add.
  listen(u"YTridentDatabase.Add.OmbrixCompatList", [](LPCWSTR, YzIEvent*) { return S_OK; });
}

YTridentDatabase::~YTridentDatabase() {
  Close();
  if (subscriptions_) subscriptions_->RemoveAll();
}

void YTridentDatabase::Close() {
  for (ComPtr<YIDatabaseStatement>* statement : {&read_, &insert_, &delete_}) {
    if (*statement) (*statement)->Finalize();
    statement->Reset();
  }
  database_.Reset();
}

bool YTridentDatabase::Open() {
  Close();
  YIClient* client = YyxGetClient();
  void* object = nullptr;
  if (!client || !client->GetModuleInterface(__uuidof(YIDatabaseManager), &object) || !object) return true;
  ComPtr<YIDatabaseManager> manager = ComPtr<YIDatabaseManager>::Adopt(static_cast<YIDatabaseManager*>(object));
  database_ = ComPtr<YIDatabase>::Adopt(manager->OpenDatabase(u"IEBrowser"));
  if (!database_) return true;
  database_->Execute(u"CREATE TABLE domain_table(list_kind INTEGER, domain TEXT);", nullptr, nullptr, nullptr);
  database_->Execute(u"CREATE INDEX hash_table_idx1 ON domain_table ( domain );", nullptr, nullptr, nullptr);
  if (database_->Execute(u"CREATE TABLE version_table(list_kind INTEGER PRIMARY KEY, minor_version INTEGER);",
                         nullptr, nullptr, nullptr) == kSqliteOk) {
    database_->Execute(u"BEGIN;", nullptr, nullptr, nullptr);
    database_->Execute(Sql(u"INSERT INTO version_table(list_kind, minor_version) VALUES (%d, 1);").c_str(), nullptr,
                       nullptr, nullptr);
    database_->Execute(u"COMMIT;", nullptr, nullptr, nullptr);
  }
  read_ = ComPtr<YIDatabaseStatement>::Adopt(
      database_->Prepare(Sql(u"SELECT domain from domain_table where list_kind = %d;").c_str()));
  insert_ = ComPtr<YIDatabaseStatement>::Adopt(
      database_->Prepare(Sql(u"INSERT INTO domain_table ( list_kind, domain ) values ( %d, ? );").c_str()));
  delete_ = ComPtr<YIDatabaseStatement>::Adopt(
      database_->Prepare(Sql(u"DELETE FROM domain_table where list_kind = %d and domain = ?;").c_str()));
  return true;
}

std::vector<std::u16string> YTridentDatabase::GetDomains() {
  std::vector<std::u16string> sites;
  if (!read_) return sites;
  read_->Reset();
  while (read_->Step() == kSqliteRow) {
    WCHAR* text = nullptr;
    read_->GetColumnText(0, &text);
    std::u16string site = text ? text : u"";
    YyxFree(text);
    if (site.empty() || site == u"about:blank" || site == u"http://" || site.compare(0, 7, u"file://") == 0) continue;
    sites.push_back(std::move(site));
  }
  read_->Reset();
  return sites;
}

int YTridentDatabase::RunWithSite(YIDatabaseStatement* statement, const std::u16string& site) {
  if (!statement) return -1;
  statement->ClearBindings();
  statement->Reset();
  statement->BindText(1, site.c_str());
  const int result = statement->Step();
  statement->Reset();
  return result;
}

bool YTridentDatabase::AddDomain(const std::u16string& site) {
  return !site.empty() && RunWithSite(insert_.Get(), site) == kSqliteDone;
}

bool YTridentDatabase::DeleteDomain(const std::u16string& site) {
  return RunWithSite(delete_.Get(), site) == kSqliteDone;
}

HRESULT YTridentDatabase::OnGetCompatUri(YzIEvent* event) {
  const std::vector<std::u16string> sites = GetDomains();
  ComPtr<YziStringDictionary> list = YziStringDictionary::Create();
  if (!list || !event) return S_OK;
  for (std::size_t i = 0; i < sites.size(); ++i)
    list->SetValue(tw::WideFormat(u"Item%d", int(i)).c_str(), sites[i].c_str());
  list->SetValue(u"Count", tw::WideFormat(u"%d", int(sites.size())).c_str());
  event->AddResult(ValueToPtreeJsonText(list.Get()).c_str());
  return S_OK;
}

bool YTridentDatabase::ReplaceDomains(const std::vector<std::u16string>& sites) {
  if (!database_ || !insert_ || !delete_) return false;
  if (database_->Execute(u"BEGIN;", nullptr, nullptr, nullptr) != kSqliteOk) return false;
  bool written = true;
  for (const std::u16string& site : GetDomains()) written = written && DeleteDomain(site);
  for (const std::u16string& site : sites) written = written && AddDomain(site);
  database_->Execute(written ? u"COMMIT;" : u"ROLLBACK;", nullptr, nullptr, nullptr);
  return written;
}

HRESULT YTridentDatabase::OnSetCompatUri(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  std::vector<std::u16string> sites;
  const long long count = LeadingDecimal(TextIn(parameters.Get(), u"Count"));
  for (long long i = 0; i < count; ++i) {
    std::u16string site = TextIn(parameters.Get(), tw::WideFormat(u"Item%d", int(i)));
    if (!site.empty()) sites.push_back(std::move(site));
  }
  // The running list follows at the next reload, which the options ask for next.
  ReplaceDomains(sites);
  return S_OK;
}

bool ReadTridentDatabaseDomains(std::vector<std::u16string>& sites) {
  YTridentDatabase* database = YTridentDatabase::GetInstance();
  if (!database) return false;
  sites = database->GetDomains();
  return true;
}
