/*
 * Holds the process-wide back end behind an atomic pointer and turns a program's file version into
 * a single number. Readers get a reference even before a back end is installed, as a static
 * default takes its place.
 */
#include "core_library/OmbrixFsBackEnd.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <regex>

#include "core_library/FileVersionInfo.h"
#include "platform/utf16.h"

namespace {

OmbrixFsBackEnd& NoBackEnd() {
  static OmbrixFsBackEnd none;
  return none;
}

std::atomic<OmbrixFsBackEnd*> installed{nullptr};

// A decimal part that does not fit 32 bits counts as 0.
long long PartOf(const std::string& digits) {
  // strtoull sets errno only on failure, so an old ERANGE would otherwise turn a good part into 0.
  errno = 0;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
  return errno == ERANGE || value > 0xFFFFFFFFull ? 0 : static_cast<long long>(value);
}

}  // namespace

OmbrixFsBackEnd& CurrentOmbrixFsBackEnd() {
  OmbrixFsBackEnd* backEnd = installed.load(std::memory_order_acquire);
  return backEnd ? *backEnd : NoBackEnd();
}

// Ownership stays with the caller, so the object must outlive every use of it; null brings the
// default back.
void InstallOmbrixFsBackEnd(OmbrixFsBackEnd* backEnd) { installed.store(backEnd, std::memory_order_release); }

bool MatchFourPartVersion(const std::u16string& text, long long parts[4], bool allowCommas) {
  static const std::regex either(R"((\d+)[\.,](\d+)[\.,](\d+)[\.,](\d+))");
  static const std::regex points(R"((\d+)\.(\d+)\.(\d+)\.(\d+))");
  const std::string narrow = tw::Utf16ToUtf8(text);
  std::smatch match;
  if (!std::regex_search(narrow, match, allowCommas ? either : points)) return false;
  for (int i = 0; i < 4; ++i) parts[i] = PartOf(match[i + 1].str());
  return true;
}

long long GetOmbrixFsVersion(const std::u16string& programPath) {
  std::u16string path = programPath;
  if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
  FileVersionInfo info;
  if (FAILED(info.Load(path.c_str()))) return 0;
  long long parts[4];
  if (!MatchFourPartVersion(info.GetFileVersion(), parts)) return 0;
  return parts[0] * 1000000 + parts[1] * 10000 + parts[2] * 100 + parts[3];
}
