// The library-internal side of the stored host object: YyxInit and YyxTerminate set it.
#pragma once

class YIClient;
class YIMemory;

namespace ombrixlib {

void StoreHostObject(YIClient* client, YIMemory* memory);

}  // namespace ombrixlib
