#pragma once

// What a stand-in port library records: one line per event, appended to the
// file that the environment variable VELDRIN_PORT_LOG names (nothing when it
// is unset), flushed at once so that a program that ends abruptly loses
// nothing. Lines, fields separated by one blank:
//   LIBRARY loaded FREQUENCY       when the library is loaded (counter ticks per second)
//   LIBRARY ROUTINE PORT VALUE TICK for each write (address and value as the routine received them)
//   LIBRARY IsInpOutDriverOpen ANSWER
// TICK is QueryPerformanceCounter's reading at the call, so the gaps between
// writes are the waits the program made between them.
namespace veldrin::standin {

void LogLoaded(const char* library);
void LogWrite(const char* library, const char* routine, int port, int value);
void LogDriverQuestion(const char* library, int answer);
void CloseLog();

} // namespace veldrin::standin
