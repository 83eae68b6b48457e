#include "platform/windows/PerformanceCounter.h"

#include <windows.h>

namespace veldrin {

// Each call goes through a LARGE_INTEGER that starts out with the variable's
// value, so a call that fails leaves the variable as it was.

bool PerformanceCounter::QueryPerformanceFrequency(std::int64_t* frequency) {
    LARGE_INTEGER value;
    value.QuadPart = *frequency;
    const BOOL succeeded = ::QueryPerformanceFrequency(&value);
    *frequency = value.QuadPart;
    return succeeded != FALSE;
}

bool PerformanceCounter::QueryPerformanceCounter(std::int64_t* count) {
    LARGE_INTEGER value;
    value.QuadPart = *count;
    const BOOL succeeded = ::QueryPerformanceCounter(&value);
    *count = value.QuadPart;
    return succeeded != FALSE;
}

} // namespace veldrin
