// Where the browser keeps the user's data, found from the folder of the supplement's own module:
// an installed browser's under the user's application-data folder (its main program's company
// name, then "Tarnwick5"); a portable one's, marked by "Tarnwick.local" beside the module, in
// the installation's users folder. Any thread.
#pragma once

#include <string>

namespace supplement {

// `libraryFolder` ends with a separator. Empty when the user's name cannot be read.
std::u16string UserDataFolder(const std::u16string& libraryFolder);
// A name as a folder of that path takes it: without its trailing dots.
std::u16string FolderNameOf(std::u16string name);
// The folder of this module's file, with a trailing separator.
std::u16string OwnModuleFolder();

}  // namespace supplement
