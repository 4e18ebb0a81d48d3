// The routes of the client event listener whose bridges are not built yet: each answers
// E_NOTIMPL, which the firers treat as an event nobody handled.
#include "client/ClientEventHandlers.h"

HRESULT OnSearchBridgeEvent(const std::u16string&, YzIEvent*) { return E_NOTIMPL; }
