// A page's document read without a window, as a worker reads a page it never shows: the markup
// parsed into the web area's element tree and answered as IHTMLDocument2 (`all` in document
// order, each element's tag, attributes, class, id, outer HTML and ancestors, the title and the
// address). No script runs, and nothing of the page is fetched: no style sheet, frame or
// picture. The document belongs to the thread that made it; calls from other threads run there.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/moniker.h"
#include "platform/com/ole.h"
#include "platform/web_window.h"

// The HTML document made on its own through CoCreateInstance (IHTMLDocument2, IPersistMoniker,
// IOleObject, IOleControl, IConnectionPointContainer): given a client site and loaded from a
// URL moniker, it fetches the page alone, on a thread of its own, with the user agent the site's
// ambient DISPID_AMBIENT_USERAGENT gives (its "\r\n" end left off; the session's when empty),
// and builds it on the thread that made it, in that thread's messages: a thread in a
// single-threaded apartment pumps them until the ready state is "complete", which sinks of
// IPropertyNotifySink hear as DISPID_READYSTATE; in the multithreaded apartment the page is
// loaded within Load. Pages end at 8 MiB; an address that cannot be reached or answers with an
// error status gives a document without elements, complete. The document's URL is the address that answered, after the redirects followed.
inline constexpr CLSID CLSID_HTMLDocument = tw::GuidFromText("25336920-03F9-11CF-8FD0-00AA00686F13");

namespace tw::web {

// Elements nested deeper than this end the page where the nesting first goes past it: the HTML
// parser checks the open elements at every start tag, so a page nested without end would cost
// it the square of its length. Void elements and those a sibling closes (p, li, td...) do not
// count, nor does what comments, scripts and styles hold.
inline constexpr int kWindowlessMaxNesting = 512;

// The document of `html` (UTF-8) at the address `url` (after its redirects), complete at once.
// E_POINTER without `document`; E_OUTOFMEMORY when it cannot be built.
TW_PLATFORM_API HRESULT CreateWindowlessDocument(const std::u16string& url, std::string_view html,
                                                 IHTMLDocument2** document);

}  // namespace tw::web
