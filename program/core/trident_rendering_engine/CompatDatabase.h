// The user's compatibility list on disk: the database "IEBrowser" of the legacy database
// module, its three kept statements, and the events through which the options read and
// replace the list. One per process (GetInstance creates it and registers the events);
// UI thread only.
#pragma once

#include <string>
#include <vector>

#include "core_library/EventSubscriptions.h"
#include "core_library/YzIEventService.h"
#include "modules/databasemanager/DatabaseManagerModule.h"

class YTridentDatabase {
 public:
  // Created on first use; null when the event listeners cannot be made.
  static YTridentDatabase* GetInstance();
  // Releases the statements and the connection, drops the events and deletes the instance.
  static void DeleteInstance();
  // For the platform's reset, when the services are already gone: closes the database and lets
  // the instance go without unsubscribing (its listeners went with the event service).
  static void AbandonInstance();

  // Opens "IEBrowser" through the legacy database module and prepares the statements; the
  // list then has no stored part when that fails. Returns true.
  bool Open();
  // The stored sites in the database's order, without the placeholders a toggle may store.
  std::vector<std::u16string> GetDomains();
  // False for an empty site or when the statement fails.
  bool AddDomain(const std::u16string& site);
  bool DeleteDomain(const std::u16string& site);

 private:
  YTridentDatabase();
  ~YTridentDatabase();
  YTridentDatabase(const YTridentDatabase&) = delete;
  YTridentDatabase& operator=(const YTridentDatabase&) = delete;

  HRESULT OnGetCompatUri(YzIEvent* event);
  HRESULT OnSetCompatUri(YzIEvent* event);
  // Runs a kept statement with the site bound; the step's answer.
  static int RunWithSite(YIDatabaseStatement* statement, const std::u16string& site);
  // Replaces the stored sites in one transaction, so that a failed write keeps the old list.
  bool ReplaceDomains(const std::vector<std::u16string>& sites);
  void Close();

  ComPtr<YIDatabase> database_;
  ComPtr<YIDatabaseStatement> read_;
  ComPtr<YIDatabaseStatement> insert_;
  ComPtr<YIDatabaseStatement> delete_;
  tw::ComRef<EventSubscriptions> subscriptions_;
};

// The stored sites through the process's instance (created on first use).
bool ReadTridentDatabaseDomains(std::vector<std::u16string>& sites);
