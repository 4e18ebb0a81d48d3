// A stand-in of the file organiser OmbrixFS for tests in their own process: the classes of its
// catalogue (launcher, application with its profiles, application source, the ".sjsn" handler)
// registered while the object lives, each profile a folder under one root with its label groups,
// labels and files kept here, imports that move staged files into the profile's "files/" and
// report their end as event 10001 on the importing thread, switches for an old version, missing
// classes, a late answer and an import that never ends or fails, and a log of what was asked.
// Its program files with file versions are the ombrixfs_program_* programs beside the tests.
// Any thread; the profiles are shared under one lock.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/com/automation.h"

namespace standins {

// OmbrixFS's own root label group, which the browser's root label group stands for.
inline constexpr char16_t kStandInRootGroupId[] = u"{0F5F0000-0000-0000-0000-000000000001}";

struct OmbrixFsStandInGroup {
  std::u16string id, name;
  DATE created = 0, updated = 0;
  std::vector<std::u16string> labels;  // label ids in the group's order
};

struct OmbrixFsStandInLabel {
  std::u16string id, name, group;
  LONG colour = 0;
  DATE created = 0, updated = 0;
};

struct OmbrixFsStandInFile {
  std::vector<std::u16string> labels;  // label ids
  bool starred = false;
  LONG tray = 3;  // 1 in the tray
  DATE modified = 0;
};

struct OmbrixFsStandInProfile {
  std::u16string folder;                        // ends in a separator
  std::vector<OmbrixFsStandInGroup> groups;     // the root group first; index = position
  std::vector<OmbrixFsStandInLabel> labels;
  std::map<std::u16string, OmbrixFsStandInFile> files;  // by file name with extension
  DATE lastModified = 0;

  OmbrixFsStandInGroup* Group(const std::u16string& id);
  OmbrixFsStandInLabel* Label(const std::u16string& id);
  // Moves the profile's stamp to now, and at least one second on, so that every change shows.
  void Touch();
};

class OmbrixFsStandIn {
 public:
  enum class ImportEnd { kReported, kNeverReported, kRefused };
  struct Options {
    std::u16string version = u"20.0.0.0";
    bool automation = true;
    bool documentHandler = true;
    bool instance = true;
    bool applicationSource = true;
    // Where the profiles' folders are made; empty: "OmbrixFS" in the temporary folder.
    std::u16string profilesFolder;
    // Off for the module that the registry names (OmbrixFsModule.cpp), which hands out its
    // classes through DllGetClassObject instead.
    bool registerInProcess = true;
  };
  explicit OmbrixFsStandIn(Options options);
  OmbrixFsStandIn() : OmbrixFsStandIn(Options{}) {}
  ~OmbrixFsStandIn();
  OmbrixFsStandIn(const OmbrixFsStandIn&) = delete;
  OmbrixFsStandIn& operator=(const OmbrixFsStandIn&) = delete;

  // What the launcher's is-running answers, and how long it takes to answer.
  std::atomic<bool> running{false};
  std::atomic<DWORD> answerDelayMillis{0};
  std::atomic<ImportEnd> importEnd{ImportEnd::kReported};
  // A profile name that cannot be opened.
  std::u16string missingProfile;

  // "IsRunning <application text> <name>", "Start <command line>", "Close <name>" per call.
  std::vector<std::u16string> Calls() const;
  // The threads the calls came on (to check that no call came on the caller's).
  std::vector<DWORD> CallThreads() const;
  void Record(std::u16string call);

  // The profile of that name (made on first use), changed or read under the lock.
  void WithProfile(const std::u16string& name, const std::function<void(OmbrixFsStandInProfile&)>& work);
  std::u16string ProfileFolder(const std::u16string& name);
  std::u16string ApplicationText() const { return u"OmbrixFS.StandIn"; }
  const Options& GetOptions() const { return options_; }
  // The imports started so far.
  int ImportCount() const { return imports_.load(); }
  int NextJob() { return ++imports_; }

  // A new object of one of the classes, and a class object that makes them.
  HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** object);
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);

  // The stand-in's shared state behind the lock, for its COM objects.
  std::recursive_mutex& Lock() const { return profilesLock_; }
  OmbrixFsStandInProfile* FindProfile(const std::u16string& name);

 private:
  bool Serves(REFCLSID clsid) const;

  const Options options_;
  std::vector<DWORD> cookies_;
  mutable std::mutex lock_;
  std::vector<std::u16string> calls_;
  std::vector<DWORD> threads_;
  mutable std::recursive_mutex profilesLock_;
  std::map<std::u16string, OmbrixFsStandInProfile> profiles_;
  std::atomic<int> imports_{0};
};

// The date OmbrixFS gives for now (local time as an OLE date, whole seconds).
DATE StandInNow();

}  // namespace standins
