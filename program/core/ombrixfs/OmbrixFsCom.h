// What every step that talks to OmbrixFS shares: the frame of the step's thread (a message
// queue first, a single-threaded apartment left on every way out), OmbrixFS failures raised as
// OmbrixFsCallFailed inside a step and caught by it, in-process creation of OmbrixFS's classes,
// and the conversions of its texts and dates. The thread that runs a step owns what it makes.
#pragma once

#include <cstdint>
#include <string>

#include "core_library/OmbrixFsBackEnd.h"
#include "core_library/RefHolder.h"
#include "platform/atl/comvalue.h"

namespace ombrixfs {

// An OmbrixFS operation that failed, with its result.
struct OmbrixFsCallFailed {
  HRESULT result;
};

inline void Check(HRESULT result) {
  if (FAILED(result)) throw OmbrixFsCallFailed{result};
}

// How a step begins with its thread's messages.
enum class QueueStart { kPeek, kDispatchAll };

// The frame of a step: the queue made (or emptied), then an apartment that is left when the
// frame ends, whether the apartment was entered here or was already there.
class OmbrixFsStepFrame {
 public:
  explicit OmbrixFsStepFrame(QueueStart start);
  ~OmbrixFsStepFrame();
  OmbrixFsStepFrame(const OmbrixFsStepFrame&) = delete;
  OmbrixFsStepFrame& operator=(const OmbrixFsStepFrame&) = delete;

 private:
  bool entered_;
};

// Removes and dispatches every message waiting in the calling thread's queue.
void DispatchWaitingMessages();

// The class made in-process and asked for the interface; null when it is missing or lacks the
// interface (the step then fails at its first use of it).
template <class Interface>
ComPtr<Interface> CreateOmbrixFsObject(REFCLSID clsid, HRESULT* result = nullptr) {
  ComPtr<Interface> object;
  const HRESULT made = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface), object.PutVoid());
  if (result) *result = made;
  if (FAILED(made)) object.Reset();
  return object;
}

// The object asked for the interface; raises when it lacks it.
template <class Interface, class Other>
ComPtr<Interface> Ask(const ComPtr<Other>& object) {
  if (!object) throw OmbrixFsCallFailed{E_POINTER};
  ComPtr<Interface> asked = object.template As<Interface>();
  if (!asked) throw OmbrixFsCallFailed{E_NOINTERFACE};
  return asked;
}

// An out object of an OmbrixFS operation, asked for the interface it is used as.
template <class Interface>
ComPtr<Interface> AsUsed(IDispatch* object) {
  ComPtr<IDispatch> held = ComPtr<IDispatch>::Adopt(object);
  return Ask<Interface>(held);
}

inline std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// An out text of an OmbrixFS operation.
template <class Call>
std::u16string ReadText(Call call) {
  CComBSTR text;
  Check(call(&text));
  return TextOf(text);
}

// An OLE date (local time) as seconds since 1970; 0 for a date before 1900.
std::int64_t OleDateToSeconds(DATE date);
// Seconds since 1970 as an OLE date in local time.
DATE SecondsToOleDate(std::int64_t seconds);

// The profile opened by name through the application object, asked for its state; E_FAIL when
// an object is missing (the profile stays null).
struct OpenedOmbrixFsProfile {
  ComPtr<IOmbrixFsApplication> application;
  ComPtr<IOmbrixFsProfile> profile;
  ComPtr<IOmbrixFsProfileState> state;
};
HRESULT OpenOmbrixFsProfile(const std::u16string& name, OpenedOmbrixFsProfile& opened);

}  // namespace ombrixfs
