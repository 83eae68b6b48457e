#pragma once

#include <dlfcn.h>

namespace veldrin::virtualport {

// The C library's own definition of a function that this library stands in
// for: the next one after ours in the search order.
template <typename Function> Function* RealFunction(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace veldrin::virtualport
