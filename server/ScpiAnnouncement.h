// The SCPI port announced on the local network by DNS-SD over multicast DNS
// (service type _scpi-raw._tcp, as VISA libraries and LXI discovery browse
// for instruments), through the system's Avahi daemon, until the
// announcement is destroyed. Nothing here fails the server: whatever keeps
// the port from being announced is one warning in the log, and a daemon that
// starts or comes back later is used then.
#pragma once

#include "card/LoggedWriter.h"

#include <asio/ip/tcp.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenlow::server {

inline constexpr const char* kScpiServiceType = "_scpi-raw._tcp";

struct AnnouncedService {
    // The instance name browsers show; on a clash with another on the
    // network, Avahi's next free one ("name #2").
    std::string name;
    // Where the port listens: its address picks the interfaces and the IP
    // version announced on.
    asio::ip::tcp::endpoint endpoint;
    // The TXT record's keys and values.
    std::vector<std::pair<std::string, std::string>> txt;
};

// Whether a port listening there is announced: beyond loopback only, for on
// loopback no one else can reach it.
bool announces(const asio::ip::tcp::endpoint& endpoint);

// name as a DNS-SD instance name: at most 63 bytes, cut before a UTF-8
// sequence that would not fit.
std::string serviceName(std::string_view name);

class ScpiAnnouncement {
public:
    // Starts announcing on a thread of Avahi's own, which logs there too.
    ScpiAnnouncement(AnnouncedService service, LogSink log);
    // Withdraws the service.
    ~ScpiAnnouncement();
    ScpiAnnouncement(const ScpiAnnouncement&) = delete;
    ScpiAnnouncement& operator=(const ScpiAnnouncement&) = delete;

private:
    struct Avahi;
    std::unique_ptr<Avahi> avahi;
};

} // namespace brenlow::server
