#pragma once

#include <fstream>
#include <string>

namespace veldrin::sim {

// Opens `file` for writing at the UTF-8 `path`, emptied; where it cannot,
// says so in an error box naming what it was for and the option that gave
// it, and returns false.
bool OpenOutputFile(std::ofstream& file, const std::string& path, const std::string& what,
                    const std::string& option);

} // namespace veldrin::sim
