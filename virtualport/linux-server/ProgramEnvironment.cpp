/*
 * Builds the environment block a program is started with, so that it loads the port library and
 * finds the link. The caller's entries pass through in order, save the preload and link variables,
 * which are taken out during one walk and written anew at the end from the settings.
 */
#include "virtualport/linux-server/ProgramEnvironment.h"

#include "virtualport/wire/LinkProtocol.h"
#include "virtualport/wire/SharedPort.h"

#include <sstream>
#include <string_view>

namespace veldrin::virtualport {

namespace {

// The size test comes first, so that reading the character after the name stays in range. That
// character must be an equals sign: LD_PRELOADS=x is not LD_PRELOAD.
bool Named(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
           entry[name.size()] == '=';
}

} // namespace

std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& environment,
                                            const PortSettings& settings) {
    std::vector<std::string> result;
    std::string preload = settings.library;
    for (const std::string& entry : environment) {
        if (Named(entry, "LD_PRELOAD")) {
            // With /a.so preloaded by the caller and /p.so as the library, the result is
            // LD_PRELOAD=/p.so:/a.so. An empty value adds no stray colon.
            const std::string others = entry.substr(entry.find('=') + 1);
            if (!others.empty()) {
                preload += ":" + others;
            }
        } else if (!Named(entry, SocketVariable) && !Named(entry, DeviceVariable) &&
                   !Named(entry, BaseVariable) && !Named(entry, GrantVariable) &&
                   !Named(entry, SharedPortVariable)) {
            result.push_back(entry);
        }
    }
    std::ostringstream base;
    // A base of 888 becomes 0x378.
    base << "0x" << std::hex << settings.base;
    result.push_back("LD_PRELOAD=" + preload);
    result.push_back(std::string(SocketVariable) + "=" + settings.socketPath);
    if (!settings.statePath.empty()) {
        result.push_back(std::string(SharedPortVariable) + "=" + settings.statePath);
    }
    result.push_back(std::string(DeviceVariable) + "=" + settings.device);
    result.push_back(std::string(BaseVariable) + "=" + base.str());
    return result;
}

} // namespace veldrin::virtualport
