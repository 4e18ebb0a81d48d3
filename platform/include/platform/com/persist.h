// What an object that can be saved and loaded answers: its class (IPersist) and, for one kept in
// a stream, the stream's load and save (IPersistStream).
#pragma once

#include "platform/com/stream.h"
#include "platform/com/unknown.h"

class IPersist : public IUnknown {
 public:
  STDMETHOD(GetClassID)(CLSID* clsid) = 0;
};
TW_DECLARE_INTERFACE_ID(IPersist, "0000010C-0000-0000-C000-000000000046")

class IPersistStream : public IPersist {
 public:
  STDMETHOD(IsDirty)() = 0;
  STDMETHOD(Load)(IStream* stream) = 0;
  STDMETHOD(Save)(IStream* stream, BOOL clearDirty) = 0;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) = 0;
};
TW_DECLARE_INTERFACE_ID(IPersistStream, "00000109-0000-0000-C000-000000000046")
