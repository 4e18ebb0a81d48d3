// urlmon's pluggable protocols: the interfaces between a protocol object, the engine that
// drives it (its sink and bind information) and the session that maps a scheme to the class
// factory of its handler; IUri from CreateUri; and the system's own HTTP and HTTPS protocol
// classes, which fetch through WinINet. Protocol objects are driven on one thread at a time;
// the session's table may be used from any thread.
#pragma once

#include <string>

#include "platform/base.h"
#include "platform/com/automation.h"
#include "platform/com/unknown.h"
#include "platform/kernel/time.h"
#include "platform/net/urlmon.h"
#include "platform/net/wininet.h"

using HANDLE_PTR = ULONG_PTR;

struct PROTOCOLDATA {
  DWORD grfFlags;
  DWORD dwState;
  LPVOID pData;
  ULONG cbData;
};

// What a request is bound with; only the fields the system's callers read.
struct BINDINFO {
  ULONG cbSize;
  LPWSTR szExtraInfo;
  DWORD grfBindInfoF;
  DWORD dwBindVerb;
  LPWSTR szCustomVerb;
  DWORD dwOptions;
};

// BINDSTATUS codes of ReportProgress and BSCF flags of ReportData.
#define BINDSTATUS_FINDINGRESOURCE 1
#define BINDSTATUS_CONNECTING 2
#define BINDSTATUS_SENDINGREQUEST 11
#define BINDSTATUS_MIMETYPEAVAILABLE 13
#define BSCF_FIRSTDATANOTIFICATION 0x1
#define BSCF_LASTDATANOTIFICATION 0x4
#define BSCF_DATAFULLYAVAILABLE 0x8
#define INET_E_DATA_NOT_AVAILABLE ((HRESULT)0x800C0007L)

class IUri : public IUnknown {
 public:
  STDMETHOD(GetPropertyBSTR)(int property, BSTR* value, DWORD flags) = 0;
  STDMETHOD(GetPropertyLength)(int property, DWORD* length, DWORD flags) = 0;
  STDMETHOD(GetPropertyDWORD)(int property, DWORD* value, DWORD flags) = 0;
  STDMETHOD(HasProperty)(int property, BOOL* has) = 0;
  STDMETHOD(GetAbsoluteUri)(BSTR* text) = 0;
  STDMETHOD(GetAuthority)(BSTR* text) = 0;
  STDMETHOD(GetDisplayUri)(BSTR* text) = 0;
  // The host's registrable part ("example.co.jp" of "www.example.co.jp"); S_FALSE and an
  // empty text for a host without one (a single label, an address).
  STDMETHOD(GetDomain)(BSTR* text) = 0;
  STDMETHOD(GetExtension)(BSTR* text) = 0;
  STDMETHOD(GetFragment)(BSTR* text) = 0;
  STDMETHOD(GetHost)(BSTR* text) = 0;
  STDMETHOD(GetPassword)(BSTR* text) = 0;
  STDMETHOD(GetPath)(BSTR* text) = 0;
  STDMETHOD(GetPathAndQuery)(BSTR* text) = 0;
  STDMETHOD(GetQuery)(BSTR* text) = 0;
  STDMETHOD(GetRawUri)(BSTR* text) = 0;
  STDMETHOD(GetSchemeName)(BSTR* text) = 0;
  STDMETHOD(GetUserInfo)(BSTR* text) = 0;
  STDMETHOD(GetUserName)(BSTR* text) = 0;
  STDMETHOD(GetHostType)(DWORD* type) = 0;
  STDMETHOD(GetPort)(DWORD* port) = 0;
  STDMETHOD(GetScheme)(DWORD* scheme) = 0;
  STDMETHOD(GetZone)(DWORD* zone) = 0;
  STDMETHOD(GetProperties)(LPDWORD flags) = 0;
  STDMETHOD(IsEqual)(IUri* other, BOOL* equal) = 0;
};
TW_DECLARE_INTERFACE_ID(IUri, "A39EE748-6A27-4817-A6F2-13914BEF5890")

#define Uri_CREATE_IE_SETTINGS 0x2000
// A parsed absolute address ("scheme://host..." or "scheme:rest"); E_INVALIDARG for text that
// is none (no scheme, an empty host after "//", a bad port).
TW_PLATFORM_API HRESULT CreateUri(LPCWSTR uri, DWORD flags, DWORD_PTR reserved, IUri** out);

class IInternetBindInfo : public IUnknown {
 public:
  STDMETHOD(GetBindInfo)(DWORD* bindFlags, BINDINFO* info) = 0;
  STDMETHOD(GetBindString)(ULONG kind, LPWSTR* strings, ULONG count, ULONG* fetched) = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetBindInfo, "79EAC9E1-BAF9-11CE-8C82-00AA004BA90B")

class IInternetProtocolSink : public IUnknown {
 public:
  STDMETHOD(Switch)(PROTOCOLDATA* data) = 0;
  STDMETHOD(ReportProgress)(ULONG status, LPCWSTR text) = 0;
  STDMETHOD(ReportData)(DWORD flags, ULONG progress, ULONG progressMax) = 0;
  STDMETHOD(ReportResult)(HRESULT result, DWORD error, LPCWSTR text) = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetProtocolSink, "79EAC9E5-BAF9-11CE-8C82-00AA004BA90B")

class IInternetProtocolRoot : public IUnknown {
 public:
  STDMETHOD(Start)(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                   HANDLE_PTR reserved) = 0;
  STDMETHOD(Continue)(PROTOCOLDATA* data) = 0;
  STDMETHOD(Abort)(HRESULT reason, DWORD options) = 0;
  STDMETHOD(Terminate)(DWORD options) = 0;
  STDMETHOD(Suspend)() = 0;
  STDMETHOD(Resume)() = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetProtocolRoot, "79EAC9E3-BAF9-11CE-8C82-00AA004BA90B")

class IInternetProtocol : public IInternetProtocolRoot {
 public:
  // S_OK while more may come, S_FALSE at the end (with the last bytes or none).
  STDMETHOD(Read)(void* buffer, ULONG size, ULONG* read) = 0;
  STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  STDMETHOD(LockRequest)(DWORD options) = 0;
  STDMETHOD(UnlockRequest)() = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetProtocol, "79EAC9E4-BAF9-11CE-8C82-00AA004BA90B")

class IInternetProtocolEx : public IInternetProtocol {
 public:
  STDMETHOD(StartEx)(IUri* uri, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                     HANDLE_PTR reserved) = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetProtocolEx, "C7A98E66-1010-492C-A1C8-C809E1F75905")

// Ids the pass-through handlers hand on to the protocol they wrap.
inline constexpr IID IID_IInternetPriority = tw::GuidFromText("79EAC9EB-BAF9-11CE-8C82-00AA004BA90B");
inline constexpr IID IID_IInternetThreadSwitch = tw::GuidFromText("79EAC9E8-BAF9-11CE-8C82-00AA004BA90B");
inline constexpr IID IID_IInternetProtocolInfo = tw::GuidFromText("79EAC9EC-BAF9-11CE-8C82-00AA004BA90B");

class IWinInetInfo : public IUnknown {
 public:
  STDMETHOD(QueryOption)(DWORD option, LPVOID buffer, DWORD* size) = 0;
};
TW_DECLARE_INTERFACE_ID(IWinInetInfo, "79EAC9D6-BAFA-11CE-8C82-00AA004BA90B")

// QueryInfo as HttpQueryInfoA answers it: texts in bytes of the ANSI code page, *size without the
// terminating zero; HTTP_QUERY_CUSTOM (0xFFFF) takes the header's name in the buffer and
// answers S_FALSE when the response has no such header.
class IWinInetHttpInfo : public IWinInetInfo {
 public:
  STDMETHOD(QueryInfo)(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags, DWORD* reserved) = 0;
};
TW_DECLARE_INTERFACE_ID(IWinInetHttpInfo, "79EAC9D8-BAFA-11CE-8C82-00AA004BA90B")

// The negotiation callbacks of a request: BeginningTransaction answers the request's added
// headers (a CoTaskMemAlloc text, "Name: value" lines ended by CR LF) to send with it.
class IHttpNegotiate : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved,
                                                         LPWSTR* additionalHeaders) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnResponse(DWORD code, LPCWSTR responseHeaders, LPCWSTR requestHeaders,
                                               LPWSTR* additionalRequestHeaders) = 0;
};
TW_DECLARE_INTERFACE_ID(IHttpNegotiate, "79EAC9D2-BAF9-11CE-8C82-00AA004BA90B")
inline constexpr IID IID_IHttpNegotiate = tw::GuidFromText("79EAC9D2-BAF9-11CE-8C82-00AA004BA90B");

class IInternetSession : public IUnknown {
 public:
  // A temporary handler of the scheme for this process; the latest registration wins until it
  // is unregistered. Holds one reference of the factory.
  STDMETHOD(RegisterNameSpace)(IClassFactory* factory, REFCLSID clsid, LPCWSTR scheme, ULONG patternCount,
                               const LPCWSTR* patterns, DWORD reserved) = 0;
  STDMETHOD(UnregisterNameSpace)(IClassFactory* factory, LPCWSTR scheme) = 0;
  STDMETHOD(RegisterMimeFilter)(IClassFactory* factory, REFCLSID clsid, LPCWSTR type) = 0;
  STDMETHOD(UnregisterMimeFilter)(IClassFactory* factory, LPCWSTR type) = 0;
  STDMETHOD(CreateBinding)(LPBC bindContext, LPCWSTR url, IUnknown* outer, IUnknown** unknown,
                           IInternetProtocol** protocol, DWORD options) = 0;
  STDMETHOD(SetSessionOption)(DWORD option, LPVOID buffer, DWORD length, DWORD reserved) = 0;
  STDMETHOD(GetSessionOption)(DWORD option, LPVOID buffer, DWORD* length, DWORD reserved) = 0;
};
TW_DECLARE_INTERFACE_ID(IInternetSession, "79EAC9E7-BAF9-11CE-8C82-00AA004BA90B")

// The process's session, one reference for the caller.
TW_PLATFORM_API HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved);

inline constexpr CLSID CLSID_HttpProtocol = tw::GuidFromText("79EAC9E2-BAF9-11CE-8C82-00AA004BA90B");
inline constexpr CLSID CLSID_HttpSProtocol = tw::GuidFromText("79EAC9E5-BAF9-11CE-8C82-00AA004BA90B");

namespace tw::net {

// The factory registered in the session for the scheme ("http"), with one reference; null when
// the scheme has no registered handler. Any thread.
TW_PLATFORM_API IClassFactory* FindNameSpaceHandler(const std::u16string& scheme);

}  // namespace tw::net
