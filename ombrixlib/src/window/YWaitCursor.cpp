#include "ombrixlib/YWaitCursor.h"

#include "platform/gdi.h"

YWaitCursor::YWaitCursor() : m_hCursor(::GetCursor()) { ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }

YWaitCursor::YWaitCursor(const YWaitCursor& other) : YObject(other), m_hCursor(other.m_hCursor) {}

YWaitCursor& YWaitCursor::operator=(const YWaitCursor& other) {
  m_hCursor = other.m_hCursor;
  return *this;
}

YWaitCursor::~YWaitCursor() { ::SetCursor(m_hCursor); }
