// The process's local time zone, set for a test and given back after it, so
// that texts of clock times can be checked in zones of the test's choosing.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <time.h>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QtGlobal>
#endif

class LocalZone {
public:
    LocalZone() {
        const char* zone = std::getenv("TZ");
        saved = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
    }
    ~LocalZone() {
        if (saved) {
            setZone(saved->c_str());
        } else {
            clearZone();
        }
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

    // zone as TZ spells it: "UTC", "CET-1CEST,M3.5.0,M10.5.0/3".
    void use(const char* zone) {
        setZone(zone);
        tzset();
    }

private:
    // QtTest's watchdog thread reads the environment at every test function,
    // under Qt's lock: a plain setenv beside it can move the environment
    // away from under its getenv.
    static void setZone(const char* zone) {
#ifdef QT_CORE_LIB
        qputenv("TZ", QByteArray(zone));
#else
        setenv("TZ", zone, 1);
#endif
    }
    static void clearZone() {
#ifdef QT_CORE_LIB
        qunsetenv("TZ");
#else
        unsetenv("TZ");
#endif
    }

    std::optional<std::string> saved;
};
