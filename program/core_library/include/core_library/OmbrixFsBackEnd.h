// The file organiser OmbrixFS as the bookmark store's mirror reaches it: its COM classes and
// interfaces, the version of its program file, and the back end that does the real work with a
// profile (start and close OmbrixFS, read its modification stamp, find or create a profile, write
// a new profile's files, exchange a bookmark document with the profile). The store lies below the
// back end's area, so it reaches the back end through this seam; until a back end is installed
// every body reports failure and leaves every profile alone, and the mirror stays idle.
#pragma once

#include <string>

#include "platform/com/automation.h"
#include "platform/com/unknown.h"

// The classes OmbrixFS registers: its automation object (version text), the document handler of
// its ".sjsn" files (only asked whether it exists) and the running-state object.
inline constexpr CLSID CLSID_OmbrixFSApplication = tw::GuidFromText("CF842DDB-78F9-49E0-AB10-DEE165B6CD3C");
inline constexpr CLSID CLSID_OmbrixFSDocumentHandler = tw::GuidFromText("29837866-11EC-4FEF-A28A-18CBD11464DD");
inline constexpr CLSID CLSID_OmbrixFSInstance = tw::GuidFromText("D5F5B9D2-FA04-422B-8141-1A3DABA4451B");

class IOmbrixFSApplication : public IUnknown {
 public:
  // The program's version, "a.b.c.d".
  STDMETHOD(GetVersion)(BSTR* version) = 0;
};
TW_DECLARE_INTERFACE_ID(IOmbrixFSApplication, "C162085D-73F7-4EBC-B508-A1BF36E1C4E7")

class IOmbrixFSInstance : public IUnknown {
 public:
  // Not zero while OmbrixFS runs with that profile.
  STDMETHOD(IsRunning)(LPCWSTR profilePath, LPCWSTR profileName, LONG* running) = 0;
  // Starts the program (kind 3: the installed one, 4: the one of our tools folder) in the
  // language for the profile.
  STDMETHOD(Start)(LPCWSTR program, LONG kind, LPCWSTR language, LPCWSTR profilePath, LPCWSTR profileName) = 0;
};
TW_DECLARE_INTERFACE_ID(IOmbrixFSInstance, "088A0409-800C-438E-B4A6-DDFE33E720B5")

// The OmbrixFS profile a link works on: its folder (empty until found) and its name.
struct OmbrixFsProfile {
  std::u16string path;
  std::u16string name = u"quorwyn";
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
  // Finds the profile with the display name or makes it; sets the profile's path and makes the
  // display name its name.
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
  // from the profile. Ends whether OmbrixFS answers or not.
  virtual HRESULT ExchangeTree(OmbrixFsProfile&, std::u16string& /*document*/, int /*flag*/) { return E_FAIL; }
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
