/*
 * Imitates the file organiser's COM objects over profiles kept in memory or, when shared, in a
 * state file. A client gets an Application or Launcher through CreateObject, opens a profile and
 * walks from it to label trees, file lists, groups, labels and files. Those objects hold only ids
 * or names and look the record up through Access, which guards the state. An import ends in
 * ImportFiles, run directly or by OmbrixFsOrganiser in the process that shows the profile's
 * window. Its end comes back as a window message, which ReportImport passes to the advised sinks.
 */
#include "OmbrixFsStandIn.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <system_error>

#include "core_library/OmbrixFsBackEnd.h"
#include "platform/com/object.h"
#include "platform/crypt.h"
#include "platform/kernel/file.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace standins {

namespace fs = std::filesystem;

namespace {

// Private ids by which the stand-in's objects know their own kind when they are handed back.
constexpr IID kGroupKind = tw::GuidFromText("5D7E0001-0000-4000-8000-0000000000A1");
constexpr IID kLabelKind = tw::GuidFromText("5D7E0001-0000-4000-8000-0000000000A2");
constexpr IID kFileKind = tw::GuidFromText("5D7E0001-0000-4000-8000-0000000000A3");
constexpr IID kListKind = tw::GuidFromText("5D7E0001-0000-4000-8000-0000000000A4");
constexpr IID kBatchKind = tw::GuidFromText("5D7E0001-0000-4000-8000-0000000000A5");
constexpr IID kPlaceKind = tw::GuidFromText("5D7E0001-0000-4000-8000-0000000000A6");

// Posted by StartImport to its own notifier window with the job number in wParam. An organiser in
// another process reports through WM_COPYDATA instead.
constexpr UINT kImportFinishedMessage = WM_APP + 0x51;
constexpr char16_t kNotifierClass[] = u"OmbrixFsStandInNotifier";

// The four IDispatch methods for classes that are called only through their interface's own
// methods. A type info count of 0 and E_NOTIMPL tell a caller that names and late-bound calls are
// not served.
#define OMBRIXFS_STANDIN_NO_TYPE_INFO                                                                                     \
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {                                                                  \
    if (count) *count = 0;                                                                                               \
    return S_OK;                                                                                                         \
  }                                                                                                                      \
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }                                       \
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }                      \
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

// The caller owns the text and frees it with SysFreeString. An empty text still gives a BSTR that
// is not null, so null here can only mean that memory ran out.
HRESULT PutText(BSTR* out, const std::u16string& text) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// A null BSTR counts as the empty text. The length comes from the BSTR itself, so a null character
// inside does not cut it short.
std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

template <class Interface, class Made>
HRESULT HandOut(Made* made, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!made) return E_FAIL;
  // This reference is the caller's. The methods that make an object hold it in a local ComRef,
  // which drops its own reference on return; without this one the object would be gone by then.
  made->AddRef();
  *out = static_cast<Interface*>(made);
  return S_OK;
}

// The stand-in object behind an object handed back, found by its private id; borrowed.
template <class Object, class Interface>
Object* Own(IUnknown* given, REFIID kind) {
  if (!given) return nullptr;
  void* found = nullptr;
  if (FAILED(given->QueryInterface(kind, &found)) || !found) return nullptr;
  // The pointer came back as the class's Interface, so the cast goes through that type; a direct
  // cast from void* could miss the start of an object with several bases. The reference that
  // QueryInterface added is dropped at once, so the result holds only as long as the caller's own
  // reference.
  auto* object = static_cast<Object*>(static_cast<Interface*>(found));
  object->Release();
  return object;
}

class ProfileObject;

// What a profile hands out keeps the profile alive: the profile only knows its handed-out
// objects while they live, so that each id keeps one COM identity.
class ProfileChild {
 public:
  explicit ProfileChild(ProfileObject* profile);
  ~ProfileChild();
  ProfileChild(const ProfileChild&) = delete;
  ProfileChild& operator=(const ProfileChild&) = delete;

 protected:
  ProfileObject* const profile_;
};

// A token that stands for a place and carries its number: a profile hands out 3 as the outside
// place and 1 as the tray place. PutFile gets the number back from the token and stores it in the
// file.
class Place final : public tw::ComObject<Place, tw::AlsoAnswers<IDispatch, kPlaceKind>> {
 public:
  explicit Place(LONG tray) : tray(tray) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  const LONG tray;
};

// Carries labels into an import entry or files into DeleteFiles. Add takes objects of any kind and
// holds a reference to each until the list goes; those who read the list skip what is not of their
// kind.
class ObjectList final : public tw::ComObject<ObjectList, tw::AlsoAnswers<IOmbrixFsObjectList, kListKind>> {
 public:
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP Add(IDispatch* object, LONG* unused) override {
    if (!object) return E_INVALIDARG;
    if (unused) *unused = 0;
    object->AddRef();
    objects.push_back(object);
    return S_OK;
  }
  ~ObjectList() override {
    for (IDispatch* object : objects) object->Release();
  }
  std::vector<IDispatch*> objects;
};

// Holds the group's id and no other state. Each call finds the record anew, so a change made
// through another object, or by the organiser's process, shows at the next call.
class Group final : public tw::ComObject<Group, tw::AlsoAnswers<IOmbrixFsLabelGroup, kGroupKind>, IOmbrixFsGroupInfo,
                                         IOmbrixFsGroupCreated, IOmbrixFsNamed>,
                    public ProfileChild {
 public:
  Group(ProfileObject* profile, std::u16string id) : ProfileChild(profile), id(std::move(id)) {}
  ~Group() override;
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetName(BSTR* name) override;
  STDMETHODIMP Rename(BSTR name, LONG, LONG* unused) override;
  STDMETHODIMP GetLabelCount(LONG* count) override;
  STDMETHODIMP GetLabel(LONG index, IDispatch** label) override;
  STDMETHODIMP IndexOfLabel(IDispatch* label, LONG* index) override;
  STDMETHODIMP GetUpdated(DATE* date) override;
  STDMETHODIMP GetId(BSTR* id) override { return PutText(id, this->id); }
  STDMETHODIMP GetCreated(DATE* date) override;
  STDMETHODIMP GetDisplayName(BSTR* name) override { return GetName(name); }

  const std::u16string id;
};

class Label final : public tw::ComObject<Label, tw::AlsoAnswers<IOmbrixFsLabel, kLabelKind>, IOmbrixFsLabelInfo,
                                         IOmbrixFsLabelCreated, IOmbrixFsNamed>,
                    public ProfileChild {
 public:
  Label(ProfileObject* profile, std::u16string id) : ProfileChild(profile), id(std::move(id)) {}
  ~Label() override;
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetName(BSTR* name) override;
  STDMETHODIMP GetColour(LONG* colour) override;
  STDMETHODIMP GetGroup(IDispatch** group) override;
  STDMETHODIMP Update(BSTR name, LONG colour, IDispatch* group, LONG* unused) override;
  STDMETHODIMP GetUpdated(DATE* date) override;
  STDMETHODIMP GetId(BSTR* id) override { return PutText(id, this->id); }
  STDMETHODIMP GetCreated(DATE* date) override;
  STDMETHODIMP GetDisplayName(BSTR* name) override { return GetName(name); }

  const std::u16string id;
};

// Like Group and Label, but known by its file name, which is the key of the profile's files.
class File final
    : public tw::ComObject<File, tw::AlsoAnswers<IOmbrixFsFile, kFileKind>, IOmbrixFsFileTime, IOmbrixFsFileTimeSetter>,
      public ProfileChild {
 public:
  File(ProfileObject* profile, std::u16string name) : ProfileChild(profile), name(std::move(name)) {}
  ~File() override;
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetName(BSTR* out) override { return PutText(out, name); }
  STDMETHODIMP GetStarred(VARIANT_BOOL* starred) override;
  STDMETHODIMP GetLabelCount(LONG* count) override;
  STDMETHODIMP GetLabel(LONG index, IDispatch** label) override;
  STDMETHODIMP GetTrayState(LONG* state) override;
  STDMETHODIMP GetModified(DATE* date) override;
  STDMETHODIMP SetModified(DATE date) override;

  const std::u16string name;
};

// One file of an import, filled in by the caller and read by StartImport. The setters ending in
// Too only confirm the value set before them: after SetTray(1), SetTrayToo(1) succeeds and
// SetTrayToo(3) gives E_INVALIDARG.
class ImportEntry final : public tw::ComObject<ImportEntry, IOmbrixFsImportEntry> {
 public:
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP SetPath(BSTR path) override {
    this->path = TextOf(path);
    return S_OK;
  }
  STDMETHODIMP SetTray(LONG value) override {
    tray = value;
    return S_OK;
  }
  STDMETHODIMP SetTrayToo(LONG value) override { return value == tray ? S_OK : E_INVALIDARG; }
  STDMETHODIMP SetStar(LONG value) override {
    star = value;
    return S_OK;
  }
  STDMETHODIMP SetStarToo(LONG value) override { return value == star ? S_OK : E_INVALIDARG; }
  STDMETHODIMP GetLabels(IDispatch** list) override { return HandOut<IOmbrixFsObjectList>(labels.Get(), list); }

  std::u16string path;
  LONG tray = 3, star = 0;
  // One list for the life of the entry: GetLabels hands out this same object each time, so what
  // the caller adds to it is what StartImport reads.
  tw::ComRef<ObjectList> labels = ObjectList::Make();
};

// Keeps a reference to each entry it makes, so that the entries are still there at StartImport
// even if the caller has let go of them.
class ImportBatch final : public tw::ComObject<ImportBatch, tw::AlsoAnswers<IOmbrixFsImport, kBatchKind>> {
 public:
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP NewEntry(IDispatch** entry) override {
    entries.push_back(ImportEntry::Make());
    return HandOut<IOmbrixFsImportEntry>(entries.back().Get(), entry);
  }
  std::vector<tw::ComRef<ImportEntry>> entries;
};

class LabelTree;
class FileList;

// One opened profile. OpenProfile makes a new one on each call, so the rule of one object per id
// holds within one ProfileObject and not across two. The groups, labels and files it hands out
// hold it alive in turn.
class ProfileObject final
    : public tw::ComObject<ProfileObject, IOmbrixFsProfile, IOmbrixFsEventSource, IOmbrixFsProfileState> {
 public:
  ProfileObject(OmbrixFsStandIn* standIn, std::u16string name) : standIn(standIn), name(std::move(name)) {}
  ~ProfileObject() override;
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetFolder(BSTR* folder) override { return PutText(folder, standIn->ProfileFolder(name)); }
  STDMETHODIMP GetLabelTree(IDispatch** tree) override;
  STDMETHODIMP GetFileList(IDispatch** list) override;
  STDMETHODIMP PutFile(IDispatch* place, IDispatch* file) override {
    auto* where = Own<Place, IDispatch>(place, kPlaceKind);
    return Change(file, [&](OmbrixFsStandInFile& state) { return where ? (state.tray = where->tray, S_OK) : E_INVALIDARG; });
  }
  STDMETHODIMP DeleteFiles(IDispatch* list, LONG* unused) override;
  STDMETHODIMP AddFileLabel(IDispatch* label, IDispatch* file, LONG) override {
    auto* given = Own<Label, IOmbrixFsLabel>(label, kLabelKind);
    return Change(file, [&](OmbrixFsStandInFile& state) {
      if (!given) return E_INVALIDARG;
      // A label the file already carries is not added again, so removing it once is enough.
      if (std::find(state.labels.begin(), state.labels.end(), given->id) == state.labels.end()) state.labels.push_back(given->id);
      return S_OK;
    });
  }
  STDMETHODIMP RemoveFileLabel(IDispatch* label, IDispatch* file) override {
    auto* given = Own<Label, IOmbrixFsLabel>(label, kLabelKind);
    return Change(file, [&](OmbrixFsStandInFile& state) {
      if (!given) return E_INVALIDARG;
      std::erase(state.labels, given->id);
      return S_OK;
    });
  }
  STDMETHODIMP StarFile(IDispatch* file) override {
    return Change(file, [](OmbrixFsStandInFile& state) { return state.starred = true, S_OK; });
  }
  STDMETHODIMP UnstarFile(IDispatch* file) override {
    return Change(file, [](OmbrixFsStandInFile& state) { return state.starred = false, S_OK; });
  }
  STDMETHODIMP GetOutsidePlace(IDispatch** place) override { return HandOut<IDispatch>(outside_.Get(), place); }
  STDMETHODIMP GetTrayPlace(IDispatch** place) override { return HandOut<IDispatch>(tray_.Get(), place); }
  STDMETHODIMP NewObjectList(IDispatch** list) override {
    auto made = ObjectList::Make();
    return HandOut<IOmbrixFsObjectList>(made.Get(), list);
  }
  STDMETHODIMP Advise(IDispatch* sink, LONG* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    sink->AddRef();
    // Cookies count up from 1 and are not used again after Unadvise, so an old cookie cannot end a
    // newer subscription. The reference added above is released by Unadvise or by the destructor.
    sinks_.emplace_back(++lastCookie_, sink);
    *cookie = lastCookie_;
    return S_OK;
  }
  STDMETHODIMP Unadvise(LONG cookie) override {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
      if (it->first == cookie) {
        it->second->Release();
        sinks_.erase(it);
        return S_OK;
      }
    return E_INVALIDARG;
  }
  STDMETHODIMP GetLastModified(DATE* date) override {
    if (!date) return E_POINTER;
    return Read([&](OmbrixFsStandInProfile& profile) { *date = profile.lastModified; });
  }
  STDMETHODIMP NewImport(IDispatch** batch) override {
    auto made = ImportBatch::Make();
    return HandOut<IOmbrixFsImport>(made.Get(), batch);
  }
  STDMETHODIMP StartImport(IDispatch* batch, LONG, LONG, LONG, LONG* job) override;

  // The group, label or file object of this profile object (one object per id, so that the
  // same group compares as the same COM object).
  tw::ComRef<Group> GroupObject(const std::u16string& id);
  tw::ComRef<Label> LabelObject(const std::u16string& id);
  tw::ComRef<File> FileObject(const std::u16string& fileName);
  // Called from the destructors of the handed-out objects. The maps hold plain pointers, so there
  // is nothing to release, only the entry to take out.
  template <class Object>
  void Forget(std::map<std::u16string, Object*>& objects, const std::u16string& key) {
    objects.erase(key);
  }

  // Despite its name it also serves changes: work gets the live profile, and LabelTree makes its
  // edits through it. It gives E_FAIL, without calling work, when the profile does not exist.
  HRESULT Read(const std::function<void(OmbrixFsStandInProfile&)>& work) { return standIn->WithExistingProfile(name, work); }
  HRESULT Change(IDispatch* file, const std::function<HRESULT(OmbrixFsStandInFile&)>& work) {
    auto* given = Own<File, IOmbrixFsFile>(file, kFileKind);
    if (!given) return E_INVALIDARG;
    HRESULT result = E_FAIL;
    // The file is looked up by name inside the access, not remembered from before. A File object
    // whose record has been deleted since therefore gives E_FAIL instead of reaching a record that
    // is gone.
    standIn->WithExistingProfile(name, [&](OmbrixFsStandInProfile& profile) {
      auto found = profile.files.find(given->name);
      if (found == profile.files.end()) return;
      result = work(found->second);
      profile.Touch();
    });
    return result;
  }
  void ReportImport(LONG job);
  HRESULT SendImport(const std::vector<OmbrixFsStandInImport>& entries, LONG* job);

  OmbrixFsStandIn* const standIn;
  const std::u16string name;

 private:
  tw::ComRef<Place> outside_ = Place::Make(3), tray_ = Place::Make(1);
  std::vector<std::pair<LONG, IDispatch*>> sinks_;
  LONG lastCookie_ = 0;

 public:
  // Plain pointers without a reference: an entry lasts as long as its object, whose destructor
  // removes it through Forget. A counted reference here would form a ring with the one each child
  // holds on the profile, and neither would ever be freed.
  std::map<std::u16string, Group*> groups_;
  std::map<std::u16string, Label*> labels_;
  std::map<std::u16string, File*> files_;

 private:
  HWND notifier_ = nullptr;
};

// The groups and labels of a profile, with the edits on them. A label's place is written twice, as
// the group in its own record and as an id in that group's list, and each edit here keeps the two
// in step.
class LabelTree final : public tw::ComObject<LabelTree, IOmbrixFsLabelTree, IOmbrixFsLabelFactory>, public ProfileChild {
 public:
  explicit LabelTree(ProfileObject* profile) : ProfileChild(profile) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetGroupCount(LONG* count) override {
    if (!count) return E_POINTER;
    return profile_->Read([&](OmbrixFsStandInProfile& profile) { *count = LONG(profile.groups.size()); });
  }
  STDMETHODIMP GetGroup(LONG index, IDispatch** group) override {
    std::u16string id;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      if (index >= 0 && size_t(index) < profile.groups.size()) id = profile.groups[size_t(index)].id;
    });
    // The id is copied out during the access and the object made after it, so object creation
    // stays outside the locked part. An index out of range leaves the id empty and gives
    // E_INVALIDARG.
    return id.empty() ? E_INVALIDARG : HandOut<IOmbrixFsLabelGroup>(profile_->GroupObject(id).Get(), group);
  }
  STDMETHODIMP GetRootGroup(IDispatch** group) override {
    return HandOut<IOmbrixFsLabelGroup>(profile_->GroupObject(kStandInRootGroupId).Get(), group);
  }
  STDMETHODIMP GetLabelCount(LONG* count) override {
    if (!count) return E_POINTER;
    return profile_->Read([&](OmbrixFsStandInProfile& profile) { *count = LONG(profile.labels.size()); });
  }
  STDMETHODIMP GetLabel(LONG index, IDispatch** label) override {
    std::u16string id;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      if (index >= 0 && size_t(index) < profile.labels.size()) id = profile.labels[size_t(index)].id;
    });
    return id.empty() ? E_INVALIDARG : HandOut<IOmbrixFsLabel>(profile_->LabelObject(id).Get(), label);
  }
  STDMETHODIMP SetGroupPosition(IDispatch* group, LONG position) override {
    auto* given = Own<Group, IOmbrixFsLabelGroup>(group, kGroupKind);
    // Position 0 belongs to the root group, which MakeProfile puts first. Positions below 1 are
    // refused here and moving the first group is refused below, so the root keeps its place.
    if (!given || position < 1) return E_INVALIDARG;
    HRESULT result = E_FAIL;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      auto& groups = profile.groups;
      auto found = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.id == given->id; });
      if (found == groups.end() || found == groups.begin()) return;
      OmbrixFsStandInGroup moved = std::move(*found);
      groups.erase(found);
      // The position counts in the list without the moved group. With root, A, B, C, moving A to 3
      // leaves root, B, C and inserts at 3: root, B, C, A. A larger position also ends up last.
      groups.insert(groups.begin() + std::min<size_t>(size_t(position), groups.size()), std::move(moved));
      profile.Touch();
      result = S_OK;
    });
    return result;
  }
  STDMETHODIMP PutLabel(IDispatch* label, IDispatch* group, LONG index) override {
    auto* givenLabel = Own<Label, IOmbrixFsLabel>(label, kLabelKind);
    auto* givenGroup = Own<Group, IOmbrixFsLabelGroup>(group, kGroupKind);
    if (!givenLabel || !givenGroup) return E_INVALIDARG;
    HRESULT result = E_FAIL;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      OmbrixFsStandInLabel* state = profile.Label(givenLabel->id);
      OmbrixFsStandInGroup* target = profile.Group(givenGroup->id);
      if (!state || !target) return;
      // The label leaves its old list before the index is clamped, so a move within one group
      // counts positions without it. In x, y, z, moving x to 5 leaves y, z, clamps to 2 and gives
      // y, z, x.
      if (OmbrixFsStandInGroup* old = profile.Group(state->group)) std::erase(old->labels, state->id);
      state->group = target->id;
      target->labels.insert(target->labels.begin() + std::clamp<LONG>(index, 0, LONG(target->labels.size())), state->id);
      profile.Touch();
      result = S_OK;
    });
    return result;
  }
  STDMETHODIMP FindGroup(BSTR name, IDispatch** group) override {
    if (!group) return E_POINTER;
    *group = nullptr;
    std::u16string id;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      // The first group with the name wins. The root is passed over, as its name is empty and a
      // search for the empty name would otherwise find it. No match is S_OK with a null group, so
      // a caller must look at the pointer and not only at the result.
      for (auto& g : profile.groups)
        if (g.name == TextOf(name) && g.id != kStandInRootGroupId) {
          id = g.id;
          break;
        }
    });
    return id.empty() ? S_OK : HandOut<IOmbrixFsLabelGroup>(profile_->GroupObject(id).Get(), group);
  }
  STDMETHODIMP FindLabel(BSTR name, IDispatch** label) override {
    if (!label) return E_POINTER;
    *label = nullptr;
    std::u16string id;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      for (auto& l : profile.labels)
        if (l.name == TextOf(name)) {
          id = l.id;
          break;
        }
    });
    return id.empty() ? S_OK : HandOut<IOmbrixFsLabel>(profile_->LabelObject(id).Get(), label);
  }
  STDMETHODIMP GetGroupPosition(IDispatch* group, LONG* position) override {
    auto* given = Own<Group, IOmbrixFsLabelGroup>(group, kGroupKind);
    if (!given || !position) return E_INVALIDARG;
    HRESULT result = E_FAIL;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      for (size_t i = 0; i < profile.groups.size(); ++i)
        if (profile.groups[i].id == given->id) *position = LONG(i), result = S_OK;
    });
    return result;
  }
  STDMETHODIMP DeleteGroup(IDispatch* group) override {
    auto* given = Own<Group, IOmbrixFsLabelGroup>(group, kGroupKind);
    if (!given || given->id == kStandInRootGroupId) return E_INVALIDARG;
    return profile_->Read([&](OmbrixFsStandInProfile& profile) {
      // Its labels go to the root group, as a user deleting a group in OmbrixFS would see.
      if (OmbrixFsStandInGroup* old = profile.Group(given->id))
        for (const auto& labelId : old->labels)
          if (OmbrixFsStandInLabel* label = profile.Label(labelId)) {
            // Both sides of the link change together: the label's own group and the root's list.
            // The root cannot be the group being deleted, as that was refused above, so the list
            // being walked is not the one that grows.
            label->group = kStandInRootGroupId;
            profile.Group(kStandInRootGroupId)->labels.push_back(labelId);
          }
      std::erase_if(profile.groups, [&](auto& g) { return g.id == given->id; });
      profile.Touch();
    });
  }
  STDMETHODIMP DeleteLabel(IDispatch* label) override {
    auto* given = Own<Label, IOmbrixFsLabel>(label, kLabelKind);
    if (!given) return E_INVALIDARG;
    return profile_->Read([&](OmbrixFsStandInProfile& profile) {
      // Groups and files refer to labels by id, so the id is taken out of both before the record
      // goes. An id left behind would be handed out as a label without a record.
      for (auto& g : profile.groups) std::erase(g.labels, given->id);
      for (auto& [name, file] : profile.files) std::erase(file.labels, given->id);
      std::erase_if(profile.labels, [&](auto& l) { return l.id == given->id; });
      profile.Touch();
    });
  }
  STDMETHODIMP CreateLabel(IDispatch* group, BSTR name, LONG colour, BSTR id, DATE updated, LONG, DATE created, LONG* unused,
                           IDispatch** label) override {
    auto* givenGroup = Own<Group, IOmbrixFsLabelGroup>(group, kGroupKind);
    if (!givenGroup || !label) return E_INVALIDARG;
    if (unused) *unused = 0;
    HRESULT result = E_FAIL;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      OmbrixFsStandInGroup* target = profile.Group(givenGroup->id);
      // The caller chooses the id, which must be new in the profile: one already in use gives
      // E_FAIL and leaves the existing label as it was.
      if (!target || profile.Label(TextOf(id))) return;
      // The record takes the creation date before the update date, while the parameters come the
      // other way round; swapping them would compile without complaint. CreateGroup has the same
      // order.
      profile.labels.push_back({TextOf(id), TextOf(name), target->id, colour, created, updated});
      target->labels.push_back(TextOf(id));
      profile.Touch();
      result = S_OK;
    });
    return FAILED(result) ? result : HandOut<IOmbrixFsLabel>(profile_->LabelObject(TextOf(id)).Get(), label);
  }
  STDMETHODIMP CreateGroup(BSTR name, LONG, BSTR id, DATE updated, LONG, DATE created, LONG* unused, IDispatch** group) override {
    if (!group) return E_POINTER;
    if (unused) *unused = 0;
    HRESULT result = E_FAIL;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      if (profile.Group(TextOf(id))) return;
      profile.groups.push_back({TextOf(id), TextOf(name), created, updated, {}});
      profile.Touch();
      result = S_OK;
    });
    return FAILED(result) ? result : HandOut<IOmbrixFsLabelGroup>(profile_->GroupObject(TextOf(id)).Get(), group);
  }
};

// Needs its calls in order: SetPlace, SetMode with 1, GetCount, then GetFile. Before the first two
// have succeeded, GetCount and GetFile give E_UNEXPECTED.
class FileList final : public tw::ComObject<FileList, IOmbrixFsFileList>, public ProfileChild {
 public:
  explicit FileList(ProfileObject* profile) : ProfileChild(profile) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetCount(LONG* count) override {
    if (!count) return E_POINTER;
    if (!ready_) return E_UNEXPECTED;
    // The names are taken afresh here and GetFile indexes this snapshot. After a count of 3 the
    // indexes 0 to 2 mean the same names until the next GetCount, even if files come or go in
    // between. Without a GetCount the snapshot is empty and GetFile refuses each index.
    Refresh();
    *count = LONG(names_.size());
    return S_OK;
  }
  STDMETHODIMP GetFile(LONG index, IDispatch** file) override {
    if (!ready_) return E_UNEXPECTED;
    if (index < 0 || size_t(index) >= names_.size()) return E_INVALIDARG;
    return HandOut<IOmbrixFsFile>(profile_->FileObject(names_[size_t(index)]).Get(), file);
  }
  STDMETHODIMP SetPlace(IDispatch* place) override {
    placed_ = Own<Place, IDispatch>(place, kPlaceKind) != nullptr;
    return placed_ ? S_OK : E_INVALIDARG;
  }
  STDMETHODIMP SetMode(LONG mode) override {
    ready_ = placed_ && mode == 1;
    return ready_ ? S_OK : E_INVALIDARG;
  }

 private:
  void Refresh() {
    names_.clear();
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      for (const auto& [name, file] : profile.files) names_.push_back(name);
    });
  }
  bool placed_ = false, ready_ = false;
  std::vector<std::u16string> names_;
};

HRESULT Group::GetName(BSTR* out) {
  std::u16string text;
  // E_FAIL means that the profile could not be reached. A group that is no longer in it gives the
  // empty name with S_OK.
  const bool found = profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* g = p.Group(id)) text = g->name;
  }) == S_OK;
  return found ? PutText(out, text) : E_FAIL;
}
HRESULT Group::Rename(BSTR name, LONG, LONG* unused) {
  if (unused) *unused = 0;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    // The rename dates the group and moves the profile's own stamp, by which a client can tell
    // that something changed. A group that is gone changes nothing and still gives S_OK.
    if (auto* g = p.Group(id)) g->name = TextOf(name), g->updated = StandInNow(), p.Touch();
  });
}
HRESULT Group::GetLabelCount(LONG* count) {
  if (!count) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    auto* g = p.Group(id);
    *count = g ? LONG(g->labels.size()) : 0;
  });
}
HRESULT Group::GetLabel(LONG index, IDispatch** label) {
  std::u16string labelId;
  profile_->Read([&](OmbrixFsStandInProfile& p) {
    // The index counts within this group's own list, in the order PutLabel arranges, and not
    // within the labels of the whole profile as LabelTree::GetLabel does.
    if (auto* g = p.Group(id); g && index >= 0 && size_t(index) < g->labels.size()) labelId = g->labels[size_t(index)];
  });
  return labelId.empty() ? E_INVALIDARG : HandOut<IOmbrixFsLabel>(profile_->LabelObject(labelId).Get(), label);
}
HRESULT Group::IndexOfLabel(IDispatch* label, LONG* index) {
  auto* given = Own<Label, IOmbrixFsLabel>(label, kLabelKind);
  if (!given || !index) return E_INVALIDARG;
  *index = -1;
  // The position was set to -1 above, so a label that is not in this group gives S_OK with -1, not
  // an error.
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* g = p.Group(id))
      if (auto found = std::find(g->labels.begin(), g->labels.end(), given->id); found != g->labels.end())
        *index = LONG(found - g->labels.begin());
  });
}
HRESULT Group::GetUpdated(DATE* date) {
  if (!date) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* g = p.Group(id)) *date = g->updated;
  });
}
HRESULT Group::GetCreated(DATE* date) {
  if (!date) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* g = p.Group(id)) *date = g->created;
  });
}

HRESULT Label::GetName(BSTR* out) {
  std::u16string text;
  profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* l = p.Label(id)) text = l->name;
  });
  return PutText(out, text);
}
HRESULT Label::GetColour(LONG* colour) {
  if (!colour) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* l = p.Label(id)) *colour = l->colour;
  });
}
HRESULT Label::GetGroup(IDispatch** group) {
  std::u16string groupId;
  profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* l = p.Label(id)) groupId = l->group;
  });
  return groupId.empty() ? E_FAIL : HandOut<IOmbrixFsLabelGroup>(profile_->GroupObject(groupId).Get(), group);
}
HRESULT Label::Update(BSTR name, LONG colour, IDispatch* group, LONG* unused) {
  auto* givenGroup = Own<Group, IOmbrixFsLabelGroup>(group, kGroupKind);
  if (!givenGroup) return E_INVALIDARG;
  if (unused) *unused = 0;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    auto* l = p.Label(id);
    auto* target = p.Group(givenGroup->id);
    // Both records must exist before anything is written, so that a label is not left half
    // changed.
    if (!l || !target) return;
    l->name = TextOf(name);
    l->colour = colour;
    // The lists are touched only when the group differs. A new name or colour therefore keeps the
    // label's position, while a move to another group puts it last there.
    if (l->group != target->id) {
      if (auto* old = p.Group(l->group)) std::erase(old->labels, id);
      target->labels.push_back(id);
      l->group = target->id;
    }
    l->updated = StandInNow();
    p.Touch();
  });
}
HRESULT Label::GetUpdated(DATE* date) {
  if (!date) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* l = p.Label(id)) *date = l->updated;
  });
}
HRESULT Label::GetCreated(DATE* date) {
  if (!date) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* l = p.Label(id)) *date = l->created;
  });
}

// The getters of a file whose record is gone still succeed, with neutral values: not starred, no
// labels, tray state 3 as for the outside place, and a modified date of 0.
HRESULT File::GetStarred(VARIANT_BOOL* starred) {
  if (!starred) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    auto found = p.files.find(name);
    *starred = found != p.files.end() && found->second.starred ? VARIANT_TRUE : VARIANT_FALSE;
  });
}
HRESULT File::GetLabelCount(LONG* count) {
  if (!count) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    auto found = p.files.find(name);
    *count = found == p.files.end() ? 0 : LONG(found->second.labels.size());
  });
}
HRESULT File::GetLabel(LONG index, IDispatch** label) {
  std::u16string labelId;
  profile_->Read([&](OmbrixFsStandInProfile& p) {
    auto found = p.files.find(name);
    if (found != p.files.end() && index >= 0 && size_t(index) < found->second.labels.size())
      labelId = found->second.labels[size_t(index)];
  });
  return labelId.empty() ? E_INVALIDARG : HandOut<IOmbrixFsLabel>(profile_->LabelObject(labelId).Get(), label);
}
HRESULT File::GetTrayState(LONG* state) {
  if (!state) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    auto found = p.files.find(name);
    *state = found == p.files.end() ? 3 : found->second.tray;
  });
}
HRESULT File::GetModified(DATE* date) {
  if (!date) return E_POINTER;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    auto found = p.files.find(name);
    *date = found == p.files.end() ? 0 : found->second.modified;
  });
}
HRESULT File::SetModified(DATE date) {
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
    // Sets the file's date and leaves the profile's lastModified alone, since Touch is not called.
    // In a shared profile the new date is still saved, because the state text differs.
    if (auto found = p.files.find(name); found != p.files.end()) found->second.modified = date;
  });
}

// Receives the end of an import in two ways: the posted message from StartImport in this process,
// and WM_COPYDATA from the organiser's process. Both end in ReportImport on the thread that owns
// the window. The profile pointer is null until StartImport has stored it, hence the checks.
LRESULT NotifierProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* profile = reinterpret_cast<ProfileObject*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == kImportFinishedMessage) {
    if (profile) profile->ReportImport(LONG(wParam));
    return 0;
  }
  if (message == WM_COPYDATA && lParam) {
    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data.dwData != kOrganiserImportFinished || data.cbData != sizeof(LONG) || !data.lpData) return FALSE;
    LONG job = 0;
    // The sender's data is valid only while the message is handled and has no promised alignment,
    // so the number is copied out. The size was checked above to be exactly that of a LONG.
    std::memcpy(&job, data.lpData, sizeof job);
    if (profile) profile->ReportImport(job);
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

ProfileObject::~ProfileObject() {
  for (auto& [cookie, sink] : sinks_) sink->Release();
  // The window's user data points to this object, so the window must not outlive it. Windows lets
  // only the creating thread destroy a window, so the last release belongs on the thread that
  // started the first import.
  if (notifier_) DestroyWindow(notifier_);
}

HRESULT ProfileObject::GetLabelTree(IDispatch** tree) {
  auto made = LabelTree::Make(this);
  return HandOut<IOmbrixFsLabelTree>(made.Get(), tree);
}

HRESULT ProfileObject::GetFileList(IDispatch** list) {
  auto made = FileList::Make(this);
  return HandOut<IOmbrixFsFileList>(made.Get(), list);
}

HRESULT ProfileObject::DeleteFiles(IDispatch* list, LONG* unused) {
  auto* given = Own<ObjectList, IOmbrixFsObjectList>(list, kListKind);
  if (!given) return E_INVALIDARG;
  if (unused) *unused = 0;
  const std::u16string folder = standIn->ProfileFolder(name);
  return Read([&](OmbrixFsStandInProfile& profile) {
    for (IDispatch* object : given->objects)
      if (auto* file = Own<File, IOmbrixFsFile>(object, kFileKind)) {
        std::error_code ignored;
        fs::remove(fs::path(tw::Utf16ToUtf8(folder + u"files/" + file->name)), ignored);
        profile.files.erase(file->name);
      }
    if (!given->objects.empty()) profile.Touch();
  });
}

HRESULT ProfileObject::StartImport(IDispatch* batch, LONG, LONG, LONG, LONG* job) {
  auto* given = Own<ImportBatch, IOmbrixFsImport>(batch, kBatchKind);
  if (!given || !job) return E_INVALIDARG;
  // Read once, so that the checks in this call all go by the same setting even if a test changes
  // it meanwhile.
  const OmbrixFsStandIn::ImportEnd end = standIn->importEnd.load();
  if (end == OmbrixFsStandIn::ImportEnd::kRefused) return E_FAIL;
  std::vector<OmbrixFsStandInImport> entries;
  for (const auto& entry : given->entries) {
    OmbrixFsStandInImport& made = entries.emplace_back();
    made.path = entry->path;
    // The labels are copied as ids. The entries hold no COM objects from here on, so they can be
    // sent to another process and do not depend on what the caller releases.
    for (IDispatch* object : entry->labels->objects)
      if (auto* label = Own<Label, IOmbrixFsLabel>(object, kLabelKind)) made.labels.push_back(label->id);
    made.starred = entry->star == 1;
    made.tray = entry->tray == 1 ? 1 : 3;
  }
  // The end comes later, as a message on the importing thread: the caller must be waiting with
  // its messages dispatched to see it.
  if (!notifier_) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = NotifierProcedure;
    windowClass.lpszClassName = kNotifierClass;
    // The result is not looked at: for a second profile the class is already registered and this
    // call fails, yet the window can be created from the existing class.
    RegisterClassExW(&windowClass);
    notifier_ = CreateWindowExW(0, kNotifierClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!notifier_) return E_FAIL;
    SetWindowLongPtrW(notifier_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // In shared mode the organiser's process imports and reports, so only kRefused has an effect
  // here; the other endings are chosen there with the "imports" command.
  if (standIn->GetOptions().shared) return SendImport(entries, job);
  *job = standIn->NextJob();
  // A stuck OmbrixFS neither imports nor reports.
  if (end == OmbrixFsStandIn::ImportEnd::kNeverReported) return S_OK;
  standIn->ImportFiles(name, entries);
  // Here the sinks hear of the job before this method has returned its number, a case the caller
  // must cope with. The posted message otherwise arrives only when the caller dispatches messages
  // again.
  if (end == OmbrixFsStandIn::ImportEnd::kReportedBeforeAnswer) ReportImport(*job);
  else PostMessageW(notifier_, kImportFinishedMessage, WPARAM(*job), 0);
  return S_OK;
}

// The organiser's process owns the profile's folder: the batch goes to its window, which answers
// at once and reports the end to our notifier as it would from OmbrixFS itself.
HRESULT ProfileObject::SendImport(const std::vector<OmbrixFsStandInImport>& entries, LONG* job) {
  HWND organiser = FindOrganiserWindow(name);
  // Without a running organiser for the profile the import is refused before a job number is used
  // up.
  if (!organiser) return E_FAIL;
  *job = standIn->NextJob();
  // The first line holds the job and the notifier's handle, each further line a path, star, tray
  // and label ids. Job 7 from window 66 with one starred file in the tray reads
  // "7\t66\n/tmp/a.txt\t1\t1\t{A} {B}\n". OnCopyData splits it the same way, so the two must
  // change together.
  std::u16string text = tw::Utf8ToUtf16(std::to_string(*job) + "\t" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(notifier_)) + "\n");
  for (const auto& entry : entries) {
    text += entry.path + u"\t" + (entry.starred ? u"1" : u"0") + u"\t" + (entry.tray == 1 ? u"1" : u"3") + u"\t";
    for (size_t i = 0; i < entry.labels.size(); ++i) text += (i ? u" " : u"") + entry.labels[i];
    text += u"\n";
  }
  // The size is in bytes and leaves out a terminator: 10 characters are sent as 20 bytes, and the
  // receiver divides again.
  COPYDATASTRUCT data{kOrganiserImport, DWORD(text.size() * sizeof(char16_t)), text.data()};
  // Waits until the organiser's window has answered. The answer says only that the batch was
  // taken; the files are moved later.
  const LRESULT accepted = SendMessageW(organiser, WM_COPYDATA, WPARAM(notifier_), reinterpret_cast<LPARAM>(&data));
  return accepted ? S_OK : E_FAIL;
}

void ProfileObject::ReportImport(LONG job) {
  // The loop runs over a copy, because a sink may call Advise or Unadvise from its handler and so
  // change sinks_ during the loop.
  const auto sinks = sinks_;
  for (auto& [cookie, sink] : sinks) {
    VARIANT arguments[3];
    for (VARIANT& argument : arguments) VariantInit(&argument);
    // Arguments go last first.
    arguments[2].vt = VT_I2;
    arguments[2].iVal = 0;
    arguments[1].vt = VT_I4;
    arguments[1].lVal = job;
    arguments[0].vt = VT_I4;
    arguments[0].lVal = 0;
    DISPPARAMS parameters{arguments, nullptr, 3, 0};
    // The result is ignored, so a sink that fails does not keep the others from being told. The
    // job number is the second parameter, with a zero before and after it.
    sink->Invoke(kOmbrixFsImportFinished, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
  }
}

template <class Object>
tw::ComRef<Object> Known(std::map<std::u16string, Object*>& objects, ProfileObject* profile, const std::u16string& key) {
  // An object that still lives is handed out again with one more reference, which the ComRef takes
  // over. So FindLabel and GetLabel give the same pointer for one id, and a client can compare
  // labels by identity.
  if (auto found = objects.find(key); found != objects.end()) {
    found->second->AddRef();
    return tw::ComRef<Object>::Adopt(found->second);
  }
  auto made = Object::Make(profile, key);
  // Stored without a reference, so that the map does not keep the object alive; its destructor
  // takes the entry out again.
  if (made) objects[key] = made.Get();
  return made;
}

tw::ComRef<Group> ProfileObject::GroupObject(const std::u16string& id) { return Known(groups_, this, id); }
tw::ComRef<Label> ProfileObject::LabelObject(const std::u16string& id) { return Known(labels_, this, id); }
tw::ComRef<File> ProfileObject::FileObject(const std::u16string& fileName) { return Known(files_, this, fileName); }

ProfileChild::ProfileChild(ProfileObject* profile) : profile_(profile) { profile_->AddRef(); }
ProfileChild::~ProfileChild() { profile_->Release(); }
// This body runs before ~ProfileChild releases the profile, so the map is still there even when
// this object held the last reference to the profile. The same order serves Label and File.
Group::~Group() { profile_->Forget(profile_->groups_, id); }
Label::~Label() { profile_->Forget(profile_->labels_, id); }
File::~File() { profile_->Forget(profile_->files_, name); }

class Application final : public tw::ComObject<Application, IOmbrixFsApplication, IOmbrixFsProfiles> {
 public:
  explicit Application(OmbrixFsStandIn* standIn) : standIn_(standIn) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetVersion(BSTR* version) override { return PutText(version, standIn_->GetOptions().version); }
  STDMETHODIMP GetApplicationText(BSTR* text) override { return PutText(text, standIn_->ApplicationText()); }
  STDMETHODIMP OpenProfile(BSTR name, LONG* unused, IDispatch** profile) override {
    if (!profile) return E_POINTER;
    *profile = nullptr;
    if (unused) *unused = 0;
    const std::u16string wanted = TextOf(name);
    // The empty name and the one a test has set as missing cannot be opened. Any other name
    // succeeds, if need be by creating the profile.
    if (wanted.empty() || wanted == standIn_->missingProfile) return E_FAIL;
    // The work is empty; the call is made for its side effect, creating the profile. The objects
    // handed out later use WithExistingProfile, which would fail without it.
    standIn_->WithProfile(wanted, [](OmbrixFsStandInProfile&) {});
    auto made = ProfileObject::Make(standIn_, wanted);
    return HandOut<IOmbrixFsProfile>(made.Get(), profile);
  }

 private:
  OmbrixFsStandIn* standIn_;
};

class ApplicationSource final : public tw::ComObject<ApplicationSource, IOmbrixFsApplicationSource> {
 public:
  explicit ApplicationSource(OmbrixFsStandIn* standIn) : standIn_(standIn) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetApplication(LONG, IDispatch** application) override {
    auto made = Application::Make(standIn_);
    return HandOut<IOmbrixFsApplication>(made.Get(), application);
  }

 private:
  OmbrixFsStandIn* standIn_;
};

// Can be created but answers no interface beyond IUnknown, which is enough for a caller that only
// checks whether the class is there.
class DocumentHandler final : public tw::ComObject<DocumentHandler, IUnknown> {};

// The organiser's process for the command line the browser built; the launcher does not wait
// for its window, which the browser's poll looks for.
HRESULT StartOrganiser(std::u16string commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, so it gets this function's own copy and not
  // constant text.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return E_FAIL;
  // Closing the handles does not end the process. It only lets go of it, as nothing here waits for
  // it.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return S_OK;
}

// Starts, closes and looks for the organiser. In shared mode these act on a real process and its
// window; otherwise they only set and read the running flag. Each call is recorded first, so a
// test can check the arguments in both modes.
class Launcher final : public tw::ComObject<Launcher, IOmbrixFsLauncher> {
 public:
  explicit Launcher(OmbrixFsStandIn* standIn) : standIn_(standIn) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP Start(BSTR commandLine, BSTR, BSTR) override {
    standIn_->Record(u"Start " + TextOf(commandLine));
    if (standIn_->GetOptions().shared) return StartOrganiser(TextOf(commandLine));
    standIn_->running = true;
    return S_OK;
  }
  STDMETHODIMP Close(BSTR applicationText, BSTR profileName) override {
    standIn_->Record(u"Close " + TextOf(applicationText) + u" " + TextOf(profileName));
    if (standIn_->GetOptions().shared) {
      // With no window for the profile there is nothing to close, which also counts as success.
      if (HWND organiser = FindOrganiserWindow(TextOf(profileName))) SendOrganiserCommand(organiser, u"close");
      return S_OK;
    }
    standIn_->running = false;
    return S_OK;
  }
  STDMETHODIMP IsRunning(BSTR applicationText, BSTR profileName, LONG* running) override {
    if (!running) return E_POINTER;
    standIn_->Record(u"IsRunning " + TextOf(applicationText) + u" " + TextOf(profileName));
    // The delay comes after the call is recorded, so a test can see that the question has arrived
    // while the answer is still held back.
    if (const DWORD delay = standIn_->answerDelayMillis.load()) Sleep(delay);
    if (standIn_->GetOptions().shared)
      *running = FindOrganiserWindow(TextOf(profileName)) ? 1 : 0;
    else
      *running = standIn_->running.load() ? 1 : 0;
    return S_OK;
  }

 private:
  OmbrixFsStandIn* standIn_;
};

template <class Made>
HRESULT HandOutNew(tw::ComRef<Made> made, REFIID riid, void** object) {
  if (!made) return E_OUTOFMEMORY;
  // QueryInterface adds the caller's reference and the parameter drops the first one on return. If
  // the interface is not supported, the new object therefore goes away by itself.
  return made->QueryInterface(riid, object);
}

}  // namespace

DATE StandInNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Dates are kept to whole seconds of local time, the step in which Touch and EditFile move them
  // forward. A DATE counts days, so noon is a fraction of 0.5.
  now.wMilliseconds = 0;
  DATE date = 0;
  SystemTimeToVariantTime(&now, &date);
  return date;
}

// The pointer leads into the vector, so it holds only until groups are added, moved or removed,
// and not beyond the access in which it was taken. Null when the id is unknown; Label works alike.
OmbrixFsStandInGroup* OmbrixFsStandInProfile::Group(const std::u16string& id) {
  for (auto& group : groups)
    if (group.id == id) return &group;
  return nullptr;
}

OmbrixFsStandInLabel* OmbrixFsStandInProfile::Label(const std::u16string& id) {
  for (auto& label : labels)
    if (label.id == id) return &label;
  return nullptr;
}

void OmbrixFsStandInProfile::Touch() {
  constexpr DATE kSecond = 1.0 / 86400.0;
  // The stamp rises by at least one second per call, so a client that compares seconds sees each
  // change. Two changes at 10:00:00 give 10:00:00 and 10:00:01; after many quick changes the stamp
  // may run ahead of the clock.
  lastModified = std::max(StandInNow(), lastModified + kSecond);
}

OmbrixFsStandIn::OmbrixFsStandIn(Options options) : options_(std::move(options)) {
  // Without registration the classes are reached through GetClassObject, as the module's
  // DllGetClassObject does.
  if (!options_.registerInProcess) return;
  for (const CLSID& clsid : {CLSID_OmbrixFsApplication, CLSID_OmbrixFsApplicationSource, CLSID_OmbrixFSDocumentHandler,
                             CLSID_OmbrixFsLauncher})
    if (Serves(clsid))
      cookies_.push_back(tw::RegisterComClass(clsid, [this, clsid](IUnknown*, REFIID riid, void** object) {
        return CreateObject(clsid, riid, object);
      }));
}

// Each class has its own option, so a test can present an installation that lacks one of them. The
// constructor does not register such a class, and CreateObject and GetClassObject answer
// CLASS_E_CLASSNOTAVAILABLE for it.
bool OmbrixFsStandIn::Serves(REFCLSID clsid) const {
  return (clsid == CLSID_OmbrixFsApplication && options_.automation) ||
         (clsid == CLSID_OmbrixFsApplicationSource && options_.applicationSource) ||
         (clsid == CLSID_OmbrixFSDocumentHandler && options_.documentHandler) ||
         (clsid == CLSID_OmbrixFsLauncher && options_.instance);
}

HRESULT OmbrixFsStandIn::CreateObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!Serves(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  if (clsid == CLSID_OmbrixFsApplication) return HandOutNew(Application::Make(this), riid, object);
  if (clsid == CLSID_OmbrixFsApplicationSource) return HandOutNew(ApplicationSource::Make(this), riid, object);
  if (clsid == CLSID_OmbrixFSDocumentHandler) return HandOutNew(DocumentHandler::Make(), riid, object);
  // Only the launcher is left here, as Serves lets four classes through and the other three are
  // handled above. A further class in Serves needs its own line before this one, or it would get a
  // launcher.
  return HandOutNew(Launcher::Make(this), riid, object);
}

namespace {

class StandInClassFactory final : public tw::ComObject<StandInClassFactory, IClassFactory> {
 public:
  StandInClassFactory(OmbrixFsStandIn* standIn, CLSID clsid) : standIn_(standIn), clsid_(clsid) {}
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    // The objects cannot become part of an outer object, so aggregation is refused and the out
    // pointer cleared, as COM asks.
    if (outer) {
      if (object) *object = nullptr;
      return CLASS_E_NOAGGREGATION;
    }
    return standIn_->CreateObject(clsid_, riid, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  OmbrixFsStandIn* standIn_;
  const CLSID clsid_;
};

}  // namespace

HRESULT OmbrixFsStandIn::GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!Serves(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return HandOutNew(StandInClassFactory::Make(this, clsid), riid, object);
}

OmbrixFsStandIn::~OmbrixFsStandIn() {
  // The registered functions captured this object, so they must be withdrawn before it is gone.
  for (DWORD cookie : cookies_) tw::RevokeComClass(cookie);
}

void OmbrixFsStandIn::Record(std::u16string call) {
  AppendLog(call);
  // The call and its thread are added under one lock, so the same index in Calls and CallThreads
  // belongs to one call. The log line is written before the lock is taken, which keeps file access
  // out of it.
  std::lock_guard guard(lock_);
  calls_.push_back(std::move(call));
  threads_.push_back(GetCurrentThreadId());
}

std::vector<std::u16string> OmbrixFsStandIn::Calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

std::vector<DWORD> OmbrixFsStandIn::CallThreads() const {
  std::lock_guard guard(lock_);
  return threads_;
}

std::u16string OmbrixFsStandIn::ProfilesRoot() const {
  std::u16string root = options_.profilesFolder;
  if (root.empty()) {
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    root = std::u16string(temp) + u"OmbrixFS";
  }
  // The callers append names directly, so the root must end in a slash: "/tmp/p" becomes
  // "/tmp/p/", and the folder of profile "Work" is "/tmp/p/Work/".
  if (root.back() != u'/') root += u'/';
  return root;
}

std::u16string OmbrixFsStandIn::ProfileFolder(const std::u16string& name) { return ProfilesRoot() + name + u"/"; }

void OmbrixFsStandIn::AppendLog(const std::u16string& line) {
  if (!options_.shared) return;
  std::error_code ignored;
  // The log may be written before any profile exists, so its folder is made here.
  fs::create_directories(fs::path(tw::Utf16ToUtf8(ProfilesRoot())), ignored);
  // Opened anew for each line in append mode, because the organiser's processes and the browser's
  // write to the same file and each line must go to its current end.
  std::ofstream log(fs::path(tw::Utf16ToUtf8(ProfilesRoot() + u"ombrixfs.log")), std::ios::app | std::ios::binary);
  log << tw::Utf16ToUtf8(line) << '\n';
}

namespace {

// The state file of a shared profile: one record a line, its fields separated by tabs, texts
// in UTF-8 with backslash, tab and line feed escaped, dates exact as hexadecimal floats, id
// lists separated by blanks (ids are GUID texts).
constexpr char16_t kStateFile[] = u"ombrixfs.state";

std::string Escaped(const std::u16string& text) {
  std::string out;
  // Works on the UTF-8 bytes. The escaped characters are ASCII, which does not occur inside a
  // longer UTF-8 sequence, so no character is torn apart.
  for (char c : tw::Utf16ToUtf8(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::u16string Unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A lone backslash at the end is kept as it is. After a backslash, t and n become tab and line
    // feed and another character stands for itself, which covers the doubled backslash.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return tw::Utf8ToUtf16(out);
}

std::string DateText(DATE date) {
  char text[40];
  // The %a form gives back the same double when strtod reads it. A date that is loaded and written
  // again therefore yields the same text, on which the comparison in Access relies.
  std::snprintf(text, sizeof text, "%a", date);
  return text;
}

std::string IdList(const std::vector<std::u16string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : " ") + Escaped(id);
  return out;
}

std::vector<std::u16string> IdsOf(const std::string& field) {
  std::vector<std::u16string> ids;
  std::istringstream words(field);
  // Reading word by word gives no ids for an empty field, which is what IdList writes for an empty
  // list.
  for (std::string word; words >> word;) ids.push_back(Unescaped(word));
  return ids;
}

// Groups and labels are written in their current order, as that order is part of the state.
// ParseState expects the same fields: 6 for a group, 7 for a label and 6 for a file, counting the
// word in front.
std::string StateText(const OmbrixFsStandInProfile& profile) {
  std::string text = "stamp\t" + DateText(profile.lastModified) + "\n";
  for (const auto& g : profile.groups)
    text += "group\t" + Escaped(g.id) + "\t" + Escaped(g.name) + "\t" + DateText(g.created) + "\t" + DateText(g.updated) + "\t" +
            IdList(g.labels) + "\n";
  for (const auto& l : profile.labels)
    text += "label\t" + Escaped(l.id) + "\t" + Escaped(l.name) + "\t" + Escaped(l.group) + "\t" + std::to_string(l.colour) + "\t" +
            DateText(l.created) + "\t" + DateText(l.updated) + "\n";
  for (const auto& [name, f] : profile.files)
    text += "file\t" + Escaped(name) + "\t" + (f.starred ? "1" : "0") + "\t" + std::to_string(f.tray) + "\t" + DateText(f.modified) +
            "\t" + IdList(f.labels) + "\n";
  return text;
}

void ParseState(const std::string& text, OmbrixFsStandInProfile& profile) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) f.push_back(line.substr(start, tab - start));
    // What follows the last tab is a field too, so f[0] exists even for an empty line, which then
    // matches no kind of record.
    f.push_back(line.substr(start));
    auto date = [&](size_t i) { return i < f.size() ? std::strtod(f[i].c_str(), nullptr) : 0.0; };
    auto text = [&](size_t i) { return i < f.size() ? Unescaped(f[i]) : std::u16string(); };
    if (f[0] == "stamp") profile.lastModified = date(1);
    // Records with too few fields are skipped and further fields ignored. The label ids come last
    // on the line as one field.
    if (f[0] == "group" && f.size() >= 6) profile.groups.push_back({text(1), text(2), date(3), date(4), IdsOf(f[5])});
    if (f[0] == "label" && f.size() >= 7)
      profile.labels.push_back({text(1), text(2), text(3), LONG(std::strtol(f[4].c_str(), nullptr, 10)), date(5), date(6)});
    // On the line the labels come last, but in the record they come first: labels, star, tray,
    // date.
    if (f[0] == "file" && f.size() >= 6)
      profile.files[text(1)] = {IdsOf(f[5]), f[2] == "1", LONG(std::strtol(f[3].c_str(), nullptr, 10)), date(4)};
  }
}

bool ReadWhole(const std::u16string& path, std::string& bytes) {
  std::ifstream file(fs::path(tw::Utf16ToUtf8(path)), std::ios::binary);
  // Access takes a state file that cannot be opened to mean that the profile does not exist.
  if (!file) return false;
  std::ostringstream read;
  read << file.rdbuf();
  bytes = read.str();
  return true;
}

// A reader in the other process sees the old state or the new one, never half of one.
void ReplaceWhole(const std::u16string& path, const std::string& bytes) {
  const fs::path target(tw::Utf16ToUtf8(path));
  fs::path written = target;
  written += ".new";
  {
    // The inner block closes the file, so its bytes are written out before the rename puts it in
    // place. The temporary name lies in the same folder because a rename replaces a file in one
    // step only within one file system.
    std::ofstream file(written, std::ios::binary | std::ios::trunc);
    file << bytes;
  }
  std::error_code ignored;
  fs::rename(written, target, ignored);
}

}  // namespace

void OmbrixFsStandIn::MakeProfile(const std::u16string& name, OmbrixFsStandInProfile& profile) {
  profile.folder = ProfileFolder(name);
  std::error_code ignored;
  // ImportFiles moves files into this folder, and a move does not create it.
  fs::create_directories(fs::path(tw::Utf16ToUtf8(profile.folder + u"files")), ignored);
  const DATE now = StandInNow();
  // The root group comes first and has an empty name. SetGroupPosition, FindGroup and DeleteGroup
  // count on its place and id, and labels without another home go into it.
  profile.groups.push_back({kStandInRootGroupId, u"", now, now, {}});
  profile.lastModified = now;
}

// The one way to the profiles' state. In memory it finds or creates the profile and runs work on
// it. In shared mode it loads the state file, runs work and saves the result, all under a mutex
// that spans processes. Without create, an unknown profile gives E_FAIL and work is not called.
HRESULT OmbrixFsStandIn::Access(const std::u16string& name, bool create,
                                const std::function<void(OmbrixFsStandInProfile&)>& work) {
  std::lock_guard guard(profilesLock_);
  // Inside a call that holds the shared state, the profile is the one it loaded.
  if (!options_.shared || sharedDepth_ > 0) {
    auto found = profiles_.find(name);
    if (found == profiles_.end()) {
      if (!create) return E_FAIL;
      found = profiles_.try_emplace(name).first;
      MakeProfile(name, found->second);
    }
    work(found->second);
    return S_OK;
  }
  const std::u16string folder = ProfileFolder(name);
  const std::u16string stateFile = folder + kStateFile;
  // The name contains the profile's folder, so processes using the same folder wait for each other
  // while other profiles stay independent. The lock covers loading, work and saving; otherwise two
  // processes could each load the old state and one change would be lost.
  HANDLE lock = CreateMutexW(nullptr, FALSE, (u"OmbrixFsStandIn " + folder).c_str());
  if (lock) WaitForSingleObject(lock, INFINITE);
  std::string before;
  OmbrixFsStandInProfile loaded;
  HRESULT result = S_OK;
  if (ReadWhole(stateFile, before)) {
    loaded.folder = folder;
    ParseState(before, loaded);
  } else if (create) {
    MakeProfile(name, loaded);
  } else {
    result = E_FAIL;
  }
  if (SUCCEEDED(result)) {
    // Stored in profiles_ so that a nested access finds this very object through the branch above.
    // Loading it afresh would miss changes not yet saved, and the outer save would then overwrite
    // the inner one. Each outer access replaces the contents, so pointers into the profile do not
    // hold from one access to the next.
    OmbrixFsStandInProfile& profile = profiles_[name] = std::move(loaded);
    ++sharedDepth_;
    work(profile);
    --sharedDepth_;
    const std::string after = StateText(profile);
    // A work that only read yields the same text and writes nothing. For a new profile before is
    // empty, so its first state is saved even if work did nothing.
    if (after != before) ReplaceWhole(stateFile, after);
  }
  if (lock) {
    ReleaseMutex(lock);
    CloseHandle(lock);
  }
  return result;
}

void OmbrixFsStandIn::WithProfile(const std::u16string& name, const std::function<void(OmbrixFsStandInProfile&)>& work) {
  Access(name, true, work);
}

HRESULT OmbrixFsStandIn::WithExistingProfile(const std::u16string& name,
                                             const std::function<void(OmbrixFsStandInProfile&)>& work) {
  return Access(name, false, work);
}

void OmbrixFsStandIn::ImportFiles(const std::u16string& name, const std::vector<OmbrixFsStandInImport>& entries) {
  const std::u16string folder = ProfileFolder(name);
  WithExistingProfile(name, [&](OmbrixFsStandInProfile& profile) {
    for (const auto& entry : entries) {
      const fs::path source(tw::Utf16ToUtf8(entry.path));
      const std::u16string fileName = tw::Utf8ToUtf16(source.filename().string());
      std::error_code failed;
      // A move and not a copy: the source is gone afterwards. It fails when the source is missing
      // or lies on another file system, and then that entry is skipped while the rest go on.
      fs::rename(source, fs::path(tw::Utf16ToUtf8(folder + u"files/" + fileName)), failed);
      if (failed) continue;
      // Replaces an earlier record of the same name, labels and star included, and dates the file
      // to the import and not to its time on disk.
      profile.files[fileName] = {entry.labels, entry.starred, entry.tray, StandInNow()};
    }
    if (!entries.empty()) profile.Touch();
  });
}

std::u16string OrganiserWindowTitle(const std::u16string& profileName) { return u"OmbrixFS - " + profileName; }

// Enters the module for the current user, whose classes also appear under HKEY_CLASSES_ROOT. The
// first failure ends it, and keys written before that stay.
bool RegisterOrganiserModule(const std::u16string& modulePath) {
  for (const CLSID& clsid : {CLSID_OmbrixFsApplication, CLSID_OmbrixFsApplicationSource, CLSID_OmbrixFSDocumentHandler,
                             CLSID_OmbrixFsLauncher}) {
    WCHAR guid[40] = {};
    // A GUID in braces takes 38 characters and a terminator, so 40 is enough.
    if (StringFromGUID2(clsid, guid, 40) <= 0) return false;
    const std::u16string key = u"Software\\Classes\\CLSID\\" + std::u16string(guid) + u"\\InprocServer32";
    HKEY made = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr) != ERROR_SUCCESS)
      return false;
    // For REG_SZ the size is in bytes and includes the terminator: a path of 20 characters gives
    // 42.
    const LONG written = RegSetValueExW(made, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(modulePath.c_str()),
                                        DWORD((modulePath.size() + 1) * sizeof(char16_t)));
    RegCloseKey(made);
    if (written != ERROR_SUCCESS) return false;
  }
  return true;
}

HWND FindOrganiserWindow(const std::u16string& profileName) {
  // Class and title together name one profile's organiser, for example "OmbrixFS - Work". The
  // organiser's program builds its title with the same function and uses the same class name; if
  // either differed, the window would not be found.
  return FindWindowW(u"TOmbrixFSMainForm.UnicodeClass", OrganiserWindowTitle(profileName).c_str());
}

bool SendOrganiserCommand(HWND organiser, const std::u16string& command) {
  std::u16string text = command;
  COPYDATASTRUCT data{kOrganiserCommand, DWORD(text.size() * sizeof(char16_t)), text.data()};
  // OnCopyData answers 1 only for a command that was carried out. A refused one gives false, as
  // does a window that does not handle the message.
  return SendMessageW(organiser, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) == 1;
}

namespace {

std::vector<std::u16string> Split(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  // Gives one part more than there are separators, and a single empty part for an empty text, so
  // callers may use the first part without checking.
  for (size_t at; (at = text.find(separator, start)) != std::u16string::npos; start = at + 1) parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::u16string NewLabelId() {
  GUID guid{};
  CoCreateGuid(&guid);
  WCHAR text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

}  // namespace

OmbrixFsOrganiser::OmbrixFsOrganiser(OmbrixFsStandIn& standIn, std::u16string profileName, HWND window)
    : standIn_(standIn), profile_(std::move(profileName)), window_(window) {
  // Creates the profile if it is new, so that imports and commands, which need an existing one,
  // find it.
  standIn_.WithProfile(profile_, [](OmbrixFsStandInProfile&) {});
}

void OmbrixFsOrganiser::Log(const std::u16string& line) { standIn_.AppendLog(u"Organiser " + profile_ + u": " + line); }

LRESULT OmbrixFsOrganiser::OnCopyData(const COPYDATASTRUCT& data) {
  // The size is in bytes and becomes characters here. Without data the length is 0 and the text
  // empty, which still gives one empty word below and is refused as a command.
  const std::u16string text(static_cast<const char16_t*>(data.lpData), data.lpData ? data.cbData / sizeof(char16_t) : 0);
  if (data.dwData == kOrganiserCommand) {
    auto words = Split(text, u'\t');
    std::u16string line = text;
    std::replace(line.begin(), line.end(), u'\t', u' ');
    const bool done = Command(words);
    Log((done ? u"did " : u"refused ") + line);
    return done ? 1 : 0;
  }
  if (data.dwData != kOrganiserImport) return 0;
  auto lines = Split(text, u'\n');
  const auto head = Split(lines[0], u'\t');
  if (head.size() != 2) return 0;
  Batch batch;
  batch.job = LONG(std::strtol(tw::Utf16ToUtf8(head[0]).c_str(), nullptr, 10));
  batch.notify = reinterpret_cast<HWND>(std::uintptr_t(std::strtoull(tw::Utf16ToUtf8(head[1]).c_str(), nullptr, 10)));
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto f = Split(lines[i], u'\t');
    // The batch ends with a line feed, so the last part is empty and has one field; it is passed
    // over here like any line of the wrong form.
    if (f.size() != 4) continue;
    batch.entries.push_back({f[0], Split(f[3], u' '), f[1] == u"1", f[2] == u"1" ? 1 : 3});
    // Splitting an empty label field gives one empty id, which is taken out so that a file without
    // labels has none.
    std::erase(batch.entries.back().labels, u"");
  }
  Log(u"import " + tw::Utf8ToUtf16(std::to_string(batch.job)) + u" of " + tw::Utf8ToUtf16(std::to_string(batch.entries.size())) +
      u" files: " + mode_);
  // The sender gets 0, so its StartImport fails. In the other modes the batch is accepted:
  // "report" imports it soon, "hold" keeps it until "release", and "never" drops it, so that the
  // browser waits in vain.
  if (mode_ == u"fail") return 0;
  if (mode_ == u"hold") held_.push_back(std::move(batch));
  if (mode_ == u"report") {
    due_.push_back(std::move(batch));
    // Posted and not done here, so that the sender has its answer before the import starts and
    // reports back.
    PostMessageW(window_, kOrganiserRunImports, 0, 0);
  }
  return 1;
}

void OmbrixFsOrganiser::RunDueImports() {
  // The list is emptied first, so a batch that arrives while these are reported is kept for its
  // own message and does not disturb the loop.
  auto due = std::exchange(due_, {});
  for (auto& batch : due) {
    standIn_.ImportFiles(profile_, batch.entries);
    LONG job = batch.job;
    COPYDATASTRUCT data{kOrganiserImportFinished, sizeof job, &job};
    DWORD_PTR answer = 0;
    // A browser that stopped waiting must not hold the organiser.
    SendMessageTimeoutW(batch.notify, WM_COPYDATA, WPARAM(window_), reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &answer);
    Log(u"reported import " + tw::Utf8ToUtf16(std::to_string(job)));
  }
}

bool OmbrixFsOrganiser::EditFile(const std::u16string& file,
                                 const std::function<void(OmbrixFsStandInProfile&, OmbrixFsStandInFile&)>& edit) {
  // Stays false when the profile or the file is unknown, and the command is then logged as
  // refused.
  bool found = false;
  standIn_.WithExistingProfile(profile_, [&](OmbrixFsStandInProfile& profile) {
    auto known = profile.files.find(file);
    if (known == profile.files.end()) return;
    found = true;
    edit(profile, known->second);
    // Dates are compared to the second: an edit made within the second of the import (a test's
    // command comes at once) still dates the file later, as a person's later edit would.
    constexpr DATE kSecond = 1.0 / 86400.0;
    // If the import dated the file 10:00:00 and the edit comes in the same second, the file is
    // dated 10:00:01.
    known->second.modified = std::max(StandInNow(), known->second.modified + kSecond);
    profile.Touch();
  });
  return found;
}

bool OmbrixFsOrganiser::Command(const std::vector<std::u16string>& words) {
  // Carries out one command, its words separated by tabs when it was sent. An unknown verb or a
  // wrong number of words falls through to the end and is refused.
  const std::u16string& verb = words[0];
  const size_t count = words.size();
  if (verb == u"star" && count == 2)
    return EditFile(words[1], [](OmbrixFsStandInProfile&, OmbrixFsStandInFile& file) { file.starred = true; });
  if (verb == u"unstar" && count == 2)
    return EditFile(words[1], [](OmbrixFsStandInProfile&, OmbrixFsStandInFile& file) { file.starred = false; });
  if (verb == u"tray" && count == 3 && (words[2] == u"1" || words[2] == u"3"))
    return EditFile(words[1], [&](OmbrixFsStandInProfile&, OmbrixFsStandInFile& file) { file.tray = words[2] == u"1" ? 1 : 3; });
  if (verb == u"label" && count == 3 && !words[2].empty())
    return EditFile(words[1], [&](OmbrixFsStandInProfile& profile, OmbrixFsStandInFile& file) {
      std::u16string id;
      // Looks for a label by name; with several of one name the last is taken. If there is none, a
      // new one is made in the root group, entered in both the labels and the root's list.
      for (const auto& label : profile.labels)
        if (label.name == words[2]) id = label.id;
      if (id.empty()) {
        id = NewLabelId();
        const DATE now = StandInNow();
        profile.labels.push_back({id, words[2], kStandInRootGroupId, 0, now, now});
        profile.Group(kStandInRootGroupId)->labels.push_back(id);
      }
      if (std::find(file.labels.begin(), file.labels.end(), id) == file.labels.end()) file.labels.push_back(id);
    });
  // The name must not contain a slash, so the file lies directly in the profile's files folder,
  // where ImportFiles also puts them.
  if (verb == u"write" && count == 3 && !words[1].empty() && words[1].find(u'/') == std::u16string::npos) {
    const std::u16string path = standIn_.ProfileFolder(profile_) + u"files/" + words[1];
    {
      std::ofstream file(fs::path(tw::Utf16ToUtf8(path)), std::ios::binary | std::ios::trunc);
      file << tw::Utf16ToUtf8(words[2]);
      if (!file) return false;
    }
    return standIn_.WithExistingProfile(profile_, [&](OmbrixFsStandInProfile& profile) {
      // Writing a known name again starts its record afresh: labels and star are gone, and the
      // tray is 3.
      profile.files[words[1]] = {{}, false, 3, StandInNow()};
      profile.Touch();
    }) == S_OK;
  }
  if (verb == u"imports" && count == 2 &&
      (words[1] == u"report" || words[1] == u"hold" || words[1] == u"never" || words[1] == u"fail")) {
    // Applies to batches that arrive from now on. Those already held stay held until "release".
    mode_ = words[1];
    return true;
  }
  if (verb == u"release" && count == 1) {
    for (auto& batch : held_) due_.push_back(std::move(batch));
    held_.clear();
    PostMessageW(window_, kOrganiserRunImports, 0, 0);
    return true;
  }
  if (verb == u"front" && count == 1) return SetForegroundWindow(window_) != FALSE;
  // Destroying the window sends it WM_DESTROY, on which the organiser's program posts its quit
  // message. The process therefore ends only after this command has been answered.
  if (verb == u"close" && count == 1) return DestroyWindow(window_) != FALSE;
  return false;
}

}  // namespace standins
