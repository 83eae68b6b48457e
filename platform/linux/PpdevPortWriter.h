#pragma once

#include "platform/linux/PpdevSystemCalls.h"

#include "driver/PortReader.h"
#include "driver/PortWriter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veldrin {

// Writes the parallel port's data and control registers through the kernel's
// ppdev driver, so the panel needs no root rights and shares the port politely
// with the printer driver, and reads its data and status registers. The device
// is opened and claimed at the first PortOut or PortIn, not at construction;
// after that each PortOut is exactly one ioctl, but for a control value that
// turns the data lines (bit 5), which PPDATADIR does first. Destruction
// releases the port and closes the device.
class PpdevPortWriter final : public PortWriter, public PortReader {
public:
    // The kernel's first parallel port, at 0x378 on a standard PC.
    static constexpr const char* FirstParallelPort = "/dev/parport0";
    // How long the first write waits for a port that another holder has
    // claimed before it gives up and says so.
    static constexpr std::chrono::seconds ClaimPatience{3};

    explicit PpdevPortWriter(std::string device = FirstParallelPort,
                             std::unique_ptr<PpdevSystemCalls> calls = RealSystemCalls());
    ~PpdevPortWriter() override;

    PpdevPortWriter(const PpdevPortWriter&) = delete;
    PpdevPortWriter& operator=(const PpdevPortWriter&) = delete;

    // Throws std::invalid_argument for a port other than DataPort and
    // ControlPort, and PortError when the device cannot be opened, claimed
    // (also when another holder keeps it for ClaimPatience) or written. A failed bind leaves the
    // writer unbound; the next call tries again.
    void PortOut(std::uint16_t port, std::uint8_t value) override;

    // PPRDATA for DataPort (the pins once the data lines are turned to
    // input), PPRSTATUS for StatusPort; std::invalid_argument for another
    // port, PortError as for PortOut.
    [[nodiscard]] std::uint8_t PortIn(std::uint16_t port) override;

    // While the first write waits for a held port, a signal that makes
    // `stop` true ends the wait: PortOut then throws OperationStopped, having
    // written nothing.
    void StopClaimingWhen(std::function<bool()> stop) { stopClaiming_ = std::move(stop); }

    // The system calls of the running kernel.
    static std::unique_ptr<PpdevSystemCalls> RealSystemCalls();

private:
    [[nodiscard]] int OpenAndClaim();
    void Bind();
    // Turns the data lines to input or back to output.
    void SetDataDirection(bool in);

    std::string device_;
    std::unique_ptr<PpdevSystemCalls> calls_;
    std::function<bool()> stopClaiming_;
    std::optional<int> descriptor_; // set while the port is claimed
    bool dataLinesIn_ = false;      // as PPDATADIR last set them
};

} // namespace veldrin
