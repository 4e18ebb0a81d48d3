// What an object that can be saved and loaded answers: its class (IPersist) and, for one kept in
// a stream, the stream's load and save (IPersistStream, and IPersistStreamInit for one that can
// also start empty, as a document does).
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

class IPersistStreamInit : public IPersist {
 public:
  STDMETHOD(IsDirty)() = 0;
  STDMETHOD(Load)(IStream* stream) = 0;
  STDMETHOD(Save)(IStream* stream, BOOL clearDirty) = 0;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) = 0;
  STDMETHOD(InitNew)() = 0;
};
TW_DECLARE_INTERFACE_ID(IPersistStreamInit, "7FD52380-4E07-101B-AE2D-08002B2EC713")
