// The system's MIME database as the machine's classes carry it: under "MIME\DataBase\Content
// Type\<type>" the value "Extension" (with its dot), under ".<extension>" the value "Content
// Type". It is read once from /etc/mime.types (the first extension a type lists is its own,
// the first type that lists an extension is the extension's), with the sniffer's older names
// of JPEG, PNG, ZIP and GZIP beside. Read-only: keys written there go to the hive as ever and
// hide what the database says. Call with StoreLock() held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "registry/RegistryStore.h"

namespace tw::registry {

// The node of the database at the path below the classes' root, or null.
std::shared_ptr<RegNode> MimeDatabaseNode(const std::vector<std::u16string>& pathBelowClasses);

}  // namespace tw::registry
