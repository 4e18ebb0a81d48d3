#include "runtime/RegistryText.h"

#include <vector>

namespace ombrixlib {

LSTATUS OpenKeyChain(HKEY root, std::initializer_list<const char16_t*> path, REGSAM access, HKEY* result) {
  *result = nullptr;
  HKEY current = root;
  bool owned = false;
  for (const char16_t* part : path) {
    HKEY next = nullptr;
    LSTATUS status = RegOpenKeyExW(current, part, 0, access, &next);
    if (owned) RegCloseKey(current);
    if (status != ERROR_SUCCESS) return status;
    current = next;
    owned = true;
  }
  if (!owned) return RegOpenKeyExW(root, nullptr, 0, access, result);
  *result = current;
  return ERROR_SUCCESS;
}

LSTATUS ReadStringValue(HKEY key, const char16_t* name, std::u16string& text, DWORD maxBytes) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  if (size > maxBytes) return ERROR_MORE_DATA;
  if (size == 0) {
    text.clear();
    return ERROR_SUCCESS;
  }
  std::vector<BYTE> data(size);
  status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size % sizeof(char16_t) != 0) return ERROR_INVALID_DATA;
  const auto* units = reinterpret_cast<const char16_t*>(data.data());
  size_t count = size / sizeof(char16_t);
  if (count == 0 || units[count - 1] != 0) return ERROR_INVALID_DATA;
  text.assign(units, count - 1);
  return ERROR_SUCCESS;
}

LSTATUS WriteStringValue(HKEY key, const char16_t* name, const std::u16string& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(char16_t)));
}

LSTATUS CreateKeyWithDefault(HKEY root, const std::u16string& subKey, const std::u16string& text) {
  HKEY key = nullptr;
  LSTATUS status =
      RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = WriteStringValue(key, nullptr, text);
  RegCloseKey(key);
  return status;
}

}  // namespace ombrixlib
