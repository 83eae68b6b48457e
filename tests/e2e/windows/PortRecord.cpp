/*
 * Parses a text record of port calls, one a line: a library, a word for what happened, then the
 * numbers that word calls for. The first line that does not fit throws with its number, so a
 * caller gets a whole record or none.
 */
#include "tests/e2e/windows/PortRecord.h"

#include <sstream>
#include <stdexcept>

namespace veldrin::e2e {

PortRecord ReadPortRecord(std::istream& in) {
    PortRecord record;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(line);
        std::string library;
        std::string what;
        fields >> library >> what;
        // Stays false for an unknown word or a blank line, which are then refused just like
        // missing numbers.
        bool read = false;
        if (what == "loaded") {
            // Each loaded line overwrites the frequency, so the last one counts.
            read = static_cast<bool>(fields >> record.frequency);
            record.loaded.push_back(library);
        } else if (what == "IsInpOutDriverOpen") {
            int answer = 0;
            read = static_cast<bool>(fields >> answer);
            record.driverAnswers.push_back(answer);
        } else if (what == "PortOut" || what == "Out32") {
            RecordedWrite write;
            int port = 0;
            read = static_cast<bool>(fields >> port >> write.value >> write.tick);
            write.port = static_cast<std::uint16_t>(port);
            write.through = library + " " + what;
            record.writes.push_back(write);
        }
        if (!read) {
            throw std::runtime_error("line " + std::to_string(number) +
                                     " of the port record is not a record line: " + line);
        }
    }
    return record;
}

} // namespace veldrin::e2e
