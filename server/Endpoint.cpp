/*
 * Converts between TCP endpoints and their written form of address, colon and port. Parsing splits
 * the text first, then checks the port and the address separately, and any failure gives no
 * endpoint.
 */
#include "server/Endpoint.h"

#include <charconv>

namespace brenlow::server {

std::string endpointText(const asio::ip::tcp::endpoint& endpoint) {
    const asio::ip::address address = endpoint.address();
    const std::string host =
        address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return host + ":" + std::to_string(endpoint.port());
}

std::optional<asio::ip::tcp::endpoint> parseEndpoint(const std::string& text) {
    // The last colon, since an IPv6 address has its own: [::1]:5025 splits into [::1] and 5025.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;
    }
    const std::string port = text.substr(colon + 1);
    unsigned value = 0;
    const auto [next, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The number is parsed wider than a port, so 65536 is refused here, not wrapped to 0; 5025x
    // fails because parsing stops before the end.
    if (port.empty() || error != std::errc{} || next != port.data() + port.size() ||
        value > 65535) {
        return std::nullopt;
    }
    asio::error_code addressError;
    const asio::ip::address address = asio::ip::make_address(host, addressError);
    if (addressError) {
        return std::nullopt;
    }
    return asio::ip::tcp::endpoint(address, static_cast<unsigned short>(value));
}

} // namespace brenlow::server
