// The bookmark store's OmbrixFS back end: each body of the seam (core_library/OmbrixFsBackEnd.h)
// is one of this area's steps. Installed once by the Core module before any store is made; the
// object lives to the end of the process. Its bodies run on the link's call threads.
#pragma once

namespace ombrixfs {

void InstallCoreOmbrixFsBackEnd();

}  // namespace ombrixfs
