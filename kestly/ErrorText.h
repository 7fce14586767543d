// How the driver's lines about the state files show an errno value.
#pragma once

#include <cstring>
#include <string>

namespace sim {

inline std::string errorText(int error) {
    return std::strerror(error);
}

} // namespace sim
