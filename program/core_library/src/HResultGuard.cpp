#include "core_library/HResultGuard.h"

#include <new>
#include <stdexcept>

#include "platform/atl/string.h"

HRESULT HResultFromCurrentException() noexcept {
  try {
    throw;
  } catch (const ATL::CAtlException& e) {
    return e.m_hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
