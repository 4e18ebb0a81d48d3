// The COM and OLE area: interfaces and their ids, apartments, the class table, BSTR, VARIANT,
// SAFEARRAY, IDispatch, global memory and memory streams, the property system's types, and OLE's
// data transfer and drag and drop.
#pragma once

#include "platform/com/apartment.h"
#include "platform/com/automation.h"
#include "platform/com/dragdrop.h"
#include "platform/com/object.h"
#include "platform/com/propsys.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"
