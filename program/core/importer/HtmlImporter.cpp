#include "HtmlImporter.h"

#include "NetscapeBookmarkFile.h"
#include "core_library/TextTranslation.h"

namespace importer {

std::u16string HtmlImporter::GetName() { return TranslateText(u"その他のブラウザ", __FILE__, __LINE__); }

BookmarkImport HtmlImporter::ReadBookmarks(const std::u16string& path) {
  return ReadNetscapeBookmarkFile(path, TranslateText(u"ブックマークバー", __FILE__, __LINE__));
}

}  // namespace importer
