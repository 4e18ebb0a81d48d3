// A stand-in of the file organiser OmbrixFS: the classes of its catalogue (launcher, application
// with its profiles, application source, the ".sjsn" handler), each profile a folder under one
// root with its label groups, labels and files, imports that move staged files into the
// profile's "files/" and report their end as event 10001 on the importing thread, switches for an
// old version, missing classes, a late answer and an import that never ends or fails, and a log
// of what was asked.
//
// For tests in their own process the classes are registered while the object lives and keep the
// profiles here. As the module the registry names, beside the organiser's own process
// (ombrixfs_organiser, one per profile), the profiles are shared: each profile's state lives in
// its folder ("ombrixfs.state", changed under a lock named after the folder), the launcher starts
// and asks the organiser's process, and an import goes to the organiser's window over
// WM_COPYDATA, which sends event 10001 back the same way. The log is then also a file,
// "ombrixfs.log" in the profiles' root, which the organiser's process writes to as well.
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
#include "platform/user.h"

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

// One staged file of an import batch.
struct OmbrixFsStandInImport {
  std::u16string path;                 // the staged file, moved into "files/"
  std::vector<std::u16string> labels;  // label ids
  bool starred = false;
  LONG tray = 3;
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
  // kReportedBeforeAnswer: the end comes while the import's start is still being answered, as
  // an OmbrixFS in another process may report it before its answer arrives.
  enum class ImportEnd { kReported, kReportedBeforeAnswer, kNeverReported, kRefused };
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
    // The profiles live in their folders, shared with the organiser's process (the module and
    // the organiser itself).
    bool shared = false;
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
  // With shared profiles, a line of the log file; nothing otherwise.
  void AppendLog(const std::u16string& line);

  // The profile of that name (made on first use), changed or read under the lock.
  void WithProfile(const std::u16string& name, const std::function<void(OmbrixFsStandInProfile&)>& work);
  // The same for a profile that exists already; E_FAIL otherwise.
  HRESULT WithExistingProfile(const std::u16string& name, const std::function<void(OmbrixFsStandInProfile&)>& work);
  // Moves the staged files into the profile's "files/" with their labels, stars and trays.
  void ImportFiles(const std::u16string& name, const std::vector<OmbrixFsStandInImport>& entries);
  std::u16string ProfileFolder(const std::u16string& name);
  std::u16string ApplicationText() const { return u"OmbrixFS.StandIn"; }
  const Options& GetOptions() const { return options_; }
  // The imports started so far.
  int ImportCount() const { return imports_.load(); }
  int NextJob() { return ++imports_; }

  // A new object of one of the classes, and a class object that makes them.
  HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** object);
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);

  // The folder under which the profiles' folders lie, ending in a separator.
  std::u16string ProfilesRoot() const;

 private:
  bool Serves(REFCLSID clsid) const;
  HRESULT Access(const std::u16string& name, bool create, const std::function<void(OmbrixFsStandInProfile&)>& work);
  void MakeProfile(const std::u16string& name, OmbrixFsStandInProfile& profile);

  const Options options_;
  std::vector<DWORD> cookies_;
  mutable std::mutex lock_;
  std::vector<std::u16string> calls_;
  std::vector<DWORD> threads_;
  mutable std::recursive_mutex profilesLock_;
  std::map<std::u16string, OmbrixFsStandInProfile> profiles_;
  int sharedDepth_ = 0;  // calls into a shared profile on the thread that holds the lock
  std::atomic<int> imports_{0};
};

// The date OmbrixFS gives for now (local time as an OLE date, whole seconds).
DATE StandInNow();

// The organiser's process and the module speak over WM_COPYDATA: `dwData` says what the data is.
// A command is UTF-16 text, its words separated by tabs; the organiser answers 1 when it did it:
//   "star" file, "unstar" file, "label" file label-name (made in the root group when missing),
//   "tray" file 1|3, "write" file text (the text's raw UTF-8 as the file, known as a new file),
//   "imports" report|hold|never|fail (what the next imports do; a held one ends on "release"),
//   "release", "front" (its window in front), "close" (it closes its window and ends).
inline constexpr ULONG_PTR kOrganiserCommand = 0x0F5F0001;
// An import batch for the organiser: the job, the window that hears its end, then its entries.
inline constexpr ULONG_PTR kOrganiserImport = 0x0F5F0002;
// The end of an import, sent to the importing thread's window with the job as a LONG.
inline constexpr ULONG_PTR kOrganiserImportFinished = 10001;

// The organiser's main window for a profile, or null while it does not run.
HWND FindOrganiserWindow(const std::u16string& profileName);
std::u16string OrganiserWindowTitle(const std::u16string& profileName);
// Sends a command to the organiser's window; true when the organiser did it.
bool SendOrganiserCommand(HWND organiser, const std::u16string& command);
// Registers the organiser's classes from its module at `modulePath` under the user's classes, as
// an installed OmbrixFS does; false when a key cannot be written.
bool RegisterOrganiserModule(const std::u16string& modulePath);

// What the organiser's process does with what it is sent over WM_COPYDATA, on its window's
// thread: the commands above and import batches, whose ends it reports as they are due.
class OmbrixFsOrganiser {
 public:
  OmbrixFsOrganiser(OmbrixFsStandIn& standIn, std::u16string profileName, HWND window);
  LRESULT OnCopyData(const COPYDATASTRUCT& data);
  // Runs the imports that were accepted and are due.
  void RunDueImports();

 private:
  struct Batch {
    LONG job = 0;
    HWND notify = nullptr;
    std::vector<OmbrixFsStandInImport> entries;
  };
  bool Command(const std::vector<std::u16string>& words);
  bool EditFile(const std::u16string& file, const std::function<void(OmbrixFsStandInProfile&, OmbrixFsStandInFile&)>& edit);
  void Log(const std::u16string& line);

  OmbrixFsStandIn& standIn_;
  const std::u16string profile_;
  const HWND window_;
  std::u16string mode_ = u"report";
  std::vector<Batch> due_, held_;
};

// The message the organiser's window posts itself to run its due imports after answering.
inline constexpr UINT kOrganiserRunImports = WM_APP + 0x52;

}  // namespace standins
