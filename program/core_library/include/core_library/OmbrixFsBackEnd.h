// The file organiser OmbrixFS as the bookmark store and its back end reach it: the catalogue of
// its COM classes and dual interfaces, the version of its program file, and the back end that
// does the real work with a profile (start and close OmbrixFS, read its modification stamp, open
// and prepare the profile, write a new profile's files, exchange a bookmark document with the
// profile). The store lies below the back end's area, so it reaches the back end through this
// seam; until a back end is installed every body reports failure and leaves every profile alone,
// and the mirror stays idle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/automation.h"
#include "platform/com/unknown.h"

// The classes OmbrixFS registers for in-process use, and the handler of its ".sjsn" files (only
// asked whether it exists).
inline constexpr CLSID CLSID_OmbrixFsLauncher = tw::GuidFromText("D5F5B9D2-FA04-422B-8141-1A3DABA4451B");
inline constexpr CLSID CLSID_OmbrixFsApplication = tw::GuidFromText("CF842DDB-78F9-49E0-AB10-DEE165B6CD3C");
inline constexpr CLSID CLSID_OmbrixFsApplicationSource = tw::GuidFromText("F05F18FB-40C6-4740-998B-4242AF4B237A");
inline constexpr CLSID CLSID_OmbrixFSDocumentHandler = tw::GuidFromText("29837866-11EC-4FEF-A28A-18CBD11464DD");

// The event dispinterface a sink of IOmbrixFsEventSource implements, and its finished import:
// (a 16-bit value, the job number, a number).
inline constexpr IID DIID_DOmbrixFsProfileEvents = tw::GuidFromText("4DDA2279-CAC7-4A78-ADD2-6F721AFD5736");
inline constexpr DISPID kOmbrixFsImportFinished = 10001;

// Every interface is dual: IUnknown's and IDispatch's operations come first, its own from
// position 7 on. Positions the system never calls keep their places in the table.
#define TW_OMBRIXFS_UNUSED_SLOT(n) \
  virtual HRESULT STDMETHODCALLTYPE UnusedSlot##n() { return E_NOTIMPL; }

// Starts and closes OmbrixFS for a profile.
class IOmbrixFsLauncher : public IDispatch {
 public:
  STDMETHOD(Start)(BSTR commandLine, BSTR applicationText, BSTR profileName) = 0;  // 7
  STDMETHOD(Close)(BSTR applicationText, BSTR profileName) = 0;  // 8
  STDMETHOD(IsRunning)(BSTR applicationText, BSTR profileName, LONG* running) = 0;  // 9
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsLauncher, "088A0409-800C-438E-B4A6-DDFE33E720B5")

// The COM server: its version ("a.b.c.d") and its application text.
class IOmbrixFsApplication : public IDispatch {
 public:
  STDMETHOD(GetVersion)(BSTR* version) = 0;  // 7
  TW_OMBRIXFS_UNUSED_SLOT(8) TW_OMBRIXFS_UNUSED_SLOT(9)
  STDMETHOD(GetApplicationText)(BSTR* text) = 0;  // 10
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsApplication, "C162085D-73F7-4EBC-B508-A1BF36E1C4E7")

// Hands out the application object.
class IOmbrixFsApplicationSource : public IDispatch {
 public:
  STDMETHOD(GetApplication)(LONG reserved, IDispatch** application) = 0;  // 7
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsApplicationSource, "9331D4D2-7629-4B8A-8D96-CCB82FB691C3")

// The profiles of the application object.
class IOmbrixFsProfiles : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7) TW_OMBRIXFS_UNUSED_SLOT(8)
  STDMETHOD(OpenProfile)(BSTR name, LONG* unused, IDispatch** profile) = 0;  // 9
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsProfiles, "B7A5025C-60E1-485A-8E63-0AAB1412242B")

// One profile: its folder (ending in a separator), labels, files and their places.
class IOmbrixFsProfile : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7)
  STDMETHOD(GetFolder)(BSTR* folder) = 0;  // 8
  TW_OMBRIXFS_UNUSED_SLOT(9) TW_OMBRIXFS_UNUSED_SLOT(10) TW_OMBRIXFS_UNUSED_SLOT(11) TW_OMBRIXFS_UNUSED_SLOT(12)
  TW_OMBRIXFS_UNUSED_SLOT(13)
  STDMETHOD(GetLabelTree)(IDispatch** tree) = 0;  // 14
  STDMETHOD(GetFileList)(IDispatch** list) = 0;  // 15
  TW_OMBRIXFS_UNUSED_SLOT(16) TW_OMBRIXFS_UNUSED_SLOT(17) TW_OMBRIXFS_UNUSED_SLOT(18) TW_OMBRIXFS_UNUSED_SLOT(19)
  TW_OMBRIXFS_UNUSED_SLOT(20)
  STDMETHOD(PutFile)(IDispatch* place, IDispatch* file) = 0;  // 21
  TW_OMBRIXFS_UNUSED_SLOT(22) TW_OMBRIXFS_UNUSED_SLOT(23) TW_OMBRIXFS_UNUSED_SLOT(24)
  STDMETHOD(DeleteFiles)(IDispatch* list, LONG* unused) = 0;  // 25
  TW_OMBRIXFS_UNUSED_SLOT(26)
  STDMETHOD(AddFileLabel)(IDispatch* label, IDispatch* file, LONG reserved) = 0;  // 27
  TW_OMBRIXFS_UNUSED_SLOT(28) TW_OMBRIXFS_UNUSED_SLOT(29)
  STDMETHOD(RemoveFileLabel)(IDispatch* label, IDispatch* file) = 0;  // 30
  TW_OMBRIXFS_UNUSED_SLOT(31) TW_OMBRIXFS_UNUSED_SLOT(32)
  STDMETHOD(StarFile)(IDispatch* file) = 0;  // 33
  TW_OMBRIXFS_UNUSED_SLOT(34) TW_OMBRIXFS_UNUSED_SLOT(35)
  STDMETHOD(UnstarFile)(IDispatch* file) = 0;  // 36
  TW_OMBRIXFS_UNUSED_SLOT(37) TW_OMBRIXFS_UNUSED_SLOT(38) TW_OMBRIXFS_UNUSED_SLOT(39) TW_OMBRIXFS_UNUSED_SLOT(40)
  TW_OMBRIXFS_UNUSED_SLOT(41) TW_OMBRIXFS_UNUSED_SLOT(42) TW_OMBRIXFS_UNUSED_SLOT(43) TW_OMBRIXFS_UNUSED_SLOT(44)
  TW_OMBRIXFS_UNUSED_SLOT(45) TW_OMBRIXFS_UNUSED_SLOT(46) TW_OMBRIXFS_UNUSED_SLOT(47) TW_OMBRIXFS_UNUSED_SLOT(48)
  TW_OMBRIXFS_UNUSED_SLOT(49) TW_OMBRIXFS_UNUSED_SLOT(50) TW_OMBRIXFS_UNUSED_SLOT(51) TW_OMBRIXFS_UNUSED_SLOT(52)
  TW_OMBRIXFS_UNUSED_SLOT(53) TW_OMBRIXFS_UNUSED_SLOT(54) TW_OMBRIXFS_UNUSED_SLOT(55) TW_OMBRIXFS_UNUSED_SLOT(56)
  TW_OMBRIXFS_UNUSED_SLOT(57) TW_OMBRIXFS_UNUSED_SLOT(58) TW_OMBRIXFS_UNUSED_SLOT(59) TW_OMBRIXFS_UNUSED_SLOT(60)
  TW_OMBRIXFS_UNUSED_SLOT(61)
  STDMETHOD(GetOutsidePlace)(IDispatch** place) = 0;  // 62
  STDMETHOD(GetTrayPlace)(IDispatch** place) = 0;  // 63
  TW_OMBRIXFS_UNUSED_SLOT(64) TW_OMBRIXFS_UNUSED_SLOT(65) TW_OMBRIXFS_UNUSED_SLOT(66) TW_OMBRIXFS_UNUSED_SLOT(67)
  TW_OMBRIXFS_UNUSED_SLOT(68) TW_OMBRIXFS_UNUSED_SLOT(69) TW_OMBRIXFS_UNUSED_SLOT(70) TW_OMBRIXFS_UNUSED_SLOT(71)
  TW_OMBRIXFS_UNUSED_SLOT(72) TW_OMBRIXFS_UNUSED_SLOT(73) TW_OMBRIXFS_UNUSED_SLOT(74) TW_OMBRIXFS_UNUSED_SLOT(75)
  TW_OMBRIXFS_UNUSED_SLOT(76) TW_OMBRIXFS_UNUSED_SLOT(77) TW_OMBRIXFS_UNUSED_SLOT(78) TW_OMBRIXFS_UNUSED_SLOT(79)
  TW_OMBRIXFS_UNUSED_SLOT(80) TW_OMBRIXFS_UNUSED_SLOT(81) TW_OMBRIXFS_UNUSED_SLOT(82) TW_OMBRIXFS_UNUSED_SLOT(83)
  TW_OMBRIXFS_UNUSED_SLOT(84) TW_OMBRIXFS_UNUSED_SLOT(85) TW_OMBRIXFS_UNUSED_SLOT(86) TW_OMBRIXFS_UNUSED_SLOT(87)
  TW_OMBRIXFS_UNUSED_SLOT(88) TW_OMBRIXFS_UNUSED_SLOT(89)
  STDMETHOD(NewObjectList)(IDispatch** list) = 0;  // 90
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsProfile, "53259A6D-B19D-450F-B891-E147186B679F")

// The profile's events (DOmbrixFsProfileEvents) for a sink.
class IOmbrixFsEventSource : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7) TW_OMBRIXFS_UNUSED_SLOT(8) TW_OMBRIXFS_UNUSED_SLOT(9) TW_OMBRIXFS_UNUSED_SLOT(10)
  TW_OMBRIXFS_UNUSED_SLOT(11) TW_OMBRIXFS_UNUSED_SLOT(12) TW_OMBRIXFS_UNUSED_SLOT(13) TW_OMBRIXFS_UNUSED_SLOT(14)
  TW_OMBRIXFS_UNUSED_SLOT(15) TW_OMBRIXFS_UNUSED_SLOT(16) TW_OMBRIXFS_UNUSED_SLOT(17) TW_OMBRIXFS_UNUSED_SLOT(18)
  TW_OMBRIXFS_UNUSED_SLOT(19) TW_OMBRIXFS_UNUSED_SLOT(20) TW_OMBRIXFS_UNUSED_SLOT(21) TW_OMBRIXFS_UNUSED_SLOT(22)
  TW_OMBRIXFS_UNUSED_SLOT(23) TW_OMBRIXFS_UNUSED_SLOT(24) TW_OMBRIXFS_UNUSED_SLOT(25) TW_OMBRIXFS_UNUSED_SLOT(26)
  TW_OMBRIXFS_UNUSED_SLOT(27) TW_OMBRIXFS_UNUSED_SLOT(28) TW_OMBRIXFS_UNUSED_SLOT(29) TW_OMBRIXFS_UNUSED_SLOT(30)
  TW_OMBRIXFS_UNUSED_SLOT(31)
  STDMETHOD(Advise)(IDispatch* sink, LONG* cookie) = 0;  // 32
  STDMETHOD(Unadvise)(LONG cookie) = 0;  // 33
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsEventSource, "99093326-A978-4F0F-955B-7BB2D4185807")

// The profile's last modification and its imports.
class IOmbrixFsProfileState : public IDispatch {
 public:
  STDMETHOD(GetLastModified)(DATE* date) = 0;  // 7
  TW_OMBRIXFS_UNUSED_SLOT(8)
  STDMETHOD(NewImport)(IDispatch** batch) = 0;  // 9
  STDMETHOD(StartImport)(IDispatch* batch, LONG a, LONG b, LONG c, LONG* job) = 0;  // 10
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsProfileState, "20EDFE4A-89FD-4903-A761-58153914D11F")

// The label groups and labels of a profile.
class IOmbrixFsLabelTree : public IDispatch {
 public:
  STDMETHOD(GetGroupCount)(LONG* count) = 0;  // 7
  STDMETHOD(GetGroup)(LONG index, IDispatch** group) = 0;  // 8
  STDMETHOD(GetRootGroup)(IDispatch** group) = 0;  // 9
  STDMETHOD(GetLabelCount)(LONG* count) = 0;  // 10
  STDMETHOD(GetLabel)(LONG index, IDispatch** label) = 0;  // 11
  TW_OMBRIXFS_UNUSED_SLOT(12) TW_OMBRIXFS_UNUSED_SLOT(13)
  STDMETHOD(SetGroupPosition)(IDispatch* group, LONG position) = 0;  // 14
  STDMETHOD(PutLabel)(IDispatch* label, IDispatch* group, LONG index) = 0;  // 15
  TW_OMBRIXFS_UNUSED_SLOT(16) TW_OMBRIXFS_UNUSED_SLOT(17)
  STDMETHOD(FindGroup)(BSTR name, IDispatch** group) = 0;  // 18
  STDMETHOD(FindLabel)(BSTR name, IDispatch** label) = 0;  // 19
  STDMETHOD(GetGroupPosition)(IDispatch* group, LONG* position) = 0;  // 20
  TW_OMBRIXFS_UNUSED_SLOT(21)
  STDMETHOD(DeleteGroup)(IDispatch* group) = 0;  // 22
  STDMETHOD(DeleteLabel)(IDispatch* label) = 0;  // 23
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsLabelTree, "1074038C-F0CC-415D-BCB8-8454973234A1")

// Makes labels and label groups.
class IOmbrixFsLabelFactory : public IDispatch {
 public:
  STDMETHOD(CreateLabel)(IDispatch* group, BSTR name, LONG colour, BSTR id, DATE updated, LONG reserved, DATE created, LONG* unused, IDispatch** label) = 0;  // 7
  STDMETHOD(CreateGroup)(BSTR name, LONG reserved, BSTR id, DATE updated, LONG reserved2, DATE created, LONG* unused, IDispatch** group) = 0;  // 8
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsLabelFactory, "4D0B1F1F-727E-436E-B3C5-4D59763CDBD8")

// A label group.
class IOmbrixFsLabelGroup : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7) TW_OMBRIXFS_UNUSED_SLOT(8) TW_OMBRIXFS_UNUSED_SLOT(9)
  STDMETHOD(GetName)(BSTR* name) = 0;  // 10
  TW_OMBRIXFS_UNUSED_SLOT(11)
  STDMETHOD(Rename)(BSTR name, LONG reserved, LONG* unused) = 0;  // 12
  TW_OMBRIXFS_UNUSED_SLOT(13)
  STDMETHOD(GetLabelCount)(LONG* count) = 0;  // 14
  STDMETHOD(GetLabel)(LONG index, IDispatch** label) = 0;  // 15
  STDMETHOD(IndexOfLabel)(IDispatch* label, LONG* index) = 0;  // 16
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsLabelGroup, "FB759129-8E5E-4EFD-90E9-8BB958C5EE8B")

// A label group's last update and id.
class IOmbrixFsGroupInfo : public IDispatch {
 public:
  STDMETHOD(GetUpdated)(DATE* date) = 0;  // 7
  STDMETHOD(GetId)(BSTR* id) = 0;  // 8
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsGroupInfo, "B7D2F470-E4A3-48C9-95A5-631A02C4A4D7")

// A label group's creation.
class IOmbrixFsGroupCreated : public IDispatch {
 public:
  STDMETHOD(GetCreated)(DATE* date) = 0;  // 7
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsGroupCreated, "FBD9B3F4-0DB0-47FB-84B1-89570523B0D8")

// A label.
class IOmbrixFsLabel : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7) TW_OMBRIXFS_UNUSED_SLOT(8) TW_OMBRIXFS_UNUSED_SLOT(9)
  STDMETHOD(GetName)(BSTR* name) = 0;  // 10
  STDMETHOD(GetColour)(LONG* colour) = 0;  // 11
  TW_OMBRIXFS_UNUSED_SLOT(12)
  STDMETHOD(GetGroup)(IDispatch** group) = 0;  // 13
  TW_OMBRIXFS_UNUSED_SLOT(14)
  STDMETHOD(Update)(BSTR name, LONG colour, IDispatch* group, LONG* unused) = 0;  // 15
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsLabel, "15154FDF-EA4D-44AD-AE36-46A5255B50B3")

// A label's last update and id.
class IOmbrixFsLabelInfo : public IDispatch {
 public:
  STDMETHOD(GetUpdated)(DATE* date) = 0;  // 7
  STDMETHOD(GetId)(BSTR* id) = 0;  // 8
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsLabelInfo, "69E1940D-67F5-4473-B13E-9B89FB4045FE")

// A label's creation.
class IOmbrixFsLabelCreated : public IDispatch {
 public:
  STDMETHOD(GetCreated)(DATE* date) = 0;  // 7
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsLabelCreated, "2414743B-03F7-4872-9185-79E0C2D45593")

// The display name of a label group or label.
class IOmbrixFsNamed : public IDispatch {
 public:
  STDMETHOD(GetDisplayName)(BSTR* name) = 0;  // 7
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsNamed, "290CCDEC-4CA9-48D7-BFCB-A466B9C010DF")

// The files of a profile.
class IOmbrixFsFileList : public IDispatch {
 public:
  STDMETHOD(GetCount)(LONG* count) = 0;  // 7
  STDMETHOD(GetFile)(LONG index, IDispatch** file) = 0;  // 8
  STDMETHOD(SetPlace)(IDispatch* place) = 0;  // 9
  TW_OMBRIXFS_UNUSED_SLOT(10)
  STDMETHOD(SetMode)(LONG mode) = 0;  // 11
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsFileList, "208188AC-E435-43AC-81B2-97F20B75BB6C")

// A file of a profile.
class IOmbrixFsFile : public IDispatch {
 public:
  STDMETHOD(GetName)(BSTR* name) = 0;  // 7
  TW_OMBRIXFS_UNUSED_SLOT(8)
  STDMETHOD(GetStarred)(VARIANT_BOOL* starred) = 0;  // 9
  TW_OMBRIXFS_UNUSED_SLOT(10) TW_OMBRIXFS_UNUSED_SLOT(11) TW_OMBRIXFS_UNUSED_SLOT(12)
  STDMETHOD(GetLabelCount)(LONG* count) = 0;  // 13
  STDMETHOD(GetLabel)(LONG index, IDispatch** label) = 0;  // 14
  TW_OMBRIXFS_UNUSED_SLOT(15) TW_OMBRIXFS_UNUSED_SLOT(16) TW_OMBRIXFS_UNUSED_SLOT(17) TW_OMBRIXFS_UNUSED_SLOT(18)
  TW_OMBRIXFS_UNUSED_SLOT(19)
  STDMETHOD(GetTrayState)(LONG* state) = 0;  // 20
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsFile, "1DD5F52A-3A2C-48C9-9092-442F3417D498")

// A file's modification.
class IOmbrixFsFileTime : public IDispatch {
 public:
  STDMETHOD(GetModified)(DATE* date) = 0;  // 7
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsFileTime, "FC5891FD-980F-4F22-8962-1157F04128C6")

// Sets a file's modification.
class IOmbrixFsFileTimeSetter : public IDispatch {
 public:
  STDMETHOD(SetModified)(DATE date) = 0;  // 7
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsFileTimeSetter, "22D8A38F-BDD6-411D-9B74-11351EFBF06E")

// An import batch.
class IOmbrixFsImport : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7) TW_OMBRIXFS_UNUSED_SLOT(8)
  STDMETHOD(NewEntry)(IDispatch** entry) = 0;  // 9
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsImport, "E5201D6B-3D14-4FB5-9537-56D89985EE79")

// One file of an import batch with its tray, star and labels.
class IOmbrixFsImportEntry : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7)
  STDMETHOD(SetPath)(BSTR path) = 0;  // 8
  TW_OMBRIXFS_UNUSED_SLOT(9)
  STDMETHOD(SetTray)(LONG value) = 0;  // 10
  TW_OMBRIXFS_UNUSED_SLOT(11)
  STDMETHOD(SetTrayToo)(LONG value) = 0;  // 12
  TW_OMBRIXFS_UNUSED_SLOT(13)
  STDMETHOD(SetStar)(LONG value) = 0;  // 14
  TW_OMBRIXFS_UNUSED_SLOT(15)
  STDMETHOD(SetStarToo)(LONG value) = 0;  // 16
  TW_OMBRIXFS_UNUSED_SLOT(17) TW_OMBRIXFS_UNUSED_SLOT(18) TW_OMBRIXFS_UNUSED_SLOT(19) TW_OMBRIXFS_UNUSED_SLOT(20)
  STDMETHOD(GetLabels)(IDispatch** list) = 0;  // 21
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsImportEntry, "8F2A5B97-0439-44FF-8CB7-149A8ABCC23B")

// A list of objects handed to OmbrixFS.
class IOmbrixFsObjectList : public IDispatch {
 public:
  TW_OMBRIXFS_UNUSED_SLOT(7) TW_OMBRIXFS_UNUSED_SLOT(8)
  STDMETHOD(Add)(IDispatch* object, LONG* unused) = 0;  // 9
};
TW_DECLARE_INTERFACE_ID(IOmbrixFsObjectList, "A200E223-CD5F-4A4B-9340-C4E8D445ACE3")

// The OmbrixFS profile a link works on: its folder (empty until opened), its name, the
// application text OmbrixFS gave for it (handed back to the launcher unchanged) and its last
// modification in seconds since 1970.
struct OmbrixFsProfile {
  std::u16string path;
  std::u16string name = u"quorwyn";
  std::u16string applicationText;
  std::int64_t timeStamp = 0;
};

// Each body runs on a call thread of the link, with COM initialised for that thread; the
// default bodies are the state without a back end.
class OmbrixFsBackEnd {
 public:
  virtual ~OmbrixFsBackEnd() = default;
  virtual HRESULT Launch(OmbrixFsProfile&, const std::u16string& /*program*/, int /*kind*/, const std::u16string& /*language*/) {
    return E_FAIL;
  }
  virtual HRESULT Close(OmbrixFsProfile&) { return E_FAIL; }
  virtual std::u16string ModifiedStamp(OmbrixFsProfile&) { return {}; }
  // Opens the profile of that name and makes the name the profile's; sets its path, application
  // text and time stamp when it could be opened, and `created` when the profile still needs its
  // first set-up files.
  virtual HRESULT EnsureProfile(OmbrixFsProfile&, const std::u16string& /*displayName*/, bool* created) {
    if (created) *created = false;
    return E_FAIL;
  }
  // A new profile's files, called in this order; an existing profile gets only its settings.
  virtual void WriteFaviconSettings(OmbrixFsProfile&) {}
  virtual void WriteProfileSettings(OmbrixFsProfile&) {}
  virtual void PrepareProfileFolders(OmbrixFsProfile&) {}
  virtual void WriteNoticeFile(OmbrixFsProfile&) {}
  virtual void EnsureTempFolder(OmbrixFsProfile&) {}
  // Flag 1 writes the bookmark document into the profile; flag 0 brings the document up to date
  // from the profile. Ends whether OmbrixFS answers or not; a failure (an import that did not
  // finish, among others) means the profile may lack some of the document.
  virtual HRESULT ExchangeTree(OmbrixFsProfile&, std::u16string& /*document*/, int /*flag*/) { return E_FAIL; }
  // Whether the user works in OmbrixFS now (its main window's process has the foreground
  // window). The caller's thread.
  virtual bool IsOmbrixFsInForeground() { return false; }
};

// The back end in use. Install before the first link is made (null goes back to none); the
// installed object must outlive every link. Any thread.
OmbrixFsBackEnd& CurrentOmbrixFsBackEnd();
void InstallOmbrixFsBackEnd(OmbrixFsBackEnd* backEnd);

// The program file's version (surrounding quotes allowed) as a × 1000000 + b × 10000 + c × 100 + d
// of its four parts, so that a newer version gives a larger number; a part out of range counts
// as 0; 0 for a file without a version.
long long GetOmbrixFsVersion(const std::u16string& programPath);
// The four parts of the first "a.b.c.d" in the text (with commas too when allowed); false
// without such a match.
bool MatchFourPartVersion(const std::u16string& text, long long parts[4], bool allowCommas = true);
