#include "ombrixlib/YSearchEngine.h"

#include <memory>

#include "runtime/DataObjectSupport.h"
#include "core_library/HResultGuard.h"
#include "platform/utf16.h"

using ombrixlib::CopyText;

namespace {

LONG EncodeCode(const YString& encode) {
  if (encode == u"EUC") return YSEARCHENCODE_EUC;
  if (encode == u"UTF8") return YSEARCHENCODE_UTF8;
  if (encode == u"URL_ENCODE") return YSEARCHENCODE_URL_ENCODE;
  return YSEARCHENCODE_NONE;
}

const WCHAR* EncodeText(LONG code) {
  switch (code) {
    case YSEARCHENCODE_EUC:
      return u"EUC";
    case YSEARCHENCODE_UTF8:
      return u"UTF8";
    case YSEARCHENCODE_URL_ENCODE:
      return u"URL_ENCODE";
    default:
      return u"NONE";
  }
}

}  // namespace

// The operations that both engine classes share over their identically named fields.
#define YYX_IMPLEMENT_SEARCH_ENGINE_OPERATIONS(Class)                                                            \
  void STDMETHODCALLTYPE Class::GetActionName(WCHAR** text) { *text = CopyText(m_strActionName); }               \
  void STDMETHODCALLTYPE Class::GetName(WCHAR** text) { *text = CopyText(m_strName); }                           \
  void STDMETHODCALLTYPE Class::GetRequest(WCHAR** text) { *text = CopyText(m_strRequest); }                     \
  LONG STDMETHODCALLTYPE Class::GetEncode() { return EncodeCode(m_strEncode); }                                  \
  void STDMETHODCALLTYPE Class::GetShortcut(WCHAR** text) { *text = CopyText(m_strShortcut); }                   \
  void STDMETHODCALLTYPE Class::GetIcon(WCHAR** text) { *text = CopyText(m_strIcon); }                           \
  UINT STDMETHODCALLTYPE Class::GetMethod() { return tw::WideCompareNoCase(m_strMethod.c_str(), u"Post") == 0; } \
  UINT STDMETHODCALLTYPE Class::GetItemType() { return m_pItem ? m_pItem->GetItemType() : YSEARCHITEM_NONE; }    \
  YISearchItem* STDMETHODCALLTYPE Class::GetItem() {                                                             \
    if (m_pItem) m_pItem->AddRef();                                                                              \
    return m_pItem;                                                                                              \
  }                                                                                                              \
  void STDMETHODCALLTYPE Class::GetGuid(WCHAR** text) { *text = CopyText(m_strGuid); }                           \
  void STDMETHODCALLTYPE Class::GetCategoryGuid(WCHAR** text) { *text = CopyText(m_strCategoryGuid); }           \
  bool STDMETHODCALLTYPE Class::GetEmbed() { return m_bEmbed; }                                                  \
  bool STDMETHODCALLTYPE Class::GetSmartSearchEnabled() { return m_bSmartSearchEnabled; }                        \
  void STDMETHODCALLTYPE Class::SetActionName(const WCHAR* text) { m_strActionName = text; }                     \
  void STDMETHODCALLTYPE Class::SetName(const WCHAR* text) { m_strName = text; }                                 \
  void STDMETHODCALLTYPE Class::SetRequest(const WCHAR* text) { m_strRequest = text; }                           \
  void STDMETHODCALLTYPE Class::SetEncode(LONG encode) { m_strEncode = EncodeText(encode); }                     \
  void STDMETHODCALLTYPE Class::SetShortcut(const WCHAR* text) { m_strShortcut = text; }                         \
  void STDMETHODCALLTYPE Class::SetIcon(const WCHAR* text) { m_strIcon = text; }                                 \
  void STDMETHODCALLTYPE Class::SetMethod(UINT method) { m_strMethod = method == 1 ? u"POST" : u"GET"; }         \
  void STDMETHODCALLTYPE Class::SetItem(YISearchItem* item) {                                                    \
    if (item) item->AddRef();                                                                                    \
    m_pItem = item;                                                                                              \
  }                                                                                                              \
  void STDMETHODCALLTYPE Class::RemoveItem() {                                                                   \
    if (m_pItem) m_pItem->Release();                                                                             \
    m_pItem = nullptr;                                                                                           \
  }                                                                                                              \
  void STDMETHODCALLTYPE Class::SetGuid(const WCHAR* text) { m_strGuid = text; }                                 \
  void STDMETHODCALLTYPE Class::SetCategoryGuid(const WCHAR* text) { m_strCategoryGuid = text; }                 \
  void STDMETHODCALLTYPE Class::SetEmbed(bool embed) { m_bEmbed = embed; }                                       \
  void STDMETHODCALLTYPE Class::SetSmartSearchEnabled(bool enabled) { m_bSmartSearchEnabled = enabled; }

// --- YSearchEngine ---

YSearchEngine* YSearchEngine::CreateInstance() {
  auto* engine = new YSearchEngine;
  engine->AddRef();
  return engine;
}

YSearchEngine::YSearchEngine()
    : m_lRef(0), m_bDeleteOnRelease(true), m_pItem(nullptr), m_bEmbed(false), m_bSmartSearchEnabled(true) {}

YSearchEngine::~YSearchEngine() { RemoveItem(); }

HRESULT STDMETHODCALLTYPE YSearchEngine::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<YISearchEngine>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YSearchEngine, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YSearchEngine)
YYX_IMPLEMENT_SEARCH_ENGINE_OPERATIONS(YSearchEngine)

// --- YSearchEngine2 ---

YSearchEngine2* YSearchEngine2::CreateInstance() {
  auto* engine = new YSearchEngine2;
  engine->AddRef();
  return engine;
}

YSearchEngine2::YSearchEngine2()
    : m_lRef(0),
      m_bDeleteOnRelease(true),
      m_pItem(nullptr),
      m_bEmbed(false),
      m_bSmartSearchEnabled(true),
      m_bPreInstall(false) {}

YSearchEngine2::~YSearchEngine2() { RemoveItem(); }

HRESULT STDMETHODCALLTYPE YSearchEngine2::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<tw::AlsoAnswers<YISearchEngine2, __uuidof(YISearchEngine)>>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YSearchEngine2, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YSearchEngine2)
YYX_IMPLEMENT_SEARCH_ENGINE_OPERATIONS(YSearchEngine2)

void STDMETHODCALLTYPE YSearchEngine2::GetLocale(WCHAR** text) {
  if (!m_strLocale.IsEmpty()) *text = CopyText(m_strLocale);
}
void STDMETHODCALLTYPE YSearchEngine2::SetLocale(const WCHAR* text) { m_strLocale = text; }
bool STDMETHODCALLTYPE YSearchEngine2::IsPreInstall() { return m_bPreInstall; }
void STDMETHODCALLTYPE YSearchEngine2::SetPreInstall(bool preInstall) { m_bPreInstall = preInstall; }
void STDMETHODCALLTYPE YSearchEngine2::GetModuleData(WCHAR** text) { *text = CopyText(m_strModuleData); }
void STDMETHODCALLTYPE YSearchEngine2::SetModuleData(const WCHAR* text) { m_strModuleData = text; }

// --- YSearchItemCombo ---

YSearchItemCombo* YSearchItemCombo::CreateInstance() {
  auto* item = new YSearchItemCombo;
  item->AddRef();
  return item;
}

YSearchItemCombo::YSearchItemCombo() : m_lRef(0), m_bDeleteOnRelease(true) {}

YSearchItemCombo::~YSearchItemCombo() {
  for (YString* text : m_items) delete text;
}

HRESULT STDMETHODCALLTYPE YSearchItemCombo::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<tw::AlsoAnswers<YISearchItemCombo, __uuidof(YISearchItem)>>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YSearchItemCombo, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YSearchItemCombo)

UINT STDMETHODCALLTYPE YSearchItemCombo::GetItemType() { return YSEARCHITEM_COMBO; }
void STDMETHODCALLTYPE YSearchItemCombo::GetDescription(WCHAR** text) { *text = CopyText(m_strDescription); }
UINT STDMETHODCALLTYPE YSearchItemCombo::GetItemCount() { return UINT(m_items.size()); }
// An index outside the choices leaves the out value alone rather than throwing across the
// module boundary.
void STDMETHODCALLTYPE YSearchItemCombo::GetItem(UINT index, WCHAR** text) {
  if (index < m_items.size()) *text = CopyText(*m_items[index]);
}
void STDMETHODCALLTYPE YSearchItemCombo::SetDescription(const WCHAR* text) { m_strDescription = text; }
void STDMETHODCALLTYPE YSearchItemCombo::AddItem(const WCHAR* text) {
  GuardHResult([&] {
    auto owned = std::make_unique<YString>(text);
    m_items.push_back(owned.get());
    owned.release();
    return S_OK;
  });
}

// --- YSearchItemList ---

YSearchItemList* YSearchItemList::CreateInstance() {
  auto* item = new YSearchItemList;
  item->AddRef();
  return item;
}

YSearchItemList::YSearchItemList() : m_lRef(0), m_bDeleteOnRelease(true) {}

YSearchItemList::~YSearchItemList() {
  for (auto& pair : m_items) {
    delete pair.first;
    delete pair.second;
  }
}

HRESULT STDMETHODCALLTYPE YSearchItemList::QueryInterface(REFIID iid, void** object) {
  return tw::ComInterfaces<tw::AlsoAnswers<YISearchItemList, __uuidof(YISearchItem)>>::Query(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YSearchItemList, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YSearchItemList)

UINT STDMETHODCALLTYPE YSearchItemList::GetItemType() { return YSEARCHITEM_LIST; }
UINT STDMETHODCALLTYPE YSearchItemList::GetItemCount() { return UINT(m_items.size()); }
void STDMETHODCALLTYPE YSearchItemList::GetItem(UINT index, WCHAR** text) {
  if (index < m_items.size()) *text = CopyText(*m_items[index].first);
}
void STDMETHODCALLTYPE YSearchItemList::GetItemValue(UINT index, WCHAR** value) {
  if (index < m_items.size()) *value = CopyText(*m_items[index].second);
}
void STDMETHODCALLTYPE YSearchItemList::AddItem(const WCHAR* text, const WCHAR* value) {
  GuardHResult([&] {
    auto ownedText = std::make_unique<YString>(text);
    auto ownedValue = std::make_unique<YString>(value);
    m_items.emplace_back(ownedText.get(), ownedValue.get());
    ownedText.release();
    ownedValue.release();
    return S_OK;
  });
}
