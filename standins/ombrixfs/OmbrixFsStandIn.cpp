#include "OmbrixFsStandIn.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core_library/OmbrixFsBackEnd.h"
#include "platform/com/object.h"
#include "platform/kernel/file.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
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

constexpr UINT kImportFinishedMessage = WM_APP + 0x51;
constexpr char16_t kNotifierClass[] = u"OmbrixFsStandInNotifier";

#define OMBRIXFS_STANDIN_NO_TYPE_INFO                                                                                     \
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {                                                                  \
    if (count) *count = 0;                                                                                               \
    return S_OK;                                                                                                         \
  }                                                                                                                      \
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }                                       \
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }                      \
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

HRESULT PutText(BSTR* out, const std::u16string& text) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

template <class Interface, class Made>
HRESULT HandOut(Made* made, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!made) return E_FAIL;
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

class Place final : public tw::ComObject<Place, tw::AlsoAnswers<IDispatch, kPlaceKind>> {
 public:
  explicit Place(LONG tray) : tray(tray) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  const LONG tray;
};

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
  tw::ComRef<ObjectList> labels = ObjectList::Make();
};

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
  template <class Object>
  void Forget(std::map<std::u16string, Object*>& objects, const std::u16string& key) {
    objects.erase(key);
  }

  HRESULT Read(const std::function<void(OmbrixFsStandInProfile&)>& work) {
    std::lock_guard guard(standIn->Lock());
    OmbrixFsStandInProfile* profile = standIn->FindProfile(name);
    if (!profile) return E_FAIL;
    work(*profile);
    return S_OK;
  }
  HRESULT Change(IDispatch* file, const std::function<HRESULT(OmbrixFsStandInFile&)>& work) {
    auto* given = Own<File, IOmbrixFsFile>(file, kFileKind);
    if (!given) return E_INVALIDARG;
    std::lock_guard guard(standIn->Lock());
    OmbrixFsStandInProfile* profile = standIn->FindProfile(name);
    if (!profile) return E_FAIL;
    auto found = profile->files.find(given->name);
    if (found == profile->files.end()) return E_FAIL;
    const HRESULT result = work(found->second);
    profile->Touch();
    return result;
  }
  void ReportImport(LONG job);

  OmbrixFsStandIn* const standIn;
  const std::u16string name;

 private:
  tw::ComRef<Place> outside_ = Place::Make(3), tray_ = Place::Make(1);
  std::vector<std::pair<LONG, IDispatch*>> sinks_;
  LONG lastCookie_ = 0;

 public:
  std::map<std::u16string, Group*> groups_;
  std::map<std::u16string, Label*> labels_;
  std::map<std::u16string, File*> files_;

 private:
  HWND notifier_ = nullptr;
};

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
    if (!given || position < 1) return E_INVALIDARG;
    HRESULT result = E_FAIL;
    profile_->Read([&](OmbrixFsStandInProfile& profile) {
      auto& groups = profile.groups;
      auto found = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.id == given->id; });
      if (found == groups.end() || found == groups.begin()) return;
      OmbrixFsStandInGroup moved = std::move(*found);
      groups.erase(found);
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
      if (!target || profile.Label(TextOf(id))) return;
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

class FileList final : public tw::ComObject<FileList, IOmbrixFsFileList>, public ProfileChild {
 public:
  explicit FileList(ProfileObject* profile) : ProfileChild(profile) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP GetCount(LONG* count) override {
    if (!count) return E_POINTER;
    if (!ready_) return E_UNEXPECTED;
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
  const bool found = profile_->Read([&](OmbrixFsStandInProfile& p) {
    if (auto* g = p.Group(id)) text = g->name;
  }) == S_OK;
  return found ? PutText(out, text) : E_FAIL;
}
HRESULT Group::Rename(BSTR name, LONG, LONG* unused) {
  if (unused) *unused = 0;
  return profile_->Read([&](OmbrixFsStandInProfile& p) {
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
    if (auto* g = p.Group(id); g && index >= 0 && size_t(index) < g->labels.size()) labelId = g->labels[size_t(index)];
  });
  return labelId.empty() ? E_INVALIDARG : HandOut<IOmbrixFsLabel>(profile_->LabelObject(labelId).Get(), label);
}
HRESULT Group::IndexOfLabel(IDispatch* label, LONG* index) {
  auto* given = Own<Label, IOmbrixFsLabel>(label, kLabelKind);
  if (!given || !index) return E_INVALIDARG;
  *index = -1;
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
    if (!l || !target) return;
    l->name = TextOf(name);
    l->colour = colour;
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
    if (auto found = p.files.find(name); found != p.files.end()) found->second.modified = date;
  });
}

LRESULT NotifierProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kImportFinishedMessage) {
    if (auto* profile = reinterpret_cast<ProfileObject*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      profile->ReportImport(LONG(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

ProfileObject::~ProfileObject() {
  for (auto& [cookie, sink] : sinks_) sink->Release();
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
  const OmbrixFsStandIn::ImportEnd end = standIn->importEnd.load();
  if (end == OmbrixFsStandIn::ImportEnd::kRefused) return E_FAIL;
  *job = standIn->NextJob();
  // A stuck OmbrixFS neither imports nor reports.
  if (end == OmbrixFsStandIn::ImportEnd::kNeverReported) return S_OK;
  const std::u16string folder = standIn->ProfileFolder(name);
  Read([&](OmbrixFsStandInProfile& profile) {
    for (const auto& entry : given->entries) {
      const fs::path source(tw::Utf16ToUtf8(entry->path));
      const std::u16string fileName = tw::Utf8ToUtf16(source.filename().string());
      std::error_code failed;
      fs::rename(source, fs::path(tw::Utf16ToUtf8(folder + u"files/" + fileName)), failed);
      if (failed) continue;
      OmbrixFsStandInFile& file = profile.files[fileName];
      file = {};
      for (IDispatch* object : entry->labels->objects)
        if (auto* label = Own<Label, IOmbrixFsLabel>(object, kLabelKind)) file.labels.push_back(label->id);
      file.starred = entry->star == 1;
      file.tray = entry->tray == 1 ? 1 : 3;
      file.modified = StandInNow();
    }
    if (!given->entries.empty()) profile.Touch();
  });
  // The end comes later, as a message on the importing thread, as it would from OmbrixFS's own
  // process: the caller must be waiting with its messages dispatched to see it.
  if (!notifier_) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = NotifierProcedure;
    windowClass.lpszClassName = kNotifierClass;
    RegisterClassExW(&windowClass);
    notifier_ = CreateWindowExW(0, kNotifierClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!notifier_) return E_FAIL;
    SetWindowLongPtrW(notifier_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  PostMessageW(notifier_, kImportFinishedMessage, WPARAM(*job), 0);
  return S_OK;
}

void ProfileObject::ReportImport(LONG job) {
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
    sink->Invoke(kOmbrixFsImportFinished, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
  }
}

template <class Object>
tw::ComRef<Object> Known(std::map<std::u16string, Object*>& objects, ProfileObject* profile, const std::u16string& key) {
  if (auto found = objects.find(key); found != objects.end()) {
    found->second->AddRef();
    return tw::ComRef<Object>::Adopt(found->second);
  }
  auto made = Object::Make(profile, key);
  if (made) objects[key] = made.Get();
  return made;
}

tw::ComRef<Group> ProfileObject::GroupObject(const std::u16string& id) { return Known(groups_, this, id); }
tw::ComRef<Label> ProfileObject::LabelObject(const std::u16string& id) { return Known(labels_, this, id); }
tw::ComRef<File> ProfileObject::FileObject(const std::u16string& fileName) { return Known(files_, this, fileName); }

ProfileChild::ProfileChild(ProfileObject* profile) : profile_(profile) { profile_->AddRef(); }
ProfileChild::~ProfileChild() { profile_->Release(); }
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
    if (wanted.empty() || wanted == standIn_->missingProfile) return E_FAIL;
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

class DocumentHandler final : public tw::ComObject<DocumentHandler, IUnknown> {};

class Launcher final : public tw::ComObject<Launcher, IOmbrixFsLauncher> {
 public:
  explicit Launcher(OmbrixFsStandIn* standIn) : standIn_(standIn) {}
  OMBRIXFS_STANDIN_NO_TYPE_INFO
  STDMETHODIMP Start(BSTR commandLine, BSTR, BSTR) override {
    standIn_->Record(u"Start " + TextOf(commandLine));
    standIn_->running = true;
    return S_OK;
  }
  STDMETHODIMP Close(BSTR applicationText, BSTR profileName) override {
    standIn_->Record(u"Close " + TextOf(applicationText) + u" " + TextOf(profileName));
    standIn_->running = false;
    return S_OK;
  }
  STDMETHODIMP IsRunning(BSTR applicationText, BSTR profileName, LONG* running) override {
    if (!running) return E_POINTER;
    standIn_->Record(u"IsRunning " + TextOf(applicationText) + u" " + TextOf(profileName));
    if (const DWORD delay = standIn_->answerDelayMillis.load()) Sleep(delay);
    *running = standIn_->running.load() ? 1 : 0;
    return S_OK;
  }

 private:
  OmbrixFsStandIn* standIn_;
};

template <class Made>
HRESULT HandOutNew(tw::ComRef<Made> made, REFIID riid, void** object) {
  if (!made) return E_OUTOFMEMORY;
  return made->QueryInterface(riid, object);
}

}  // namespace

DATE StandInNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  now.wMilliseconds = 0;
  DATE date = 0;
  SystemTimeToVariantTime(&now, &date);
  return date;
}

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
  lastModified = std::max(StandInNow(), lastModified + kSecond);
}

OmbrixFsStandIn::OmbrixFsStandIn(Options options) : options_(std::move(options)) {
  if (!options_.registerInProcess) return;
  for (const CLSID& clsid : {CLSID_OmbrixFsApplication, CLSID_OmbrixFsApplicationSource, CLSID_OmbrixFSDocumentHandler,
                             CLSID_OmbrixFsLauncher})
    if (Serves(clsid))
      cookies_.push_back(tw::RegisterComClass(clsid, [this, clsid](IUnknown*, REFIID riid, void** object) {
        return CreateObject(clsid, riid, object);
      }));
}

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
  return HandOutNew(Launcher::Make(this), riid, object);
}

namespace {

class StandInClassFactory final : public tw::ComObject<StandInClassFactory, IClassFactory> {
 public:
  StandInClassFactory(OmbrixFsStandIn* standIn, CLSID clsid) : standIn_(standIn), clsid_(clsid) {}
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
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
  for (DWORD cookie : cookies_) tw::RevokeComClass(cookie);
}

void OmbrixFsStandIn::Record(std::u16string call) {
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

std::u16string OmbrixFsStandIn::ProfileFolder(const std::u16string& name) {
  std::u16string root = options_.profilesFolder;
  if (root.empty()) {
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    root = std::u16string(temp) + u"OmbrixFS";
  }
  if (root.back() != u'/') root += u'/';
  return root + name + u"/";
}

OmbrixFsStandInProfile* OmbrixFsStandIn::FindProfile(const std::u16string& name) {
  auto found = profiles_.find(name);
  return found == profiles_.end() ? nullptr : &found->second;
}

void OmbrixFsStandIn::WithProfile(const std::u16string& name, const std::function<void(OmbrixFsStandInProfile&)>& work) {
  std::lock_guard guard(profilesLock_);
  auto [place, made] = profiles_.try_emplace(name);
  if (made) {
    place->second.folder = ProfileFolder(name);
    std::error_code ignored;
    fs::create_directories(fs::path(tw::Utf16ToUtf8(place->second.folder + u"files")), ignored);
    const DATE now = StandInNow();
    place->second.groups.push_back({kStandInRootGroupId, u"", now, now, {}});
    place->second.lastModified = now;
  }
  work(place->second);
}

}  // namespace standins
