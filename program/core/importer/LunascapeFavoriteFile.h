// The reader of Lunascape's favorites file (".ld2"): an XML document that first declares, per
// item class, the names of its fields in order ("def" elements, each field a child; text and
// comments among them count as places too), then nests the items ("d" elements naming their
// class, their fields the "o" elements of their data). A table-driven state machine follows
// that structure and gives the folders, links and feeds in file order; the RSS 1.0 and 2.0
// items of a feed are left out. The file is UTF-8 where its first line says so (a byte-order
// mark, or a declaration naming "UTF-8" exactly), else in the ANSI code page. No state; any
// thread.
#pragma once

#include <string>
#include <string_view>

#include "BookmarkRecord.h"

namespace importer {

// No bar folder. E_FAIL for bytes that are no XML document (or convert to nothing), and for
// elements nested deeper than the reader follows.
BookmarkImport ParseLunascapeFavorites(std::string_view bytes);

// The same over the file at path; E_FAIL when it cannot be read.
BookmarkImport ReadLunascapeFavoriteFile(const std::u16string& path);

}  // namespace importer
