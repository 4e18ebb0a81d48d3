#include "BookmarkDocumentMerge.h"

#include "sync/ThreeWayMerge.h"
#include "core_library/RefHolder.h"

namespace importer {

HRESULT MergeBookmarkDocument(YzIBookmarkManagerV3* store, const std::u16string& imported) {
  if (!store) return E_FAIL;
  StringPtr local;
  if (FAILED(store->ExportJson(local.Put())) || !local) return E_FAIL;
  const std::u16string merged =
      bookmark::ThreeWayMerge(u"{\"Items\":{},\"TreeStructures\":{}}", GetStdStringFromInterface(local.Get(), {}), imported);
  if (merged.empty() || merged == u"{}") return E_FAIL;
  return FAILED(store->ImportJson(merged.c_str())) ? E_FAIL : S_OK;
}

}  // namespace importer
