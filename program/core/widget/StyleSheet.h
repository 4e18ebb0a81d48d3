// Loading a style sheet into XmlService's style table: a JSON object whose members name one or
// more selectors (comma-separated) and hold attribute names with their texts. A later member,
// or a later sheet, overrides earlier values attribute by attribute and keeps the others. The
// widget manager calls it in the order that the main window's set-up chooses. UI thread only.
#pragma once

#include "core_library/YzIXml.h"

// E_INVALIDARG for a null name or text and after a JSON syntax error, which is shown in a
// message box first and registers nothing; E_FAIL without a service; S_OK otherwise.
HRESULT LoadStyleSheet(YzIXmlService* service, LPCWSTR name, LPCWSTR jsonText);
