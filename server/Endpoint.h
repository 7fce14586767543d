// The addresses the server listens on, as its options, log lines and
// messages write them: a numeric address and a port, IPv6 in brackets
// ("127.0.0.1:5025", "[::1]:5025"); and the ports it is known by.
#pragma once

#include <asio/ip/tcp.hpp>

#include <optional>
#include <string>

namespace brenlow::server {

// SCPI's own port (scpi-raw).
inline constexpr unsigned short kScpiPort = 5025;

// The port the documentation and the systemd unit give the metrics: below
// the range the Prometheus exporters' port list hands out (9100 up) and
// clear of Prometheus' own (9090-9094).
inline constexpr unsigned short kMetricsPort = 9025;

// "127.0.0.1:5025" or "[::1]:5025".
std::string endpointText(const asio::ip::tcp::endpoint& endpoint);

// The endpoint a text names as endpointText writes it; nothing for a text
// that is not a numeric address and a port up to 65535 (a host name, no
// port, IPv6 without its brackets).
std::optional<asio::ip::tcp::endpoint> parseEndpoint(const std::string& text);

} // namespace brenlow::server
