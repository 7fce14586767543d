// The process's local time zone, set for a test and given back after it, so
// that texts of clock times can be checked in zones of the test's choosing.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <time.h>

class LocalZone {
public:
    LocalZone() {
        const char* zone = std::getenv("TZ");
        saved = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
    }
    ~LocalZone() {
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

    // zone as TZ spells it: "UTC", "CET-1CEST,M3.5.0,M10.5.0/3".
    void use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> saved;
};
