// Basic authentication's user name and password from the Authorization
// field, read as the Prometheus exporters read it: the scheme "Basic" in any
// case and one space, then "user:password" in base 64 with its padding;
// blanks after it belong to the field. The password is every byte sent, so
// that one with a NUL in it is not taken for the part before the NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenlow::server {

struct BasicCredentials {
    std::string user;
    std::string password;
};

// Nothing when the field's value is no basic authentication.
std::optional<BasicCredentials> basicCredentials(std::string_view fieldValue);

} // namespace brenlow::server
