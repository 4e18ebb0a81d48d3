// YSiSu: the queue of changes for the elevated setup helper, an outside program ("Vantrel.exe"
// in the program's folder) that carries them out with administrator rights. The queue is named
// shared memory of fixed-size entries: this side writes an entry and then counts it, the helper
// works entries off and counts them. One process-wide instance, connected while the helper
// runs; GetInstance gives null when the queue cannot be made or the helper not started. Copies
// share the handles. UI thread (or the one thread that runs the installer's actions).
#pragma once

#include <cstdint>

#include "ombrixlib/OmbrixLibApi.h"

// Entry types of the queue.
enum YSU_SHMEM_TYPE : int {
  YSU_STOP = 0,
  YSU_COPY_FILE = 1,
  YSU_MOVE_FILE = 2,
  YSU_DELETE_FILE = 3,
  YSU_CREATE_DIRECTORY = 4,
  YSU_REMOVE_DIRECTORY = 5,
  YSU_WRITE_PROFILE_STRING = 6,
  YSU_DELETE_PROFILE_KEY = 7,
  YSU_REGISTER_PROGID = 8,
  YSU_UNREGISTER_PROGID_EX = 9,
  YSU_UPGRADE_VISTA = 10,
  YSU_REGISTER_API = 11,
  YSU_UNREGISTER_API = 12,
  YSU_DO_POST_INSTALL = 13,
  YSU_DO_PRE_UNINSTALL = 14,
};

// The layout both sides rely on, little-endian.
struct YSiSuEntry {
  std::int32_t type;
  char16_t text1[260];
  char16_t text2[260];
  char16_t text3[256];
  char16_t text4[256];
};
struct YSiSuArea {
  std::int32_t processed;  // written by the helper
  std::int32_t written;    // written by this side
  YSiSuEntry entries[100];
  std::int32_t result;     // the helper's outcome of the last upgrade entry, 0 for success
};
static_assert(sizeof(YSiSuEntry) == 2068 && sizeof(YSiSuArea) == 206812, "the queue's layout");

class YYX_API YSiSu {
 public:
  static constexpr const char16_t* kAreaName = u"OMBRIX_TARNWICK_SU";
  static constexpr int kEntries = 100;

  YSiSu();
  YSiSu(const YSiSu& other) = default;
  YSiSu& operator=(const YSiSu& other) = default;
  virtual ~YSiSu();

  // The process-wide queue with a running helper; null when either cannot be had.
  static YSiSu* GetInstance();
  // Stops the helper (after it has worked everything off) and deletes the instance.
  static void DeleteInstance();
  // Waits for the instance's helper; at once when there is none.
  static void Join();
  static void RegisterProgIDEx(const WCHAR* company, const WCHAR* product, const WCHAR* appName,
                               const WCHAR* executable, const WCHAR* caption, const WCHAR* description);
  static void UnRegisterProgIDEx(const WCHAR* company, const WCHAR* product, const WCHAR* appName);

  // Each queues its entry and returns without waiting.
  virtual void CopyFileW(const WCHAR* source, const WCHAR* target);
  virtual void MoveFileW(const WCHAR* source, const WCHAR* target);
  virtual void DeleteFileW(const WCHAR* path);
  virtual void CreateDirectoryW(const WCHAR* path);
  virtual void RemoveDirectoryW(const WCHAR* path);
  virtual void WritePrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
  virtual void WritePrivateProfileStringNULL(const WCHAR* section, const WCHAR* key, const WCHAR* file);
  // Until the helper has worked off every entry. False when the helper ended first or did not
  // get through them in time: a helper that stops must not hold the browser for ever.
  virtual bool JoinQueue();
  virtual void RegisterProgID(const WCHAR* a, const WCHAR* b, const WCHAR* c, const WCHAR* d, const WCHAR* e);
  virtual void UnRegisterProgID(const WCHAR* a, const WCHAR* b);
  virtual int UpgradeVista();
  virtual void QueueRegisterProgIDEx(const WCHAR* a, const WCHAR* b, const WCHAR* c, const WCHAR* d, const WCHAR* e,
                                     const WCHAR* f);
  virtual void QueueUnRegisterProgIDEx(const WCHAR* a, const WCHAR* b, const WCHAR* c);
  virtual void RegisterAPI(const WCHAR* a);
  virtual void UnRegisterAPI();
  virtual void DoPostInstall(const WCHAR* module, const WCHAR* program, const WCHAR* dataFolder);
  virtual void DoPreUninstall(const WCHAR* module, const WCHAR* program, const WCHAR* dataFolder);

  bool IsConnected() const { return m_pArea != nullptr; }
  // How long JoinQueue waits for a helper that still runs, in milliseconds.
  void SetJoinBound(unsigned millis) { m_nJoinBound = millis; }

 protected:
  // Queues one entry, waiting for the helper when all entries are in use; false when the
  // helper did not free them.
  virtual bool AddEntry(int type, const WCHAR* text1, const WCHAR* text2, const WCHAR* text3, const WCHAR* text4);
  // The area, then the helper; 1 when both are there, else 0 with nothing held.
  virtual int InvokeProcess();
  virtual void StopProcess();
  // Makes the area, which must not exist yet: an area someone else made is not ours to fill.
  bool CreateArea();
  void ReleaseArea();
  // Starts the helper; false when it cannot be started.
  virtual bool StartHelper();
  bool HelperEnded() const;

  HANDLE m_hMapping = nullptr;
  YSiSuArea* m_pArea = nullptr;
  HANDLE m_hProcess = nullptr;
  unsigned m_nJoinBound = 120000;
};
