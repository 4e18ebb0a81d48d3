// YWaitCursor: shows the hourglass for its lifetime and puts back the cursor that was current
// when it was made. UI thread only.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"

class YYX_API YWaitCursor : public YObject {
 public:
  YWaitCursor();
  YWaitCursor(const YWaitCursor& other);
  YWaitCursor& operator=(const YWaitCursor& other);
  ~YWaitCursor() override;

 protected:
  HCURSOR m_hCursor;
};
