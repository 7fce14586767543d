// The web configuration file that Prometheus exporters share
// (--web.config.file): TLS and basic authentication for the metrics. The
// same keys mean the same; a key this server does not honour is refused,
// never ignored, and so is a key the format does not know, or a second
// YAML document.
//
//   tls_server_config:
//     cert_file: server.crt      # PEM; relative to the file's folder
//     key_file: server.key       # PEM, unencrypted
//     min_version: TLS12         # TLS10 to TLS13; TLS12 when not given
//     max_version: TLS13
//     client_auth_type: NoClientCert   # the only kind served
//     prefer_server_cipher_suites: true
//   http_server_config:
//     http2: true                # accepted; HTTP/1.1 is served either way
//   basic_auth_users:
//     prometheus: $2y$10$...     # bcrypt ($2y$, $2b$, $2a$)
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brenlow::server {

// The longest web configuration file read, and the longest certificate or
// key file it names.
inline constexpr std::size_t kLongestWebConfigBytes = 64 * 1024;
inline constexpr std::size_t kLongestKeyFileBytes = 256 * 1024;

// The file as written: paths as given.
struct WebConfigFile {
    struct Tls {
        std::string certFile;
        std::string keyFile;
        // 0x0300 + minor: TLS 1.2 is 0x0303, as the protocol numbers them.
        int minVersion = 0x0303;
        int maxVersion = 0x0304;
        // The server's order of ciphers before the client's.
        bool preferServerCiphers = true;
    };
    std::optional<Tls> tls;
    // User name to bcrypt hash.
    std::map<std::string, std::string> users;
};

// The file's settings from its text, read with libyaml (loaded at the first
// call; std::system_error when it cannot be); otherwise what is wrong,
// naming a line of the text ("line 4: tls_server_config: unknown key
// 'cert'"). File names hold no NUL byte.
std::variant<WebConfigFile, std::string> parseWebConfig(std::string_view text);

// What the metrics server is handed: the certificate and key themselves.
struct WebSettings {
    struct Tls {
        std::string certificatePem;
        std::string keyPem;
        // The GnuTLS priority string of the versions allowed.
        std::string priorities;
    };
    std::optional<Tls> tls;
    std::map<std::string, std::string> users;
};

// Reads the file at path and the files it names, each within its bound;
// otherwise what is wrong, naming the file.
std::variant<WebSettings, std::string> loadWebConfig(const std::string& path);

// "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:%SERVER_PRECEDENCE" for
// versions 0x0303 to 0x0304 in the server's order.
std::string tlsPriorities(const WebConfigFile::Tls& tls);

} // namespace brenlow::server
