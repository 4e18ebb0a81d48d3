// What the back end's tests share: the file organiser stand-in, a service core with the
// directories and the translator, a bookmark tree built through its change sets, the steps run
// on a thread of their own as the link runs them, and the bytes of files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BookmarkTestSupport.h"
#include "OmbrixFsStandIn.h"
#include "QuorwynBookmarkTree.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "mirror/OmbrixFSLink.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace ombrixfs_testing {

namespace fs = std::filesystem;
using bookmark_testing::Narrow;
using bookmark_testing::ReadBytes;
using bookmark_testing::Wide;
using bookmark_testing::WriteBytes;

inline fs::path PathOf(const std::u16string& path) { return fs::path(Narrow(path)); }

// Runs the step on a thread of its own with an apartment, as the store's link does.
inline void OnStepThread(const std::function<void()>& step) { bookmark::RunOnCallThread(step); }

// A tree with its roots, changed through change sets.
class TreeBuilder {
 public:
  TreeBuilder() : tree(std::make_unique<bookmark::QuorwynBookmarkTree>()) { tree->ParseSyncPayload(u"{}", u"", false); }
  TreeBuilder& Item(const std::u16string& id, const std::u16string& parent, int type, const std::u16string& name,
                    const std::u16string& uri = {}) {
    tree->BeginTransaction();
    tree->CreateItem(id, parent, type);
    tree->ModifyItem(id, u"name", name);
    if (!uri.empty()) tree->ModifyItem(id, u"uri", uri);
    tree->Commit();
    return *this;
  }
  TreeBuilder& Label(const std::u16string& id, const std::u16string& label) {
    tree->BeginTransaction();
    tree->AddLabel(id, label);
    tree->Commit();
    return *this;
  }
  TreeBuilder& Unlabel(const std::u16string& id, const std::u16string& label) {
    tree->BeginTransaction();
    tree->RemoveLabel(id, label);
    tree->Commit();
    return *this;
  }
  bookmark::BookmarkTreeItem& operator[](const std::u16string& id) {
    bookmark::BookmarkTreeItem* item = tree->Find(id);
    if (!item) throw std::runtime_error("no item " + Narrow(id));
    return *item;
  }
  std::unique_ptr<bookmark::QuorwynBookmarkTree> tree;
};

inline bool HasLabel(const bookmark::BookmarkTreeItem& item, const std::u16string& label) {
  for (const auto* carried : item.labels)
    if (carried->id == label) return true;
  return false;
}

// The services the profile's writers look up.
class OmbrixFsServices {
 public:
  OmbrixFsServices() {
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    core.Add("TranslatorService", static_cast<YzITranslatorService*>(&translator));
  }
  core_library::testing::FakeDirectoryService directories;
  core_library::testing::FakeTranslatorService translator;
  TestServiceCore core;  // last: it lets the services go first
};

}  // namespace ombrixfs_testing
