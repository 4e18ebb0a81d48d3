#include "ombrixlib/YAppAssociation.h"

#include <string>

#include "runtime/RegistryText.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YSiSu.h"
#include "ombrixlib/YyxLoadString.h"
#include "platform/com.h"
#include "platform/kernel/module.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

constexpr const char16_t* kAppName = u"Tarnwick2";
constexpr const char16_t* kProductName = u"Tarnwick";
constexpr const char16_t* kExecutableName = u"Tarnwick.exe";
constexpr const char16_t* kCompanyName = u"Ombrix Inc.";

struct AssociationRow {
  const char16_t* query;
  ASSOCIATIONTYPE type;
  const char16_t* progId;
};
const AssociationRow kRows[] = {
    {u".htm", AT_FILEEXTENSION, u"htmlfile"},  {u".html", AT_FILEEXTENSION, u"htmlfile"},
    {u".mht", AT_FILEEXTENSION, u"mhtmlfile"}, {u".mhtml", AT_FILEEXTENSION, u"mhtmlfile"},
    {u".url", AT_FILEEXTENSION, u"InternetShortcut"}, {u"ftp", AT_URLPROTOCOL, u"ftp"},
    {u"http", AT_URLPROTOCOL, u"http"},        {u"https", AT_URLPROTOCOL, u"https"},
};
const char16_t* const kClasses[] = {u"htmlfile", u"mhtmlfile", u"InternetShortcut", u"ftp", u"http", u"https"};

const std::u16string kUserClasses = u"Software\\Classes\\";
const char16_t* const kStartMenuKey = u"Software\\Clients\\StartmenuInternet";

template <class Interface>
Interface* Create(const CLSID& clsid) {
  Interface* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface),
                              reinterpret_cast<void**>(&object))))
    return nullptr;
  return object;
}

bool IsVistaOrLater() { return YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0); }

std::u16string ExecutablePath() {
  WCHAR path[520] = {};
  GetModuleFileNameW(nullptr, path, 520);
  return path;
}

std::u16string CommandLine() { return u"\"" + ExecutablePath() + u"\" \"%1\""; }
std::u16string DefaultIcon() { return u"\"" + ExecutablePath() + u"\",2"; }

bool ReadDefault(HKEY root, const std::u16string& subKey, std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  LSTATUS status = ombrixlib::ReadStringValue(key, nullptr, text);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool StartMenuIsOurs() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartMenuKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  std::u16string text;
  LSTATUS status = ombrixlib::ReadStringValue(key, nullptr, text);
  RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) return true;
  return tw::WideCompareNoCase(text, kExecutableName) == 0;
}

bool DeleteTree(HKEY root, const std::u16string& subKey) {
  DWORD status = SHDeleteKeyW(root, subKey.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool RunElevated(bool unregister, bool set, const std::u16string& caption, const std::u16string& description) {
  bool ran = false;
  std::u16string executable = ExecutablePath();
  if (unregister && YSiSu::GetInstance()) {
    YSiSu::UnRegisterProgIDEx(kCompanyName, kProductName, kAppName);
    YSiSu::Join();
    YSiSu::DeleteInstance();
    ran = true;
  }
  if (set && YSiSu::GetInstance()) {
    YSiSu::RegisterProgIDEx(kCompanyName, kProductName, kAppName, executable.c_str(), caption.c_str(),
                            description.c_str());
    YSiSu::Join();
    YSiSu::DeleteInstance();
    ran = true;
  }
  return ran;
}

// Makes or unmakes the association; false when any row could not be set, also when the user
// was sent to the association page or the elevated helper took over, since the browser is not
// (yet) the default then.
bool Associate(bool set, bool elevated, const std::u16string& caption, const std::u16string& description) {
  bool allSet = true;
  if (IsVistaOrLater()) {
    const char16_t* appName = set ? kAppName : u"Internet Explorer";
    for (const AssociationRow& row : kRows) {
      if (!YAppAssociation::SetAppAsDefault(appName, row.query, row.type)) {
        allSet = false;
        break;
      }
    }
    if (!allSet) {
      if (!(set && elevated && RunElevated(false, true, caption, description)))
        YAppAssociation::LaunchAdvancedAssociationUI(appName);
    }
    return allSet;
  }
  if (YMisc::IsWinNT()) {
    if (elevated) RunElevated(true, set, caption, description);
    for (const AssociationRow& row : kRows) {
      if (row.type != AT_FILEEXTENSION) continue;
      HKEY machine = nullptr;
      if (RegOpenKeyExW(HKEY_CLASSES_ROOT, row.query, 0, KEY_READ | KEY_WRITE, &machine) == ERROR_SUCCESS) {
        LSTATUS written = ombrixlib::WriteStringValue(machine, nullptr, row.progId);
        RegCloseKey(machine);
        if (written != ERROR_SUCCESS) {
          allSet = false;
          continue;
        }
      }
      if (std::u16string(row.query) == u".url") continue;
      std::u16string userKey = kUserClasses + row.query;
      if (set) {
        if (ombrixlib::CreateKeyWithDefault(HKEY_CURRENT_USER, userKey, row.progId) != ERROR_SUCCESS) allSet = false;
      } else if (!DeleteTree(HKEY_CURRENT_USER, userKey)) {
        allSet = false;
      }
    }
    for (const char16_t* progId : kClasses) {
      std::u16string classKey = kUserClasses + progId;
      if (!set) {
        if (!DeleteTree(HKEY_CURRENT_USER, classKey)) allSet = false;
        continue;
      }
      bool ok = ombrixlib::CreateKeyWithDefault(HKEY_CURRENT_USER, classKey + u"\\shell", kAppName) == ERROR_SUCCESS &&
                ombrixlib::CreateKeyWithDefault(HKEY_CURRENT_USER, classKey + u"\\shell\\Tarnwick2", caption) ==
                    ERROR_SUCCESS &&
                ombrixlib::CreateKeyWithDefault(HKEY_CURRENT_USER, classKey + u"\\shell\\Tarnwick2\\command",
                                                CommandLine()) == ERROR_SUCCESS &&
                ombrixlib::CreateKeyWithDefault(HKEY_CURRENT_USER, classKey + u"\\DefaultIcon", DefaultIcon()) ==
                    ERROR_SUCCESS;
      if (!ok) allSet = false;
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return allSet;
  }
  for (const char16_t* progId : kClasses) {
    std::u16string classKey = progId;
    if (set) {
      bool ok = ombrixlib::CreateKeyWithDefault(HKEY_CLASSES_ROOT, classKey + u"\\shell", kAppName) == ERROR_SUCCESS &&
                ombrixlib::CreateKeyWithDefault(HKEY_CLASSES_ROOT, classKey + u"\\shell\\Tarnwick2", caption) ==
                    ERROR_SUCCESS &&
                ombrixlib::CreateKeyWithDefault(HKEY_CLASSES_ROOT, classKey + u"\\shell\\Tarnwick2\\command",
                                                CommandLine()) == ERROR_SUCCESS;
      if (!ok) allSet = false;
      continue;
    }
    std::u16string verb;
    if (ReadDefault(HKEY_CLASSES_ROOT, classKey + u"\\shell", verb) && verb == kAppName) {
      HKEY shell = nullptr;
      if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (classKey + u"\\shell").c_str(), 0, KEY_READ | KEY_WRITE, &shell) ==
          ERROR_SUCCESS) {
        if (ombrixlib::WriteStringValue(shell, nullptr, u"") != ERROR_SUCCESS) allSet = false;
        RegCloseKey(shell);
      }
    }
    if (!DeleteTree(HKEY_CLASSES_ROOT, classKey + u"\\shell\\Tarnwick2")) allSet = false;
  }
  return allSet;
}

}  // namespace

IApplicationAssociationRegistration* YAppAssociation::QueryInterfacePtr() {
  return Create<IApplicationAssociationRegistration>(CLSID_ApplicationAssociationRegistration);
}

bool YAppAssociation::IsIntarfaceEnabled() {
  IApplicationAssociationRegistration* registration = QueryInterfacePtr();
  if (!registration) return false;
  registration->Release();
  return true;
}

YString YAppAssociation::QueryCurrentDefault(const WCHAR* query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level) {
  IApplicationAssociationRegistration* registration = QueryInterfacePtr();
  if (!registration) return YString();
  LPWSTR progId = nullptr;
  YString result;
  if (SUCCEEDED(registration->QueryCurrentDefault(query, type, level, &progId)) && progId) result = progId;
  if (progId) CoTaskMemFree(progId);
  registration->Release();
  return result;
}

bool YAppAssociation::QueryAppIsDefault(const WCHAR* appName, const WCHAR* query, ASSOCIATIONTYPE type,
                                        ASSOCIATIONLEVEL level) {
  IApplicationAssociationRegistration* registration = QueryInterfacePtr();
  if (!registration) return false;
  BOOL isDefault = FALSE;
  bool ok = SUCCEEDED(registration->QueryAppIsDefault(query, type, level, appName, &isDefault));
  registration->Release();
  return ok && isDefault;
}

bool YAppAssociation::QueryAppIsDefaultAll(const WCHAR* appName, ASSOCIATIONLEVEL level) {
  IApplicationAssociationRegistration* registration = QueryInterfacePtr();
  if (!registration) return false;
  BOOL isDefault = FALSE;
  bool ok = SUCCEEDED(registration->QueryAppIsDefaultAll(level, appName, &isDefault));
  registration->Release();
  return ok && isDefault;
}

bool YAppAssociation::SetAppAsDefault(const WCHAR* appName, const WCHAR* query, ASSOCIATIONTYPE type) {
  IApplicationAssociationRegistration* registration = QueryInterfacePtr();
  if (!registration) return false;
  bool ok = SUCCEEDED(registration->SetAppAsDefault(appName, query, type));
  registration->Release();
  return ok;
}

bool YAppAssociation::SetAppAsDefaultAll(const WCHAR* appName) {
  IApplicationAssociationRegistration* registration = QueryInterfacePtr();
  if (!registration) return false;
  bool ok = SUCCEEDED(registration->SetAppAsDefaultAll(appName));
  registration->Release();
  return ok;
}

bool YAppAssociation::ClearUserAssociations() {
  IApplicationAssociationRegistration* registration = QueryInterfacePtr();
  if (!registration) return false;
  bool ok = SUCCEEDED(registration->ClearUserAssociations());
  registration->Release();
  return ok;
}

bool YAppAssociation::LaunchAdvancedAssociationUI(const WCHAR* appName) {
  auto* ui = Create<IApplicationAssociationRegistrationUI>(CLSID_ApplicationAssociationRegistrationUI);
  if (!ui) return false;
  bool ok = SUCCEEDED(ui->LaunchAdvancedAssociationUI(appName));
  ui->Release();
  return ok;
}

bool CAssociation::IsDefaultBrowser() {
  if (IsVistaOrLater()) {
    for (const AssociationRow& row : kRows)
      if (!YAppAssociation::QueryAppIsDefault(kAppName, row.query, row.type, AL_EFFECTIVE)) return false;
    return StartMenuIsOurs();
  }
  if (YMisc::IsWinNT()) {
    for (const AssociationRow& row : kRows) {
      if (std::u16string(row.query) == u".url") continue;
      std::u16string text;
      if (row.type == AT_FILEEXTENSION) {
        if (!ReadDefault(HKEY_CURRENT_USER, kUserClasses + row.query, text) || text != row.progId) return false;
      } else if (!ReadDefault(HKEY_CURRENT_USER, kUserClasses + row.progId + u"\\shell", text) || text != kAppName) {
        return false;
      }
    }
    return StartMenuIsOurs();
  }
  for (const char16_t* progId : kClasses) {
    std::u16string text;
    if (!ReadDefault(HKEY_CLASSES_ROOT, std::u16string(progId) + u"\\shell", text) || text != kAppName) return false;
  }
  return true;
}

bool CAssociation::SetDefaultBrowser(bool set) {
  if (YMisc::IsWinNT()) SetStartMenuInternet(set);
  std::u16string caption = std::u16string(YyxLoadString(u"Client.ini", u"AssociationTarnwick1").c_str()) +
                           YyxLoadString(u"App.ini", u"AppName").c_str() +
                           YyxLoadString(u"Client.ini", u"AssociationTarnwick2").c_str();
  std::u16string description = YyxLoadString(u"Client.ini", u"AssociationTarnwickDescription").c_str();
  return Associate(set, true, caption, description);
}

bool CAssociation::SetAsDefaultBrowser(bool set, unsigned languageId) {
  std::u16string caption = languageId == 1041 ? std::u16string(kAppName) + u" で開く(&O)"
                                              : u"&Open in " + std::u16string(kAppName);
  return Associate(set, false, caption, kAppName);
}

bool CAssociation::SetStartMenuInternet(bool set) {
  if (set) return ombrixlib::CreateKeyWithDefault(HKEY_CURRENT_USER, kStartMenuKey, kExecutableName) == ERROR_SUCCESS;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartMenuKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  std::u16string text;
  bool read = ombrixlib::ReadStringValue(key, nullptr, text) == ERROR_SUCCESS;
  if (read && text == kExecutableName) ombrixlib::WriteStringValue(key, nullptr, u"IEXPLORE.EXE");
  RegCloseKey(key);
  return read;
}
