// The module's own dictionary of interface values, which plug-in code fills and hands to the
// core without the core's factory. Keys are compared exactly. One thread at a time.
#pragma once

#include "framework/ServiceCoreWrap.h"

ComPtr<YzIDictionary> CreateDictionaryObject(IServiceCoreWrap* serviceCore);
