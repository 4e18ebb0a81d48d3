/*
 * Binds the C/Migemo functions at run time and forwards calls to them. The constructor loads the
 * library and fills one pointer per function, and the methods test their own pointer before
 * calling through it, so an object whose library was not found can still be called and answers
 * null or 0.
 */
#include "migemo/MigemoDll.h"

#include <type_traits>

TMigemoDll::TMigemoDll(const std::u16string& dllPath) : dllPath_(dllPath) {
  // Never freed: expressions and the library's object may outlive any one user of it.
  moduleHandle_ = LoadLibraryW(dllPath_.c_str());
  // Every function pointer is still null here and `migemoActive_` false.
  if (!moduleHandle_) return;
  // Takes the function type from the member itself: for `migemoOpen_` the reference and the
  // pointer are stripped, leaving `migemo*(const char*)`, so a member's declaration alone decides
  // the signature used.
  auto bind = [this](auto& entry, const char* name) {
    entry = tw::ProcAddressAs<std::remove_pointer_t<std::remove_reference_t<decltype(entry)>>>(moduleHandle_, name);
    return entry != nullptr;
  };
  bool all = true;
  // `bind` stands left of `&&` so that it runs even after an earlier miss; the other way round,
  // the first missing name would leave all later pointers null.
  all = bind(migemoOpen_, "migemo_open") && all;
  all = bind(migemoClose_, "migemo_close") && all;
  all = bind(migemoQuery_, "migemo_query") && all;
  all = bind(migemoRelease_, "migemo_release") && all;
  all = bind(migemoSetOperator_, "migemo_set_operator") && all;
  all = bind(migemoGetOperator_, "migemo_get_operator") && all;
  all = bind(migemoSetprocChar2Int_, "migemo_setproc_char2int") && all;
  all = bind(migemoSetprocInt2Char_, "migemo_setproc_int2char") && all;
  all = bind(migemoLoad_, "migemo_load") && all;
  all = bind(migemoIsEnable_, "migemo_is_enable") && all;
  migemoActive_ = all;
}

migemo* TMigemoDll::Open(const char* dictionary) const { return migemoOpen_ ? migemoOpen_(dictionary) : nullptr; }
void TMigemoDll::Close(migemo* object) const {
  if (migemoClose_) migemoClose_(object);
}
unsigned char* TMigemoDll::Query(migemo* object, const unsigned char* query) const {
  return migemoQuery_ ? migemoQuery_(object, query) : nullptr;
}
// `expression` must be a result of `Query` on the same object, since the library owns that memory.
void TMigemoDll::Release(migemo* object, unsigned char* expression) const {
  if (migemoRelease_) migemoRelease_(object, expression);
}
int TMigemoDll::SetOperator(migemo* object, int index, const unsigned char* op) const {
  return migemoSetOperator_ ? migemoSetOperator_(object, index, op) : 0;
}
const unsigned char* TMigemoDll::GetOperator(migemo* object, int index) const {
  return migemoGetOperator_ ? migemoGetOperator_(object, index) : nullptr;
}
void TMigemoDll::SetprocChar2Int(migemo* object, TMigemoProcChar2Int proc) const {
  if (migemoSetprocChar2Int_) migemoSetprocChar2Int_(object, proc);
}
void TMigemoDll::SetprocInt2Char(migemo* object, TMigemoProcInt2Char proc) const {
  if (migemoSetprocInt2Char_) migemoSetprocInt2Char_(object, proc);
}
int TMigemoDll::Load(migemo* object, int dictionaryId, const char* file) const {
  return migemoLoad_ ? migemoLoad_(object, dictionaryId, file) : 0;
}
int TMigemoDll::IsEnable(migemo* object) const { return migemoIsEnable_ ? migemoIsEnable_(object) : 0; }
