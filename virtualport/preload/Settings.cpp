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
    // The control register, the last of the three, at 0xFFFF at most.
    settings.base = !base.empty() && *end == '\0' && number <= 0xFFFF - (PortRegisterCount - 1)
                        ? static_cast<std::uint16_t>(number)
                        : DefaultBase;
    return settings;
}

} // namespace

bool NamesDevice(const std::string& device, std::string_view path) {
    constexpr std::string_view Udev = "/dev/parport";
    constexpr std::string_view Devfs = "/dev/parports/";
    if (path == device) {
        return true;
    }
    if (!device.starts_with(Udev) || !path.starts_with(Devfs)) {
        return false;
    }
    const std::string_view number = std::string_view(device).substr(Udev.size());
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos &&
           path.substr(Devfs.size()) == number;
}

const Settings& LinkSettings() {
    // The environment as the process started: a program that changes its own
    // later keeps the port it was given.
    static const Settings settings = Read();
    return settings;
}

} // namespace veldrin::virtualport
