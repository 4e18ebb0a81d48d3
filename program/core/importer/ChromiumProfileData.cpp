#include "ChromiumProfileData.h"

#include <sqlite3.h>

#include "ImportMessageBox.h"
#include "PrivateDatabaseCopy.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIServices.h"
#include "platform/kernel/file.h"

#define TR(text) TranslateText(text, "importer\\ChromeImporter", __LINE__)

namespace importer {
namespace {

constexpr const char16_t* kImportPrefix = u"client.StartupImportGoogleChrome-";

// The values the desktop's secret store encrypted begin with "v11".
constexpr const char* kLoginsUnderSecretStore = "SELECT COUNT(*) FROM logins WHERE substr(password_value, 1, 3) = X'763131'";
constexpr const char* kCookiesUnderSecretStore = "SELECT COUNT(*) FROM cookies WHERE substr(encrypted_value, 1, 3) = X'763131'";

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::u16string ChosenNames(DWORD choices) {
  std::u16string names;
  const struct {
    DWORD flag;
    const char16_t* name;
  } kinds[] = {{kImportExtensions, TR(u"拡張機能")}, {kImportLoginData, TR(u"ログイン情報")}, {kImportCookies, TR(u"Cookie")}};
  for (const auto& kind : kinds) {
    if (!(choices & kind.flag)) continue;
    if (!names.empty()) names += TR(u"、");
    names += kind.name;
  }
  return names;
}

std::u16string Replace(std::u16string text, std::u16string_view from, const std::u16string& to) {
  if (const std::size_t at = text.find(from); at != std::u16string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

HRESULT CheckNoSecretStoreValues(const std::u16string& database, const char* countQuery) {
  if (!Exists(database)) return S_OK;
  PrivateDatabaseCopy copy;
  if (!copy.Open(database)) return E_FAIL;
  sqlite3_stmt* statement = nullptr;
  HRESULT result = E_FAIL;
  if (sqlite3_prepare_v2(copy.Connection(), countQuery, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    result = sqlite3_column_int64(statement, 0) == 0 ? S_OK : E_FAIL;
  sqlite3_finalize(statement);
  return result;
}

std::u16string ProfileCookiesPath(const std::u16string& profileFolder) {
  const std::u16string network = profileFolder + u"Network/Cookies";
  return Exists(network) ? network : profileFolder + u"Cookies";
}

HRESULT ImportChromiumProfileData(Importer& importer, HWND owner, bool firstRun, DWORD choices,
                                  const std::u16string& profileFolder, bool& restartWanted) {
  if ((choices & kImportLoginData) && FAILED(CheckNoSecretStoreValues(profileFolder + u"Login Data", kLoginsUnderSecretStore)))
    return E_FAIL;
  if ((choices & kImportCookies) && FAILED(CheckNoSecretStoreValues(ProfileCookiesPath(profileFolder), kCookiesUnderSecretStore)))
    return E_FAIL;
  if (!firstRun) {
    INT_PTR answer = IDCANCEL;
    const std::u16string name = importer.GetName();
    const bool asked = importer.RunOnUi([&] {
      ImportMessageBox box;
      const std::u16string question(ExpandAppPlaceholders(
          TR(u"現在 {appdisp} に保存されている %1 を初期化して、データをインポートします。\nインポート後、{appdisp} の再起動が必要です。")).GetString());
      box.message = Replace(Replace(question, u"%1", ChosenNames(choices)), u"%2", name);
      box.okText = TR(u"インポートして再起動");
      box.cancelText = TR(u"キャンセル");
      answer = box.Show(owner);
    });
    if (!asked || answer != IDOK) return S_FALSE;
  }
  HRESULT result = E_FAIL;
  const bool written = importer.RunOnUi([&] {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (!properties) return;
    auto set = [&](const char16_t* key, const std::u16string& value) {
      properties->SetValue((std::u16string(kImportPrefix) + key).c_str(), value.c_str());
    };
    set(u"BasePath", profileFolder);
    set(u"ImportExtensions", choices & kImportExtensions ? u"true" : u"false");
    set(u"ImportLoginData", choices & kImportLoginData ? u"true" : u"false");
    set(u"ImportCookies", choices & kImportCookies ? u"true" : u"false");
    result = S_OK;
  });
  if (!written || FAILED(result)) return E_FAIL;
  if (!firstRun) restartWanted = true;
  return S_OK;
}

}  // namespace importer
