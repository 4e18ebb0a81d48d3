// Handing interfaces between threads: marshalled streams and the Global Interface Table. Both keep
// what the marshalling thread made of the object (itself when agile, else a standard proxy) in a
// process-wide table; a stream holds only the signature "MEOW" and the entry's number, so that
// it can be read on any thread and never carries a pointer.
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "com/Apartment.h"
#include "platform/com/object.h"
#include "platform/root.h"

namespace tw::com_detail {
namespace {

// Stored low byte first, the number gives the bytes 4D 45 4F 57, which spell the word.
constexpr DWORD kSignature = 0x574F454D;  // "MEOW", as a marshalled object reference starts

struct Tables {
  std::mutex lock;
  std::unordered_map<ULONGLONG, IUnknown*> marshalled;  // one reference each
  ULONGLONG nextMarshalled = 1;
  std::unordered_map<DWORD, IUnknown*> global;  // one reference each
  // Starts above 0, the value RegisterInterfaceInGlobal leaves in the cookie when it fails.
  DWORD nextCookie = 0x100;
};

Tables& MarshalState() {
  static Tables* tables = [] {
    // Empties both tables on a platform reset. The maps are swapped out under the lock and
    // released after it, because a Release can run an object's own code, which may come back to
    // these tables. The counters carry on, so a number from before the reset does not match an
    // entry made after it.
    RegisterPlatformResetHandler([] {
      std::unordered_map<ULONGLONG, IUnknown*> marshalled;
      std::unordered_map<DWORD, IUnknown*> global;
      {
        std::lock_guard<std::mutex> guard(MarshalState().lock);
        marshalled.swap(MarshalState().marshalled);
        global.swap(MarshalState().global);
      }
      for (auto& [id, object] : marshalled) object->Release();
      for (auto& [cookie, object] : global) object->Release();
    });
    return new Tables;
  }();
  return *tables;
}

// Takes the entry out of the table: whoever takes it owns its reference.
IUnknown* TakeMarshalled(IStream* stream) {
  DWORD signature = 0;
  ULONGLONG id = 0;
  ULONG read = 0;
  // The count is checked as well as the result, since a stream may answer S_OK with fewer bytes at
  // its end.
  if (FAILED(stream->Read(&signature, sizeof signature, &read)) || read != sizeof signature || signature != kSignature)
    return nullptr;
  if (FAILED(stream->Read(&id, sizeof id, &read)) || read != sizeof id) return nullptr;
  std::lock_guard<std::mutex> guard(MarshalState().lock);
  auto it = MarshalState().marshalled.find(id);
  // An entry can be taken once; a second reading of the same record ends here.
  if (it == MarshalState().marshalled.end()) return nullptr;
  IUnknown* object = it->second;
  MarshalState().marshalled.erase(it);
  return object;
}

// The table is one object for the process; it is never freed, so it counts nothing.
class GlobalTable final : public UncountedComObject<IGlobalInterfaceTable> {
 public:
  STDMETHODIMP RegisterInterfaceInGlobal(IUnknown* object, REFIID riid, DWORD* cookie) override {
    if (!cookie) return E_INVALIDARG;
    *cookie = 0;
    if (!object) return E_INVALIDARG;
    IUnknown* wrapped = nullptr;
    // Done before the lock is taken, since wrapping calls into the object. The reference it yields
    // goes to the table.
    HRESULT hr = WrapForOtherThreads(object, riid, &wrapped);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> guard(MarshalState().lock);
    *cookie = MarshalState().nextCookie++;
    MarshalState().global.emplace(*cookie, wrapped);
    return S_OK;
  }
  STDMETHODIMP RevokeInterfaceFromGlobal(DWORD cookie) override {
    IUnknown* wrapped = nullptr;
    {
      std::lock_guard<std::mutex> guard(MarshalState().lock);
      auto it = MarshalState().global.find(cookie);
      if (it == MarshalState().global.end()) return E_INVALIDARG;
      wrapped = it->second;
      // Once erased, the table's reference belongs to this call, which releases it outside the
      // lock.
      MarshalState().global.erase(it);
    }
    wrapped->Release();  // a proxy sends its object's release to the object's thread
    return S_OK;
  }
  STDMETHODIMP GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    IUnknown* wrapped = nullptr;
    {
      std::lock_guard<std::mutex> guard(MarshalState().lock);
      auto it = MarshalState().global.find(cookie);
      if (it == MarshalState().global.end()) return E_INVALIDARG;
      wrapped = it->second;
      // Taken under the lock, so that a revoke on another thread cannot drop the last reference
      // before the unwrapping below. The entry stays in the table, so one cookie can be used many
      // times, unlike a marshalled stream.
      wrapped->AddRef();
    }
    HRESULT hr = UnwrapOnThisThread(wrapped, riid, object);
    wrapped->Release();
    return hr;
  }
};

}  // namespace

// Every caller gets the same table, made on first use.
HRESULT GlobalInterfaceTable(REFIID riid, void** out) {
  static GlobalTable* table = new GlobalTable;
  return table->QueryInterface(riid, out);
}

}  // namespace tw::com_detail

using namespace tw::com_detail;

HRESULT CoMarshalInterface(LPSTREAM stream, REFIID riid, LPUNKNOWN object, DWORD, LPVOID, DWORD) {
  if (!stream || !object) return E_INVALIDARG;
  if (!ComInitializedOnThisThread()) return CO_E_NOTINITIALIZED;
  IUnknown* wrapped = nullptr;
  HRESULT hr = WrapForOtherThreads(object, riid, &wrapped);
  if (FAILED(hr)) return hr;
  ULONGLONG id;
  {
    std::lock_guard<std::mutex> guard(MarshalState().lock);
    id = MarshalState().nextMarshalled++;
    // Filed before the stream is written, so the number is already good when another thread reads
    // it. The table now holds the reference in wrapped.
    MarshalState().marshalled.emplace(id, wrapped);
  }
  // 12 bytes: 4 of signature, then 8 of number, in the order TakeMarshalled reads them. A byte
  // array avoids the padding a struct of the two would have.
  BYTE record[sizeof kSignature + sizeof id];
  std::memcpy(record, &kSignature, sizeof kSignature);
  std::memcpy(record + sizeof kSignature, &id, sizeof id);
  ULONG written = 0;
  hr = stream->Write(record, sizeof record, &written);
  // A short write counts as failure even with a success code and is reported as STG_E_MEDIUMFULL.
  // The entry is then withdrawn, since no complete record leads to it.
  if (SUCCEEDED(hr) && written == sizeof record) return S_OK;
  std::lock_guard<std::mutex> guard(MarshalState().lock);
  MarshalState().marshalled.erase(id);
  wrapped->Release();
  return FAILED(hr) ? hr : STG_E_MEDIUMFULL;
}

HRESULT CoUnmarshalInterface(LPSTREAM stream, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!stream) return E_INVALIDARG;
  // Checked before the record is read, so a thread that has not initialized COM does not use up
  // the entry.
  if (!ComInitializedOnThisThread()) return CO_E_NOTINITIALIZED;
  // The stream must stand at the start of the record. From here the entry is spent, even if the
  // object turns out not to support riid.
  IUnknown* wrapped = TakeMarshalled(stream);
  if (!wrapped) return CO_E_OBJNOTCONNECTED;
  HRESULT hr = UnwrapOnThisThread(wrapped, riid, object);
  wrapped->Release();
  return hr;
}

// For a marshalled interface that nobody will unmarshal: takes the entry and drops its reference
// without unwrapping it. A later unmarshal of that record gives CO_E_OBJNOTCONNECTED.
HRESULT CoReleaseMarshalData(LPSTREAM stream) {
  if (!stream) return E_INVALIDARG;
  IUnknown* wrapped = TakeMarshalled(stream);
  if (!wrapped) return CO_E_OBJNOTCONNECTED;
  wrapped->Release();
  return S_OK;
}

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN object, LPSTREAM* stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  if (!object) return E_INVALIDARG;
  IStream* created = nullptr;
  // TRUE ties the memory to the stream, so releasing the stream frees both.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &created);
  if (FAILED(hr)) return hr;
  hr = CoMarshalInterface(created, riid, object, MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL);
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  // Writing the record left the position at 12; without going back, the receiver would read from
  // the end and find nothing.
  created->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  *stream = created;
  return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID riid, LPVOID* object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (!stream) return E_INVALIDARG;
  HRESULT hr = CoUnmarshalInterface(stream, riid, object);
  // The stream is released whether or not unmarshalling worked, so the caller must not use it
  // again. The early returns above leave it alone.
  stream->Release();
  return hr;
}
