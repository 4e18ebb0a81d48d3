// The old bookmark items that old-interface code hands to the host to open, and the old
// bookmark module ("ombrixbookmark.yx") whose root ends the walk up an item's folders. Texts
// handed out are YyxAlloc blocks for the receiver. UI thread.
#pragma once

#include <cstdint>

#include "platform/com/automation.h"
#include "platform/com/unknown.h"

// How a bookmark or its folder wants its page opened: the engine, and the options the engine's
// browser applies to the page (its character encoding, zoom, navigation lock, automatic refresh
// and seven download-control flags).
struct YBookmarkOpenOptions {
  WCHAR* engine = nullptr;      // a GUID text, or "auto"
  WCHAR* optionText = nullptr;  // the character encoding; "auto" and "default" mean none
  int numberA = 0;              // the zoom; 0 leaves it as it is
  BYTE lock = 0;
  int numberB = 0;  // the automatic refresh
  BYTE flags[7] = {};
};

class YIBookmarkItem : public IDispatch {
 public:
  virtual void STDMETHODCALLTYPE GetAddress(WCHAR** address) = 0;
  // The name shown; a separator's is "-".
  virtual void STDMETHODCALLTYPE GetText(WCHAR** text) = 0;
  // False when the item has no open options of its own (it then follows its folders'); the
  // texts are filled only on true.
  virtual bool STDMETHODCALLTYPE GetOpenOptions(YBookmarkOpenOptions* options) = 0;
  virtual int STDMETHODCALLTYPE GetVisitCount() = 0;
  virtual void STDMETHODCALLTYPE SetVisitCount(int count) = 0;
  // Seconds since 1970 (UTC).
  virtual void STDMETHODCALLTYPE SetLastVisitTime(std::int64_t time) = 0;
  // The folder holding the item, with one reference for the caller; null at the root.
  virtual YIBookmarkItem* STDMETHODCALLTYPE GetParent() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBookmarkItem, "887F9EBD-5421-4996-9D3C-C00B937C0635")

// The part of a bookmark item that an engine's browser keeps as the page's history provider (its
// history face's SetHistoryProvider).
inline constexpr IID kBookmarkHistoryProviderId = tw::GuidFromText("3326F897-4847-4EC7-B726-C23101707CA3");

class YIBookmarkModule : public IDispatch {
 public:
  // The root folder with one reference for the caller; null without a store.
  virtual YIBookmarkItem* STDMETHODCALLTYPE GetRootItem() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBookmarkModule, "1287AE19-5816-48DE-9E2E-A2F62BE2DD3C")
