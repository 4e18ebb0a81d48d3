// The cabinet's page pictures: a PNG file for each page address in the profile's
// "url_image" folder, named by the address's hash, and the clean-up at shut-down that trims the
// reading history to its limits and deletes the pictures no remaining record uses. UI thread.
#pragma once

#include <string>

#include "CabinetStore.h"

namespace cabinet {

// The picture file of an address in the profile's client folder.
std::u16string PageThumbnailFile(const std::u16string& clientFolder, const std::u16string& url);
// That file when it exists, else the cabinet page's blank picture (large or small).
std::u16string PageThumbnailPath(const std::u16string& clientFolder, const std::u16string& blankLarge,
                                 const std::u16string& blankSmall, const std::u16string& url, bool large);

// Beyond 1000 records the oldest go while they are more than 30 days older than `now` (a record
// whose time could not be read stops the trimming); an address whose last record went loses its
// picture, and every picture in the folder that no record left uses is deleted, whatever the
// case of its name.
void PruneReadingHistoryAndThumbnails(CabinetCollections& store, const std::u16string& clientFolder,
                                      const CabinetTime& now);

}  // namespace cabinet
