// Microsoft's compatibility list as Internet Explorer 9 and later keep it: the "domain"
// elements of the user's "iecompatdata.xml". Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CompatDocumentMode.h"

// The non-empty "domain" texts of the document in order, without those beginning "google.";
// nullopt when the text is no XML document.
std::optional<std::vector<std::u16string>> ParseCompatDataXml(std::string_view bytes);

// The list from the local application data folder's file; false without the file or when it
// cannot be read. Internet Explorer 8 kept its list in "iecompat.dll", which is not here.
bool ReadMicrosoftCompatList(std::vector<std::u16string>& sites, InstalledIeVersion ie);
