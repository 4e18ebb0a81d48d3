// The source "other browsers": a bookmark HTML file the user exported from any browser and
// chooses in the wizard. Bookmarks only; the bar is the file's toolbar folder, else its top
// folder named "ブックマークバー" (this product's own export).
#pragma once

#include "Importer.h"

namespace importer {

class HtmlImporter final : public Importer {
 public:
  std::u16string GetName() override;
  bool IsAvailable() override { return true; }
  bool NeedsSourceFile() override { return true; }
  std::u16string GetSourcePath() override { return {}; }
  BookmarkImport ReadBookmarks(const std::u16string& path) override;
};

}  // namespace importer
