// One request to the account service and its reply, shared by reference between the caller on
// the UI thread (which fills it, keeps it for a retry or a wait, and reads the reply) and the
// request's send thread (which reads it and stores the reply). Every field is read and written
// under the object's lock, a copy at a time or a change at a time. Any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "api/VaultLinkTypes.h"
#include "framework/LockedStringList.h"
#include "platform/com/stream.h"

struct TVaultLinkApiFields {
  TVaultLinkServiceType ServiceType = stMobileCheck;
  std::u16string PhoneNumber;
  ComPtr<IStream> SaveData;  // the attachment ("save_file")
  std::u16string MessageText;
  std::u16string URL;
  std::u16string ImageDownloadUrl;
  std::u16string PageTitle;
  std::u16string PageUrl;
  std::u16string Response;
  int StatusCode = 0;
  TMobileNotificationClass MobileNotificationClass = mncNONE;
  unsigned Locale = 1033;
  std::u16string SaveFileName;
  std::u16string ImageUrl;
  TVaultLinkDetailedServiceType DetailedServiceType = sdstSetting;
  std::u16string DebugResponse;
  bool DebugResponseFlag = false;
  std::u16string ApiDataGuid;
  bool PageDirectSave = false;
  std::u16string Title;
  // The JSON text of the per-service credentials Send adds; empty when there are none.
  std::u16string ServiceInfo;
  std::u16string RefererForDownloadData;
  std::u16string ChromiumDownloadId;
  std::u16string ChromiumDownloadStorageId;
  bool ChromiumDownloadFinished = false;
  std::u16string ChromiumDownloadStatus;
  bool BeforeSendRequestNotify = false;
};

class TOmbrixPassAPIDataImpl {
 public:
  TOmbrixPassAPIDataImpl() : services_(CreateLockedStringList()) { services_->SetStrictDelimiter(true); }

  TVaultLinkApiFields Copy() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fields_;
  }
  template <class Changer>
  void Change(Changer&& change) {
    std::lock_guard<std::mutex> guard(lock_);
    change(fields_);
  }
  // The target services, filled in place.
  ILockedStringList* GetServices() const { return services_.Get(); }

 private:
  mutable std::mutex lock_;
  TVaultLinkApiFields fields_;
  ComPtr<ILockedStringList> services_;
};

using IVaultLinkApiData = std::shared_ptr<TOmbrixPassAPIDataImpl>;

inline IVaultLinkApiData NewApiData(TVaultLinkServiceType serviceType, TVaultLinkDetailedServiceType detailed) {
  auto data = std::make_shared<TOmbrixPassAPIDataImpl>();
  data->Change([&](TVaultLinkApiFields& f) {
    f.ServiceType = serviceType;
    f.DetailedServiceType = detailed;
  });
  return data;
}
