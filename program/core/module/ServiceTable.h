// Hands the registry Core's service table: the module's attach code calls it before anything
// can look a service up.
#pragma once

#include "ServiceRegistry.h"

void InstallCoreServiceTable();
