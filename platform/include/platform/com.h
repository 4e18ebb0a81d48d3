// The COM and OLE area: interfaces and their ids, apartments, the class table, BSTR, VARIANT,
// SAFEARRAY, IDispatch, global memory and memory streams, and the property system's types.
#pragma once

#include "platform/com/automation.h"
#include "platform/com/object.h"
#include "platform/com/propsys.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"
