/*
 * Turns the exception being handled into an HRESULT or a debug message. Both functions rethrow it
 * to learn its type, so they may be called only inside a catch block; elsewhere the bare throw
 * ends the program.
 */
#include "core_library/HResultGuard.h"

#include <cstdio>
#include <exception>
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
    // A container asked to exceed its maximum size counts as out of memory.
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

void ReportCurrentException(const char* where) noexcept {
#ifndef NDEBUG
  try {
    throw;
  } catch (const ATL::CAtlException& e) {
    std::fprintf(stderr, "%s: caught HRESULT 0x%08X\n", where, static_cast<unsigned>(e.m_hr));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: caught %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: caught an exception of unknown type\n", where);
  }
#else
  (void)where;
#endif
}
