/*
 * Brings a bookmark tree and an OmbrixFS profile into step, in one direction per run, with the
 * source side leading. SyncRun opens the profile and builds four maps keyed by id, which pair a
 * tree item with its OmbrixFS counterpart; the later steps act on which half of a pair is missing.
 * Groups come before labels and labels before bookmarks, because each step uses objects that the
 * earlier ones left in the maps. An element that fails is skipped, while a failure outside the
 * guards ends the run.
 */
#include "OmbrixFsSync.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "OmbrixFsCom.h"
#include "SjsnFiles.h"
#include "core_library/FileSystemHelpers.h"
#include "platform/utf16.h"

namespace ombrixfs {

using bookmark::BookmarkTreeItem;
using bookmark::QuorwynBookmarkTree;

// Zero tells an IDispatch caller that no type information is offered.
HRESULT OmbrixFsImportWaiter::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

// Records the end of an import and releases a wait for that same job. Other events, a wrong number
// of arguments and a job number that does not convert to VT_I4 are ignored. The answer is S_OK on
// every path, so the event source sees no error from this sink.
HRESULT OmbrixFsImportWaiter::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (id != kOmbrixFsImportFinished) return S_OK;
  // Arguments come last first: the job number is the middle one.
  if (!params || params->cArgs != 3 || !params->rgvarg) return S_OK;
  VARIANT job;
  VariantInit(&job);
  if (FAILED(VariantChangeType(&job, &params->rgvarg[1], 0, VT_I4))) return S_OK;
  // Kept even when nobody is waiting yet: an import may end while StartImport is still running,
  // before its caller knows the job number. PumpMessagesUntilDone looks here first and then
  // returns at once.
  ended_.push_back(int(job.lVal));
  // The end of another job leaves the wait running: while job 7 is awaited, the end of job 5 is
  // only recorded.
  if (waiter_.waiting && job.lVal == waiter_.value) waiter_.waiting = false;
  return S_OK;
}

bool OmbrixFsImportWaiter::PumpMessagesUntilDone(int job) {
  if (std::find(ended_.begin(), ended_.end(), job) != ended_.end()) return true;
  return waiter_.PumpMessagesUntilDone(job);
}

// An item without labels, or with only the work-tray and favourite labels, answers false; one
// other label is enough for true.
bool HasOrdinaryLabel(const BookmarkTreeItem& item) {
  for (const BookmarkTreeItem* label : item.labels)
    if (label->id != bookmark::kWorkTrayId && label->id != bookmark::kFavoriteLabelId) return true;
  return false;
}

namespace {

// The two halves of one id. The item belongs to the tree and its pointer goes stale when the tree
// drops it, which is why Refresh exists; the object is a held reference. A null item means that
// only OmbrixFS knows the id, a null object that only the tree does, and both are null once the
// remaining half has been deleted.
struct GroupEntry {
  BookmarkTreeItem* item = nullptr;
  ComPtr<IOmbrixFsLabelGroup> object;
};
struct LabelEntry {
  BookmarkTreeItem* item = nullptr;
  ComPtr<IOmbrixFsLabel> object;
};
struct BookmarkEntry {
  BookmarkTreeItem* item = nullptr;
  ComPtr<IOmbrixFsFile> object;
};
struct FolderEntry {
  BookmarkTreeItem* item = nullptr;
  // Folders have no OmbrixFS object. True means that foldersFile_ holds a JSON object under this
  // id, and Folders and FolderChildren rely on that when they use the payload without checking it.
  bool object = false;
};

// A failure of the run as a whole, past the per-element guards.
struct RunEnded {
  HRESULT result;
};

bool IsSpecialLabel(const std::u16string& id) { return id == bookmark::kFavoriteLabelId || id == bookmark::kWorkTrayId; }

// One element's step: an OmbrixFS or tree failure skips the element.
template <class Step>
void Guarded(Step step) {
  // RunEnded does not derive from std::exception, so it passes through and ends the run. What the
  // step did before it threw is not undone.
  try {
    step();
  } catch (const OmbrixFsCallFailed&) {
  } catch (const std::exception&) {
  }
}

// Only the last point counts: "a.b.sjsn" gives "a.b", and a name without a point comes back whole.
// The result serves as the bookmark's id.
std::u16string NameBeforeLastPoint(const std::u16string& name) {
  const auto point = name.rfind(u'.');
  return point == std::u16string::npos ? name : name.substr(0, point);
}

// A label's colour: the leading decimal number of its "color" text, 0 without one.
LONG ColourOf(const BookmarkTreeItem& item) {
  auto found = item.properties.find(u"color");
  if (found == item.properties.end()) return 0;
  const std::string digits = tw::Utf16ToUtf8(found->second);
  return LONG(std::strtol(digits.c_str(), nullptr, 10));
}

class SyncRun {
 public:
  SyncRun(OmbrixFsProfile& connection, QuorwynBookmarkTree& tree, bool towards)
      : connection_(connection), tree_(tree), towards_(towards) {}

  HRESULT Run() {
    if (HRESULT set = SetUp(); FAILED(set)) return set;
    // Changes made before a failure stay, in the tree as well as in OmbrixFS. The two tree files
    // are written at the very end, so they keep their old contents when an earlier step throws.
    try {
      Steps();
    } catch (const RunEnded& ended) {
      return ended.result;
    } catch (const OmbrixFsCallFailed& failed) {
      return failed.result;
    } catch (const std::exception&) {
      return E_FAIL;
    }
    return S_OK;
  }

 private:
  void Steps() {
    ReadTables();
    LabelGroups();
    Labels();
    LabelGroupsWithTreeFile();
    if (towards_) BookmarksTowards();
    else BookmarksFrom();
    // Comes after the bookmark step because a folder's children may be bookmarks which that step
    // has just created. It also handles all folders before FolderChildren starts, since one folder
    // can be the child of another.
    Folders();
    FolderChildren();
    Order();
    LabelsWithoutOmbrixFsLabels();
    if (towards_) {
      WriteSjsnTreeFile(groupsPath_, groupsFile_);
      WriteSjsnTreeFile(foldersPath_, foldersFile_);
    }
  }

  // Collects the objects and paths that the steps use. It fails as a whole, with E_FAIL, before
  // any bookmark, label or group has been touched.
  HRESULT SetUp() {
    OpenedOmbrixFsProfile opened;
    if (FAILED(OpenOmbrixFsProfile(connection_.name, opened))) return E_FAIL;
    application_ = opened.application;
    profile_ = opened.profile;
    state_ = opened.state;
    events_ = profile_.As<IOmbrixFsEventSource>();
    try {
      IDispatch* made = nullptr;
      Check(profile_->GetLabelTree(&made));
      labelTree_ = AsUsed<IOmbrixFsLabelTree>(made);
      factory_ = Ask<IOmbrixFsLabelFactory>(labelTree_);
      made = nullptr;
      Check(labelTree_->GetRootGroup(&made));
      rootGroup_ = AsUsed<IOmbrixFsLabelGroup>(made);
      rootId_ = IdOf<IOmbrixFsGroupInfo>(rootGroup_);
      if (!events_) return E_FAIL;
      // The sub-folder names are appended without a separator, so this text has to end in one:
      // "P/" gives "P/files/" and "P/tarnwick/groups.sjsn".
      folder_ = ReadText([&](BSTR* out) { return profile_->GetFolder(out); });
      for (const char16_t* sub : {u"files", u"tarnwick", u"temp", u"temp/files"}) EnsureFolderExists((folder_ + sub).c_str());
      itemFolder_ = folder_ + u"files/";
      stagingFolder_ = folder_ + u"temp/files/";
      groupsPath_ = folder_ + u"tarnwick/groups.sjsn";
      foldersPath_ = folder_ + u"tarnwick/folders.sjsn";
      made = nullptr;
      Check(profile_->GetFileList(&made));
      fileList_ = AsUsed<IOmbrixFsFileList>(made);
      made = nullptr;
      Check(profile_->GetOutsidePlace(&made));
      ComPtr<IDispatch> outside = ComPtr<IDispatch>::Adopt(made);
      Check(fileList_->SetPlace(outside.Get()));
      Check(fileList_->SetMode(1));
    } catch (const OmbrixFsCallFailed&) {
      return E_FAIL;
    }
    return S_OK;
  }

  // Fills the pairs from OmbrixFS and the tree files first and from the bookmark tree second. An
  // id known to both sides meets itself in one map entry, since operator[] makes the entry on
  // first use and finds it on the second.
  void ReadTables() {
    groupsFile_ = ReadSjsnTreeFile(groupsPath_);
    // The root group is recorded under kLabelRootKey, so a member under OmbrixFS's own root id
    // would be a second record of the same group.
    groupsFile_.erase(rootId_);
    groups_[kLabelRootKey];
    LONG count = 0;
    // The counts are read outside the guards on purpose of the result: a failure here must end the
    // run, because an empty table would look as if every group had been deleted.
    Check(labelTree_->GetGroupCount(&count));
    for (LONG i = 0; i < count; ++i)
      Guarded([&] {
        IDispatch* made = nullptr;
        Check(labelTree_->GetGroup(i, &made));
        auto group = AsUsed<IOmbrixFsLabelGroup>(made);
        groups_[IdOf<IOmbrixFsGroupInfo>(group)].object = group;
      });
    count = 0;
    Check(labelTree_->GetLabelCount(&count));
    for (LONG i = 0; i < count; ++i)
      Guarded([&] {
        IDispatch* made = nullptr;
        Check(labelTree_->GetLabel(i, &made));
        auto label = AsUsed<IOmbrixFsLabel>(made);
        labels_[IdOf<IOmbrixFsLabelInfo>(label)].object = label;
      });
    foldersFile_ = ReadSjsnTreeFile(foldersPath_);
    // A member that is not a JSON object counts as absent.
    for (const auto& [key, value] : foldersFile_)
      if (value.IsObject()) folders_[std::u16string(key)].object = true;
    // Files are keyed by their name without the extension, which is the bookmark's id, as Stage
    // names its files that way.
    ForEachFile([&](const ComPtr<IOmbrixFsFile>& file, const std::u16string& name) { bookmarks_[name].object = file; });
    for (const auto& [id, item] : tree_.Items()) {
      switch (item->type) {
        case bookmark::kGroupItem: groups_[id].item = item.get(); break;
        case bookmark::kLabelItem: labels_[id].item = item.get(); break;
        case bookmark::kBookmarkItem: bookmarks_[id].item = item.get(); break;
        case bookmark::kFolderItem: folders_[id].item = item.get(); break;
        default: break;
      }
    }
  }

  // Each file of the file list with its name cut before the last point; a failing file is skipped.
  template <class Visit>
  void ForEachFile(Visit visit) {
    LONG count = 0;
    Check(fileList_->GetCount(&count));
    for (LONG i = 0; i < count; ++i)
      Guarded([&] {
        IDispatch* made = nullptr;
        Check(fileList_->GetFile(i, &made));
        auto file = AsUsed<IOmbrixFsFile>(made);
        visit(file, NameBeforeLastPoint(ReadText([&](BSTR* out) { return file->GetName(out); })));
      });
  }

  // Items removed from the tree since the tables were made leave their entries.
  template <class Table>
  void Refresh(Table& table) {
    // Pointers are looked up again by id, and an item that has gone leaves null. An entry that had
    // no item keeps none, even if the tree has gained that id since; the steps that create items
    // set the pointer themselves. No entry is added or erased, so Folders can call this while it
    // loops over the same map.
    for (auto& [id, entry] : table)
      if (entry.item) entry.item = tree_.Find(id);
  }

  template <class Work>
  void ChangeSet(Work work) {
    tree_.BeginTransaction();
    work();
    tree_.Commit();
  }

  bool IsOmbrixFsRoot(IUnknown* group) const { return group && IsSameObject(group, rootGroup_.Get()); }

  // The id of a label group or label (its info interface's position 8).
  template <class Info, class Object>
  static std::u16string IdOf(const ComPtr<Object>& object) {
    return ReadText([&](BSTR* out) { return Ask<Info>(object)->GetId(out); });
  }

  // An OmbrixFS group or label that has the name a new one is to get: one that no browser item
  // stands for gives way; one that another item owns stays, and the new one goes beside it.
  template <class Interface, class Info, class Table, class Delete>
  void GiveWay(Table& table, IDispatch* found, Delete remove) {
    // Null means that the name is free.
    if (!found) return;
    auto same = AsUsed<Interface>(found);
    auto entry = table.find(IdOf<Info>(same));
    // For a new label "News" with id 7, an OmbrixFS "News" with id 3 stays if the tree has an item
    // 3; otherwise it is deleted and the new label takes its place.
    if (entry != table.end() && entry->second.item) return;
    Check(remove(same.Get()));
    // Only the object is dropped, not the entry, because the caller is looping over this map. When
    // the loop reaches that id it finds neither half and does not delete the object a second time.
    if (entry != table.end()) entry->second.object.Reset();
  }

  void LabelGroups() {
    for (auto& [id, entry] : groups_) {
      // Passes over the entry under OmbrixFS's own root id; the root group must not be deleted,
      // renamed or created.
      if (IsOmbrixFsRoot(entry.object.Get())) continue;
      Guarded([&] {
        // LabelGroupsWithTreeFile passes over ids without a JSON object, so one is made here, also
        // in place of a value of another type.
        WideJsonValue& member = groupsFile_[id];
        if (!member.IsObject()) member = WideJsonValue::FromObject({});
        if (towards_) GroupTowards(id, entry);
        else if (entry.object && !entry.item) {
          // The label root is only a first parent. LabelGroupsWithTreeFile fills in the name and
          // dates, and Order moves the group to its place.
          ChangeSet([&] { tree_.CreateItem(id, bookmark::kLabelRootId, bookmark::kGroupItem); });
          entry.item = tree_.Find(id);
        }
      });
    }
  }

  // An object without an item is deleted, an item without an object is created, and a pair is
  // renamed when the names differ. The last two leave out the root key, which stands for
  // OmbrixFS's own root group.
  void GroupTowards(const std::u16string& id, GroupEntry& entry) {
    if (entry.object && !entry.item) {
      Check(labelTree_->DeleteGroup(entry.object.Get()));
      entry.object.Reset();
    } else if (entry.item && !entry.object && id != kLabelRootKey) {
      CComBSTR name(entry.item->name.c_str());
      IDispatch* found = nullptr;
      Check(labelTree_->FindGroup(name, &found));
      GiveWay<IOmbrixFsLabelGroup, IOmbrixFsGroupInfo>(groups_, found,
                                                       [&](IDispatch* same) { return labelTree_->DeleteGroup(same); });
      // The new group gets the tree's id, so the next run pairs the two by id instead of seeing
      // one group to delete and another to create.
      CComBSTR itemId(id.c_str());
      IDispatch* made = nullptr;
      LONG unused = 0;
      Check(factory_->CreateGroup(name, 0, itemId, SecondsToOleDate(entry.item->lastupdatetime), 0,
                                  SecondsToOleDate(entry.item->addtime), &unused, &made));
      entry.object = AsUsed<IOmbrixFsLabelGroup>(made);
    } else if (entry.item && entry.object && id != kLabelRootKey) {
      if (ReadText([&](BSTR* out) { return entry.object->GetName(out); }) != entry.item->name) {
        CComBSTR name(entry.item->name.c_str());
        LONG unused = 0;
        Check(entry.object->Rename(name, 0, &unused));
      }
    }
  }

  // The OmbrixFS group a label item belongs in: its parent's group, else the root group.
  ComPtr<IOmbrixFsLabelGroup> GroupFor(const BookmarkTreeItem& item) {
    // The root group also serves when the parent's group could not be created, so the label is
    // still exported.
    if (item.parent)
      if (auto found = groups_.find(item.parent->id); found != groups_.end() && found->second.object)
        return found->second.object;
    return rootGroup_;
  }

  void Labels() {
    Refresh(groups_);
    for (auto& [id, entry] : labels_)
      Guarded([&] {
        if (towards_) LabelTowards(id, entry);
        else LabelFrom(id, entry);
      });
  }

  void LabelTowards(const std::u16string& id, LabelEntry& entry) {
    if (entry.object && !entry.item) {
      Check(labelTree_->DeleteLabel(entry.object.Get()));
      entry.object.Reset();
      return;
    }
    if (!entry.item) return;
    const LONG colour = ColourOf(*entry.item);
    auto group = GroupFor(*entry.item);
    CComBSTR name(entry.item->name.c_str());
    if (!entry.object) {
      // The favourite and work-tray labels get no OmbrixFS label here: Stage and UpdateFile
      // express them as the star and the tray state.
      if (IsSpecialLabel(id)) return;
      IDispatch* found = nullptr;
      Check(labelTree_->FindLabel(name, &found));
      GiveWay<IOmbrixFsLabel, IOmbrixFsLabelInfo>(labels_, found, [&](IDispatch* same) { return labelTree_->DeleteLabel(same); });
      CComBSTR itemId(id.c_str());
      IDispatch* made = nullptr;
      LONG unused = 0;
      Check(factory_->CreateLabel(group.Get(), name, colour, itemId, SecondsToOleDate(entry.item->lastupdatetime), 0,
                                  SecondsToOleDate(entry.item->addtime), &unused, &made));
      entry.object = AsUsed<IOmbrixFsLabel>(made);
      return;
    }
    // Name, colour and group are compared in turn, stopping at the first difference, because a
    // single Update call writes all three. A label that matches in each is not written at all.
    bool changed = ReadText([&](BSTR* out) { return entry.object->GetName(out); }) != entry.item->name;
    if (!changed) {
      LONG current = 0;
      Check(entry.object->GetColour(&current));
      changed = current != colour;
    }
    if (!changed) {
      IDispatch* made = nullptr;
      Check(entry.object->GetGroup(&made));
      ComPtr<IDispatch> current = ComPtr<IDispatch>::Adopt(made);
      changed = !IsSameObject(current.Get(), group.Get());
    }
    if (changed) {
      LONG unused = 0;
      Check(entry.object->Update(name, colour, group.Get(), &unused));
    }
  }

  void LabelFrom(const std::u16string& id, LabelEntry& entry) {
    if (!entry.object) return;
    if (!entry.item) {
      IDispatch* made = nullptr;
      Check(entry.object->GetGroup(&made));
      auto group = AsUsed<IOmbrixFsGroupInfo>(made);
      const std::u16string groupId = ReadText([&](BSTR* out) { return group->GetId(out); });
      // OmbrixFS's root id is translated to the tree's label root. Any other group id is used as
      // it stands, as LabelGroups has already run and created the tree's missing groups.
      ChangeSet([&] { tree_.CreateItem(id, groupId == rootId_ ? bookmark::kLabelRootId : groupId, bookmark::kLabelItem); });
      entry.item = tree_.Find(id);
      if (!entry.item) return;
    }
    DATE created = 0, updated = 0;
    Check(Ask<IOmbrixFsLabelCreated>(entry.object)->GetCreated(&created));
    Check(Ask<IOmbrixFsLabelInfo>(entry.object)->GetUpdated(&updated));
    entry.item->addtime = OleDateToSeconds(created);
    entry.item->lastupdatetime = OleDateToSeconds(updated);
    entry.item->name = ReadText([&](BSTR* out) { return Ask<IOmbrixFsNamed>(entry.object)->GetDisplayName(out); });
    LONG colour = 0;
    Check(entry.object->GetColour(&colour));
    // Stored as decimal text, the form that ColourOf reads back: 255 becomes "255" and then 255
    // again.
    entry.item->properties[u"color"] = tw::Utf8ToUtf16(std::to_string(colour));
  }

  void LabelGroupsWithTreeFile() {
    Refresh(groups_);
    for (auto& [id, entry] : groups_) {
      // A plain find, so that the root entry which LabelGroups passed over does not gain a member
      // here.
      auto member = groupsFile_.find(id);
      if (member == groupsFile_.end() || !member->second.IsObject()) continue;
      Guarded([&, &object = *member->second.GetPayload<WideJsonObject>()] {
        if (towards_) {
          if (!entry.item) return;
          // Only these two keys are replaced; whatever else the member held when the file was read
          // is written back with it.
          object.insert_or_assign(u"comment", WideJsonValue::FromString(entry.item->GetProperty(u"comment")));
          object.insert_or_assign(u"children", ChildIds(*entry.item));
        } else if (entry.object && entry.item && id != kLabelRootKey) {
          DATE created = 0, updated = 0;
          Check(Ask<IOmbrixFsGroupCreated>(entry.object)->GetCreated(&created));
          Check(Ask<IOmbrixFsGroupInfo>(entry.object)->GetUpdated(&updated));
          entry.item->addtime = OleDateToSeconds(created);
          entry.item->lastupdatetime = OleDateToSeconds(updated);
          entry.item->name = ReadText([&](BSTR* out) { return Ask<IOmbrixFsNamed>(entry.object)->GetDisplayName(out); });
          ApplyComment(object, *entry.item);
        }
      });
    }
  }

  static WideJsonValue ChildIds(const BookmarkTreeItem& item) {
    WideJsonArray ids;
    for (const BookmarkTreeItem* child : item.children) ids.push_back(WideJsonValue::FromString(child->id));
    return WideJsonValue::FromArray(std::move(ids));
  }

  // The member's comment when it is a text, kept when non-empty or when the item has one.
  static void ApplyComment(const WideJsonObject& member, BookmarkTreeItem& item) {
    auto comment = member.find(u"comment");
    if (comment == member.end() || !comment->second.IsString()) return;
    const std::u16string& text = *comment->second.GetPayload<std::u16string>();
    if (!text.empty() || item.properties.count(u"comment")) item.properties[u"comment"] = text;
  }

  // New bookmarks are staged as files and imported in one batch, those gone from the tree are
  // collected and deleted in one call, and those on both sides are updated in place. The import
  // runs on after StartImport returns, so this method pumps messages until the job's end is
  // reported and only then pairs the new files with their items.
  void BookmarksTowards() {
    IDispatch* made = nullptr;
    Check(state_->NewImport(&made));
    auto batch = AsUsed<IOmbrixFsImport>(made);
    made = nullptr;
    Check(profile_->NewObjectList(&made));
    auto deletions = AsUsed<IOmbrixFsObjectList>(made);
    for (auto& [id, entry] : bookmarks_)
      Guarded([&] {
        if (entry.item && !entry.object) {
          Stage(*entry.item, batch);
        } else if (entry.object && !entry.item) {
          LONG unused = 0;
          Check(deletions->Add(entry.object.Get(), &unused));
        } else if (entry.object && entry.item) {
          UpdateFile(*entry.item, entry.object);
        }
      });
    LONG unused = 0;
    Check(profile_->DeleteFiles(deletions.Get(), &unused));
    OmbrixFsImportWaiter waiter;
    LONG cookie = 0;
    // The waiter has to listen before the import starts, or a quick import could end with nobody
    // to hear it.
    Check(events_->Advise(&waiter, &cookie));
    LONG job = 0;
    const HRESULT started = state_->StartImport(batch.Get(), 1, 3, 1, &job);
    const bool finished = SUCCEEDED(started) && waiter.PumpMessagesUntilDone(int(job));
    // Comes before both throws below, so that OmbrixFS does not go on calling a waiter that has
    // left the stack.
    events_->Unadvise(cookie);
    Check(started);
    // The files that never arrived would read as deleted in OmbrixFS on the next run back: the
    // run reports the time-out so that the export is made again first.
    if (!finished) throw RunEnded{HRESULT_FROM_WIN32(ERROR_TIMEOUT)};
    // The file list is read again because the imported files were not in it when the tables were
    // made.
    ForEachFile([&](const ComPtr<IOmbrixFsFile>& file, const std::u16string& name) {
      auto found = bookmarks_.find(name);
      if (found == bookmarks_.end()) return;
      found->second.object = file;
      if (!found->second.item) return;
      DATE modified = 0;
      Check(Ask<IOmbrixFsFileTime>(file)->GetModified(&modified));
      // The file takes over the tree's time, since UpdateFile reads equal times as an unchanged
      // bookmark. With the time of its import, the file would be rewritten on the next run. The
      // comparison is made in whole seconds, not on the floating-point dates.
      if (OleDateToSeconds(modified) != found->second.item->lastupdatetime)
        Check(Ask<IOmbrixFsFileTimeSetter>(file)->SetModified(SecondsToOleDate(found->second.item->lastupdatetime)));
    });
  }

  ComPtr<IOmbrixFsLabel> OmbrixFsLabelOf(const BookmarkTreeItem& label) {
    // Null for an unknown label as well as for one without an OmbrixFS object; the callers pass
    // over such a label.
    auto found = labels_.find(label.id);
    return found == labels_.end() ? ComPtr<IOmbrixFsLabel>() : found->second.object;
  }

  void Stage(const BookmarkTreeItem& item, const ComPtr<IOmbrixFsImport>& batch) {
    // A bookmark whose file cannot be written stays out of the batch, and the others go on.
    if (!WriteSjsnItemFile(stagingFolder_, item)) return;
    IDispatch* made = nullptr;
    Check(batch->NewEntry(&made));
    auto entry = AsUsed<IOmbrixFsImportEntry>(made);
    CComBSTR path((stagingFolder_ + item.id + kSjsnExtension).c_str());
    Check(entry->SetPath(path));
    made = nullptr;
    Check(entry->GetLabels(&made));
    auto labels = AsUsed<IOmbrixFsObjectList>(made);
    // The tray is set once, after the loop, because its state has to be written for a bookmark
    // outside the tray too.
    bool inTray = false;
    for (const BookmarkTreeItem* label : item.labels) {
      if (label->id == bookmark::kFavoriteLabelId) {
        Check(entry->SetStar(1));
        Check(entry->SetStarToo(1));
      } else if (label->id == bookmark::kWorkTrayId) {
        inTray = true;
      } else if (auto object = OmbrixFsLabelOf(*label)) {
        LONG unused = 0;
        Check(labels->Add(object.Get(), &unused));
      }
    }
    // 1 stands for inside the work tray and 3 for outside, the same values that UpdateFile
    // compares with GetTrayState.
    Check(entry->SetTray(inTray ? 1 : 3));
    Check(entry->SetTrayToo(inTray ? 1 : 3));
  }

  void UpdateFile(const BookmarkTreeItem& item, const ComPtr<IOmbrixFsFile>& file) {
    DATE modified = 0;
    Check(Ask<IOmbrixFsFileTime>(file)->GetModified(&modified));
    // Equal times end the update before labels, star and tray are looked at, so a change to those
    // reaches OmbrixFS only together with a changed lastupdatetime. Any difference counts, older
    // or newer, and the tree's version wins.
    if (OleDateToSeconds(modified) == item.lastupdatetime) return;
    WriteSjsnItemFile(itemFolder_, item);
    // Starts as all labels of the file and loses each one the item has too; the rest is removed
    // from the file. With A and B on the file and B and C on the item, B is struck out, C is added
    // and A is removed.
    std::map<std::u16string, ComPtr<IOmbrixFsLabel>> leftOver = LabelsOf(file);
    bool starred = false;
    LONG wantedTray = 3;
    for (const BookmarkTreeItem* label : item.labels) {
      if (label->id == bookmark::kFavoriteLabelId) starred = true;
      else if (label->id == bookmark::kWorkTrayId) wantedTray = 1;
      else if (leftOver.erase(label->id)) continue;
      else if (auto object = OmbrixFsLabelOf(*label)) Check(profile_->AddFileLabel(object.Get(), file.Get(), 0));
    }
    for (const auto& [labelId, label] : leftOver) Check(profile_->RemoveFileLabel(label.Get(), file.Get()));
    LONG tray = 0;
    Check(file->GetTrayState(&tray));
    // PutFile moves the file between the tray and the outside place, and is called only when the
    // state is not yet the wanted one.
    if (tray != wantedTray) {
      IDispatch* made = nullptr;
      Check(wantedTray == 1 ? profile_->GetTrayPlace(&made) : profile_->GetOutsidePlace(&made));
      ComPtr<IDispatch> place = ComPtr<IDispatch>::Adopt(made);
      Check(profile_->PutFile(place.Get(), file.Get()));
    }
    VARIANT_BOOL isStarred = VARIANT_FALSE;
    Check(file->GetStarred(&isStarred));
    if (starred && !isStarred) Check(profile_->StarFile(file.Get()));
    if (!starred && isStarred) Check(profile_->UnstarFile(file.Get()));
  }

  // A file's labels by their ids.
  static std::map<std::u16string, ComPtr<IOmbrixFsLabel>> LabelsOf(const ComPtr<IOmbrixFsFile>& file) {
    std::map<std::u16string, ComPtr<IOmbrixFsLabel>> labels;
    LONG count = 0;
    Check(file->GetLabelCount(&count));
    for (LONG i = 0; i < count; ++i) {
      IDispatch* made = nullptr;
      Check(file->GetLabel(i, &made));
      auto label = AsUsed<IOmbrixFsLabel>(made);
      labels[IdOf<IOmbrixFsLabelInfo>(label)] = label;
    }
    return labels;
  }

  void AddFileLabels(const std::u16string& id, const ComPtr<IOmbrixFsFile>& file) {
    // Labels, star and tray are all read before the change set opens, so a failing OmbrixFS call
    // throws while no transaction has been begun here.
    const auto labels = LabelsOf(file);
    VARIANT_BOOL starred = VARIANT_FALSE;
    Check(file->GetStarred(&starred));
    LONG tray = 0;
    Check(file->GetTrayState(&tray));
    ChangeSet([&] {
      for (const auto& [labelId, label] : labels) tree_.AddLabel(id, labelId);
      if (starred) tree_.AddLabel(id, bookmark::kFavoriteLabelId);
      if (tray == 1) tree_.AddLabel(id, bookmark::kWorkTrayId);
      else tree_.RemoveLabel(id, bookmark::kWorkTrayId);
    });
  }

  void ReadFileInto(const std::u16string& id, const ComPtr<IOmbrixFsFile>& file) {
    // Looked up afresh, because change sets have run since the caller took its pointer.
    BookmarkTreeItem* item = tree_.Find(id);
    if (!item) return;
    ReadSjsnItemFile(itemFolder_, id, *item);
    // Set after the item file has been read, so OmbrixFS's modified time is the one that stays.
    DATE modified = 0;
    Check(Ask<IOmbrixFsFileTime>(file)->GetModified(&modified));
    item->lastupdatetime = OleDateToSeconds(modified);
  }

  // A file without an item becomes a new bookmark, and an item without a file is deleted. For a
  // pair, the file's labels and contents replace those of the item.
  void BookmarksFrom() {
    Refresh(bookmarks_);
    for (auto& [id, entry] : bookmarks_)
      Guarded([&] {
        if (entry.object && !entry.item) {
          // Unclassified is only the starting place; FolderChildren moves the bookmark when a
          // folder lists it.
          ChangeSet([&] { tree_.CreateItem(id, bookmark::kUnclassifiedId, bookmark::kBookmarkItem); });
          entry.item = tree_.Find(id);
          if (!entry.item) return;
          AddFileLabels(id, entry.object);
          ReadFileInto(id, entry.object);
        } else if (entry.item && !entry.object) {
          ChangeSet([&] { tree_.DeleteItem(id); });
          entry.item = nullptr;
        } else if (entry.item && entry.object) {
          // A copy of the list, so that the loop does not walk the item's own labels while they
          // are being taken off. All of them go first, because AddFileLabels only adds labels,
          // apart from the work tray.
          const std::vector<BookmarkTreeItem*> carried = entry.item->labels;
          ChangeSet([&] {
            for (const BookmarkTreeItem* label : carried) tree_.RemoveLabel(id, label->id);
          });
          AddFileLabels(id, entry.object);
          ReadFileInto(id, entry.object);
        }
      });
  }

  void Folders() {
    Refresh(folders_);
    for (auto& [id, entry] : folders_) {
      if (towards_) {
        if (entry.object && !entry.item) {
          // Erases from the file's JSON object, not from folders_, so the loop over folders_ stays
          // valid.
          foldersFile_.erase(id);
          entry.object = false;
          continue;
        }
        if (!entry.item) continue;
        WideJsonValue& member = foldersFile_[id];
        if (!member.IsObject()) member = WideJsonValue::FromObject({});
        entry.object = true;
        for (const char16_t* key : {u"comment", u"favicon", u"name", u"uri"})
          member.GetPayload<WideJsonObject>()->insert_or_assign(key, WideJsonValue::FromString(entry.item->GetProperty(key)));
      } else if (entry.object && !entry.item) {
        ChangeSet([&] { tree_.CreateItem(id, bookmark::kUnclassifiedId, bookmark::kFolderItem); });
        entry.item = tree_.Find(id);
      } else if (entry.item && !entry.object) {
        // A permanent folder stays in the tree although the file does not list it.
        if (entry.item->permanent) continue;
        ChangeSet([&] { tree_.RemoveItem(id); });
        // Should the removal have taken other folders along, their entries further on in this loop
        // now hold null instead of a dangling pointer.
        Refresh(folders_);
      } else if (entry.item) {
        const WideJsonObject& member = *foldersFile_[id].GetPayload<WideJsonObject>();
        if (auto name = member.find(u"name"); name != member.end() && name->second.IsString())
          entry.item->name = *name->second.GetPayload<std::u16string>();
        ApplyComment(member, *entry.item);
      }
    }
  }

  void FolderChildren() {
    Refresh(folders_);
    for (auto& [id, entry] : folders_) {
      // Both halves are needed: the object flag guarantees the JSON member, and the item is the
      // parent in the tree.
      if (!entry.object || !entry.item) continue;
      WideJsonObject& member = *foldersFile_[id].GetPayload<WideJsonObject>();
      if (towards_) {
        member.insert_or_assign(u"children", ChildIds(*entry.item));
        continue;
      }
      auto children = member.find(u"children");
      // Without a list of children the tree's own order is left alone.
      if (children == member.end() || !children->second.IsArray()) continue;
      const WideJsonArray& ids = *children->second.GetPayload<WideJsonArray>();
      // Each child is placed by a fraction of the list: four children get 0.25, 0.5, 0.75 and 1.0.
      // An element that is not a text is passed over but still counts, so the places of the others
      // do not shift.
      for (std::size_t i = 0; i < ids.size(); ++i)
        if (const auto* child = ids[i].GetPayload<std::u16string>())
          ChangeSet([&] { tree_.MoveItem(*child, id, double(i + 1) / double(ids.size())); });
    }
  }

  void Order() {
    Refresh(groups_);
    Refresh(labels_);
    BookmarkTreeItem* rootItem = tree_.Find(bookmark::kLabelRootId);
    for (auto& [id, entry] : groups_)
      if (IsOmbrixFsRoot(entry.object.Get())) entry.item = rootItem;
    // The root entry gets both halves only at this point, which lets the loop below order the
    // labels directly under the root like those of any other group. Had it held the root object
    // earlier, LabelGroups would have passed over it.
    groups_[kLabelRootKey].item = rootItem;
    groups_[kLabelRootKey].object = rootGroup_;
    for (auto& [id, entry] : groups_)
      Guarded([&] {
        if (towards_) {
          if (entry.item && entry.object) OrderTowards(*entry.item, entry.object);
        } else if (entry.item && entry.object) {
          OrderFrom(*entry.item, entry.object);
        } else if (entry.item && id != kLabelRootKey) {
          // Happens only in a run from OmbrixFS: a group that exists in the tree alone is removed,
          // except for the root.
          ChangeSet([&] { tree_.RemoveItem(id); });
        }
      });
  }

  void OrderTowards(const BookmarkTreeItem& item, const ComPtr<IOmbrixFsLabelGroup>& group) {
    if (item.parent) {
      // Group positions start at 1 and count groups only. Among the siblings G1, label A and G2,
      // the wanted position of G2 is 2.
      LONG wanted = 1;
      for (const BookmarkTreeItem* sibling : item.parent->children) {
        if (sibling == &item) break;
        if (sibling->type == bookmark::kGroupItem) ++wanted;
      }
      LONG position = 0;
      Check(labelTree_->GetGroupPosition(group.Get(), &position));
      if (position != wanted) Check(labelTree_->SetGroupPosition(group.Get(), wanted));
    }
    LONG count = 0;
    for (const BookmarkTreeItem* child : item.children) {
      auto label = OmbrixFsLabelOf(*child);
      if (!label) continue;
      // Starts at -1, which equals no count, so a label whose index is not filled in is put into
      // the group.
      LONG index = -1;
      Check(group->IndexOfLabel(label.Get(), &index));
      if (index != count) Check(labelTree_->PutLabel(label.Get(), group.Get(), count));
      // Advances only for children that have an OmbrixFS label. With a sub-group, A and B as
      // children, A belongs at 0 and B at 1.
      ++count;
    }
  }

  void OrderFrom(const BookmarkTreeItem& item, const ComPtr<IOmbrixFsLabelGroup>& group) {
    // The ids are copied because the moves below change the tree that item points into; the item
    // is then looked up again by this id.
    const std::u16string id = item.id;
    if (item.parent) {
      LONG position = 0;
      Check(labelTree_->GetGroupPosition(group.Get(), &position));
      const auto& siblings = item.parent->children;
      std::size_t k = 0;
      LONG seen = 0;
      // Turns OmbrixFS's position among groups into an index among all siblings. For label A, G1
      // and G2, position 2 is reached at index 2, so the place is 2 / 3. A position that no
      // sibling group matches leaves index 0, the front.
      for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i]->type == bookmark::kGroupItem && ++seen == position) {
          k = i;
          break;
        }
      const std::u16string parentId = item.parent->id;
      const double place = siblings.empty() ? 0.0 : double(k) / double(siblings.size());
      ChangeSet([&] { tree_.MoveItem(id, parentId, place); });
    }
    const BookmarkTreeItem* current = tree_.Find(id);
    if (!current) return;
    // The places now taken by ordinary labels are handed out again in OmbrixFS's order, so
    // sub-groups and special labels keep theirs. With a sub-group, the favourite label, A and B as
    // children, the places are 0.5 and 0.75. Labels beyond that number go to 1.0, the end.
    std::vector<double> places;
    for (std::size_t k = 0; k < current->children.size(); ++k) {
      const BookmarkTreeItem* child = current->children[k];
      if (!IsSpecialLabel(child->id) && OmbrixFsLabelOf(*child))
        places.push_back(double(k) / double(current->children.size()));
    }
    LONG count = 0;
    Check(group->GetLabelCount(&count));
    for (LONG i = 0; i < count; ++i) {
      IDispatch* made = nullptr;
      Check(group->GetLabel(i, &made));
      auto label = AsUsed<IOmbrixFsLabel>(made);
      const std::u16string labelId = IdOf<IOmbrixFsLabelInfo>(label);
      const double place = size_t(i) < places.size() ? places[size_t(i)] : 1.0;
      ChangeSet([&] { tree_.MoveItem(labelId, id, place); });
    }
  }

  // Runs in both directions. The two special labels are spared, because having no OmbrixFS label
  // is normal for them.
  void LabelsWithoutOmbrixFsLabels() {
    Refresh(labels_);
    for (auto& [id, entry] : labels_)
      if (entry.item && !entry.object && !IsSpecialLabel(id))
        Guarded([&] { ChangeSet([&] { tree_.RemoveItem(id); }); });
  }

  OmbrixFsProfile& connection_;
  QuorwynBookmarkTree& tree_;
  // True when the tree is the source and OmbrixFS is changed, false for the other way round; it
  // stays fixed for the whole run.
  const bool towards_;
  // Not called after SetUp; it keeps a reference to the application for as long as the run uses
  // its objects.
  ComPtr<IOmbrixFsApplication> application_;
  ComPtr<IOmbrixFsProfile> profile_;
  ComPtr<IOmbrixFsProfileState> state_;
  ComPtr<IOmbrixFsEventSource> events_;
  ComPtr<IOmbrixFsLabelTree> labelTree_;
  ComPtr<IOmbrixFsLabelFactory> factory_;
  ComPtr<IOmbrixFsLabelGroup> rootGroup_;
  ComPtr<IOmbrixFsFileList> fileList_;
  // The paths are set once by SetUp. Bookmarks that OmbrixFS already has are written to
  // itemFolder_, new ones to stagingFolder_, from where the import fetches them.
  std::u16string rootId_, folder_, itemFolder_, stagingFolder_, groupsPath_, foldersPath_;
  WideJsonObject groupsFile_, foldersFile_;
  std::map<std::u16string, GroupEntry> groups_;
  std::map<std::u16string, LabelEntry> labels_;
  std::map<std::u16string, BookmarkEntry> bookmarks_;
  std::map<std::u16string, FolderEntry> folders_;
};

}  // namespace

HRESULT SyncBookmarksWithOmbrixFsTask::Run(OmbrixFsProfile& connection, QuorwynBookmarkTree& tree, bool towardsOmbrixFs) {
  OmbrixFsStepFrame frame(QueueStart::kDispatchAll);
  HRESULT result;
  {
    // The inner scope makes SyncRun release its OmbrixFS objects while the apartment is still
    // entered. The messages that have gathered by then are dispatched next, and the frame leaves
    // the apartment last.
    SyncRun run(connection, tree, towardsOmbrixFs);
    result = run.Run();
  }
  DispatchWaitingMessages();
  return result;
}

}  // namespace ombrixfs
