// Default-browser association. YAppAssociation wraps the Windows default-programs objects
// (Vista and later); CAssociation makes the browser the user's default web browser, tests
// whether it is and undoes it, through those objects or through the class registrations in the
// registry on older systems. Static only; everything runs on the calling thread, which must have
// COM initialised for the default-programs objects.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"
#include "platform/com/unknown.h"
#include "platform/shell/association.h"

class IApplicationAssociationRegistrationUI : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE LaunchAdvancedAssociationUI(LPCWSTR appRegistryName) = 0;
};
TW_DECLARE_INTERFACE_ID(IApplicationAssociationRegistrationUI, "1F76A169-F994-40AC-8FC8-0959E8874710")

inline constexpr CLSID CLSID_ApplicationAssociationRegistrationUI =
    tw::GuidFromText("1968106D-F3B5-44CF-890E-116FCB9ECEF1");

class YYX_API YAppAssociation {
 public:
  YAppAssociation& operator=(const YAppAssociation&) { return *this; }

  static bool IsIntarfaceEnabled();
  static YString QueryCurrentDefault(const WCHAR* query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level);
  static bool QueryAppIsDefault(const WCHAR* appName, const WCHAR* query, ASSOCIATIONTYPE type,
                                ASSOCIATIONLEVEL level);
  static bool QueryAppIsDefaultAll(const WCHAR* appName, ASSOCIATIONLEVEL level);
  static bool SetAppAsDefault(const WCHAR* appName, const WCHAR* query, ASSOCIATIONTYPE type);
  static bool SetAppAsDefaultAll(const WCHAR* appName);
  static bool ClearUserAssociations();
  // Opens the Windows page on which the user picks the application's associations.
  static bool LaunchAdvancedAssociationUI(const WCHAR* appName);

 protected:
  // A new registration object, or null.
  static IApplicationAssociationRegistration* QueryInterfacePtr();
};

class YYX_API CAssociation {
 public:
  CAssociation& operator=(const CAssociation&) { return *this; }

  static bool IsDefaultBrowser();
  // With the captions of the language tables and the elevated registration.
  static bool SetDefaultBrowser(bool set);
  // With built-in captions and no elevated registration; the start-menu key is left alone.
  static bool SetAsDefaultBrowser(bool set, unsigned languageId);
  static bool SetStartMenuInternet(bool set);
};
