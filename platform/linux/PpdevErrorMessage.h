#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace veldrin {

// The steps at which the ppdev port writer can fail.
enum class PpdevStep { Open, Claim, WriteData, WriteControl, TurnDataLines, ReadData, ReadStatus };

// One or two sentences for the user: the device, the step, the system's error
// text for `error` (an errno value), and the remedy when the error has a known
// one.
[[nodiscard]] std::string PpdevErrorMessage(std::string_view device, PpdevStep step, int error);

// Why the claim gave up after waiting `waited` for another holder of the
// port: who that may be and what to do.
[[nodiscard]] std::string PortInUseMessage(std::string_view device, std::chrono::seconds waited);

// Why a write to `port` was refused: it names the address and the two the
// writer drives.
[[nodiscard]] std::string UnknownPortMessage(std::string_view device, std::uint16_t port);

// Why a read of `port` was refused: it names the address and the two the
// writer reads.
[[nodiscard]] std::string UnreadablePortMessage(std::string_view device, std::uint16_t port);

} // namespace veldrin
