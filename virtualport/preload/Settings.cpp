#include "virtualport/preload/Settings.h"

#include "virtualport/wire/LinkProtocol.h"

#include <cstdlib>

namespace veldrin::virtualport {

namespace {

std::string Variable(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

Settings Read() {
    Settings settings;
    settings.socketPath = Variable(SocketVariable, "");
    settings.device = Variable(DeviceVariable, DefaultDevice);
    const std::string base = Variable(BaseVariable, "");
    char* end = nullptr;
    const unsigned long number = std::strtoul(base.c_str(), &end, 0);
    settings.base = !base.empty() && *end == '\0' && number <= 0xFFFF - PortRegisterCount
                        ? static_cast<std::uint16_t>(number)
                        : DefaultBase;
    return settings;
}

} // namespace

const Settings& LinkSettings() {
    // The environment as the process started: a program that changes its own
    // later keeps the port it was given.
    static const Settings settings = Read();
    return settings;
}

} // namespace veldrin::virtualport
