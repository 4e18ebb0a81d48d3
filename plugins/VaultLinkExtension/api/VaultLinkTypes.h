// The account service client's vocabulary: the kinds of requests and of the user actions they
// serve, the error kinds of replies, and one target web service as the account service
// describes it. Values are stored as one byte, in this order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/LockedStringList.h"

enum TVaultLinkServiceType : unsigned char {
  stMobileCheck,
  stMobileNotify,
  stAuthenticate,
  stMetadata,
  stSetting,
  stRead,
  stSave,
  stShare,
  stSubscribe
};

enum TVaultLinkDetailedServiceType : unsigned char {
  sdstAuthenticate,
  sdstMetadata,
  sdstSetting,
  sdstMobileCheck,
  sdstMobilePage,
  sdstMobileLink,
  sdstMobilePhoneNo,
  sdstMobileText,
  sdstMobileMemo,
  sdstMobileEditText,
  sdstSubscribe,
  sdstPageShare,
  sdstPageReadLater,
  sdstPageSave,
  sdstLinkSave,
  sdstSelectedText,
  sdstLinkShare,
  sdstLinkReadLater,
  sdstImageShare,
  sdstImageSave
};

enum TMobileNotificationClass : unsigned char { mncNONE, mncURL, mncTEL, mncTXT };

enum TVaultLinkAuthType : unsigned char { atOAuth, atClient };

enum TVaultLinkApiErrorType : unsigned char {
  vleNoError,
  vleUnKnownError,
  vleJSONParseError,
  vleHTTPClientError,
  vleHTTPServerError,
  vleAuthError,
  vleRetriableError,
  vleOtherError
};

// Whether the type is one of the four classes the user chooses services of.
inline bool IsServiceClass(TVaultLinkServiceType type) { return type >= stRead && type <= stSubscribe; }

struct TVaultLinkServiceDef {
  bool Active = false;
  int MaxCharCount = 0;
  bool Image_Entity = false;
  bool Image_Url = false;
  int SUrl_Limit = 0;
  int SIUrl_Limit = 0;
  bool ImageRequired = false;
  bool TextRequired = false;
  TVaultLinkAuthType AuthType = atOAuth;
  std::u16string ServiceUserName;
  std::u16string ServicePassword;  // protected (the framework's ProtectString)
  std::u16string ServiceName;
  std::u16string ServiceDisplayName;
  bool NotSupportText = false;
  bool NotSupportImage = false;
  TVaultLinkServiceType ServiceType = stRead;
  bool ClientAuthSucceeded = false;
};

// Owns its definitions; one thread at a time.
class TVaultLinkServiceDefList {
 public:
  void Clear() { defs_.clear(); }
  TVaultLinkServiceDef& Add() { return *defs_.emplace_back(std::make_unique<TVaultLinkServiceDef>()); }
  void Assign(const TVaultLinkServiceDefList& other);
  int Count() const { return int(defs_.size()); }
  TVaultLinkServiceDef& operator[](int index) const { return *defs_[std::size_t(index)]; }
  // The first definition of exactly that name, or null.
  TVaultLinkServiceDef* FindServiceDef(const std::u16string& serviceName) const;
  ComPtr<ILockedStringList> GetActiveServices() const;
  ComPtr<ILockedStringList> GetServiceNameList() const;

 private:
  std::vector<std::unique_ptr<TVaultLinkServiceDef>> defs_;
};

// Comma text as the settings keep service lists: names a comma or a double quote would break
// are put in double quotes.
std::u16string CommaTextOf(ILockedStringList* list);
ComPtr<ILockedStringList> StringListFromCommaText(const std::u16string& text);
