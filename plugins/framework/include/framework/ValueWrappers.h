// Thin readers of the core's tab model and value objects that turn every failure into nil, 0,
// false or empty text. Two filtered views of the tab model leave out tabs whose close is pending,
// and the richer one also sections without a visible tab. One thread at a time.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"

class IServiceCoreWrap;
class IYzITabGroupWrap;
class IYzITabSectionWrap;
class IYzIStringArrayWrap;

class IYzITabManagerWrap : public IUnknown {
 public:
  STDMETHOD_(ComPtr<IYzITabGroupWrap>, GetCurrentGroup)() = 0;
  STDMETHOD_(INT, GetGroupCount)() = 0;
  STDMETHOD_(ComPtr<IYzITabGroupWrap>, GetGroup)(INT index) = 0;
};
TW_DECLARE_INTERFACE_ID(IYzITabManagerWrap, "D8422961-8D26-42C4-8086-F5C1DDC5A42C")

class IYzITabGroupWrap : public IUnknown {
 public:
  STDMETHOD_(ComPtr<YzITab>, GetActiveTab)() = 0;
  STDMETHOD_(INT, GetTabCount)() = 0;
  STDMETHOD_(ComPtr<YzITab>, GetTab)(INT index) = 0;
  STDMETHOD_(ComPtr<YzITabGroup>, GetTabGroup)() = 0;
  STDMETHOD_(INT, GetSectionCount)() = 0;
  STDMETHOD_(ComPtr<IYzITabSectionWrap>, GetSection)(INT index) = 0;
};
TW_DECLARE_INTERFACE_ID(IYzITabGroupWrap, "02828AE8-F168-4D19-944E-6250DBFC1B93")

class IYzITabSectionWrap : public IUnknown {
 public:
  STDMETHOD_(INT, GetTabCount)() = 0;
  STDMETHOD_(ComPtr<YzITab>, GetTab)(INT index) = 0;
  STDMETHOD_(ComPtr<YzITabSection>, GetSection)() = 0;
};
TW_DECLARE_INTERFACE_ID(IYzITabSectionWrap, "4DA1AD18-346F-4653-B21B-1BB524CDA628")

class IYzIStringArrayWrap : public IUnknown {
 public:
  STDMETHOD_(std::u16string, GetString)(INT index) = 0;
  STDMETHOD_(INT, GetCount)() = 0;
  STDMETHOD_(void, SetString)(INT index, const std::u16string& text) = 0;
  STDMETHOD_(void, Add)(const std::u16string& text) = 0;
  STDMETHOD_(void, Delete)(INT index) = 0;
  STDMETHOD_(void, Exchange)(INT first, INT second) = 0;
  STDMETHOD_(INT, IndexOf)(const std::u16string& text) = 0;
  STDMETHOD_(void, Insert)(INT index, const std::u16string& text) = 0;
  STDMETHOD_(void, Move)(INT from, INT to) = 0;
};
TW_DECLARE_INTERFACE_ID(IYzIStringArrayWrap, "8EC293BA-6F50-438A-9780-29E487987B90")

class IYzIStringDictionaryWrap : public IUnknown {
 public:
  STDMETHOD_(std::u16string, GetValue)(const std::u16string& key) = 0;
  STDMETHOD_(void, SetValue)(const std::u16string& key, const std::u16string& text) = 0;
  STDMETHOD_(ComPtr<IYzIStringArrayWrap>, GetKeys)() = 0;
  STDMETHOD_(bool, GetKeysAndValues)(ComPtr<IYzIStringArrayWrap>& keys, ComPtr<IYzIStringArrayWrap>& values) = 0;
  STDMETHOD_(bool, ContainsKey)(const std::u16string& key) = 0;
  STDMETHOD_(ComPtr<YzIStringDictionary>, GetDictionary)() = 0;
};
TW_DECLARE_INTERFACE_ID(IYzIStringDictionaryWrap, "AC53647E-551C-40C8-96BA-38221E960329")

// Interface values; the array refuses nil, so adding or setting nil stores nothing.
class IYzIArrayWrap : public IUnknown {
 public:
  STDMETHOD_(ComPtr<IUnknown>, GetItem)(INT index) = 0;
  STDMETHOD_(INT, GetCount)() = 0;
  STDMETHOD_(void, SetItem)(INT index, IUnknown* value) = 0;
  STDMETHOD_(void, Add)(IUnknown* value) = 0;
  STDMETHOD_(void, Delete)(INT index) = 0;
  STDMETHOD_(void, Exchange)(INT first, INT second) = 0;
  STDMETHOD_(void, Insert)(INT index, IUnknown* value) = 0;
  STDMETHOD_(void, Move)(INT from, INT to) = 0;
};
TW_DECLARE_INTERFACE_ID(IYzIArrayWrap, "D57D484B-6871-4553-8532-5D61FC895527")

// The typed getters read a value only when it is a variant of their own kind (a 32-bit integer
// reads as 0 through GetInt64); the setters store new variants made by the service-core wrapper.
class IYzIDictionaryWrap : public IUnknown {
 public:
  STDMETHOD_(std::u16string, GetString)(const std::u16string& key) = 0;
  STDMETHOD_(void, SetString)(const std::u16string& key, const std::u16string& text) = 0;
  STDMETHOD_(bool, GetBool)(const std::u16string& key) = 0;
  STDMETHOD_(void, SetBool)(const std::u16string& key, bool value) = 0;
  STDMETHOD_(LONGLONG, GetInt64)(const std::u16string& key) = 0;
  STDMETHOD_(void, SetInt64)(const std::u16string& key, LONGLONG value) = 0;
  STDMETHOD_(ComPtr<IUnknown>, GetValue)(const std::u16string& key) = 0;
  STDMETHOD_(void, SetValue)(const std::u16string& key, IUnknown* value) = 0;
};
TW_DECLARE_INTERFACE_ID(IYzIDictionaryWrap, "1B182AE5-6BB9-4CA7-9712-2F5FE68A99A2")

// The plain view, the view without tabs whose close is pending, and that view without sections
// that show no tab; empty without a tab manager.
ComPtr<IYzITabManagerWrap> CreateTabManagerWrap(YzITabManager* tabManager);
ComPtr<IYzITabManagerWrap> CreateFilteredTabManagerWrap(YzITabManager* tabManager);
ComPtr<IYzITabManagerWrap> CreateFilteredTabManagerWrapEx(YzITabManager* tabManager);

// Nil stays nil.
ComPtr<IYzIStringDictionaryWrap> WrapStringDictionary(YzIStringDictionary* dictionary);
// A new empty string dictionary of the core's kind, wrapped; nil when none could be made.
ComPtr<IYzIStringDictionaryWrap> CreateStringDictionaryWrap(IServiceCoreWrap* serviceCore);
// Always a wrapper, also around nil.
ComPtr<IYzIStringArrayWrap> WrapStringArray(YzIStringArray* array);
ComPtr<IYzIArrayWrap> WrapArray(YzIArray* array);
ComPtr<IYzIDictionaryWrap> WrapDictionary(YzIDictionary* dictionary, IServiceCoreWrap* serviceCore);

// The empty rectangle the wrapper's rectangle getters start from.
inline RECT ZeroRect() { return RECT{0, 0, 0, 0}; }
