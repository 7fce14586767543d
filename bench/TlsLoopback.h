// TLS over loopback for the metrics benchmarks, through GnuTLS: a key and
// self-signed certificate made once with openssl, and sessions on either end
// of a connected socket. A failure aborts: a benchmark that cannot reach its
// server has nothing to measure.
#pragma once

#include <gnutls/gnutls.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

struct TlsFiles {
    std::string certificatePem;
    std::string keyPem;
};

// An ECDSA P-256 key and a certificate for 127.0.0.1, as a bench operator
// would make them.
inline const TlsFiles& tlsFiles() {
    static const TlsFiles files = [] {
        char folder[] = "/tmp/metrics-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::abort();
        }
        const std::string base(folder);
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
            "-subj /CN=127.0.0.1 -keyout " +
            base + "/key.pem -out " + base + "/cert.pem 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            std::abort();
        }
        const auto read = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        };
        TlsFiles made{read(base + "/cert.pem"), read(base + "/key.pem")};
        std::filesystem::remove_all(base);
        return made;
    }();
    return files;
}

// One end of a TLS connection on a connected socket, handshake done; the
// socket is closed with it.
class TlsSession {
public:
    enum class Side { Client, Server };

    TlsSession(int socket, Side side)
        : fd(socket) {
        gnutls_certificate_allocate_credentials(&credentials);
        if (side == Side::Server) {
            const TlsFiles& files = tlsFiles();
            const gnutls_datum_t certificate{
                reinterpret_cast<unsigned char*>(const_cast<char*>(files.certificatePem.data())),
                static_cast<unsigned>(files.certificatePem.size())};
            const gnutls_datum_t key{
                reinterpret_cast<unsigned char*>(const_cast<char*>(files.keyPem.data())),
                static_cast<unsigned>(files.keyPem.size())};
            gnutls_certificate_set_x509_key_mem(credentials, &certificate, &key,
                                                GNUTLS_X509_FMT_PEM);
        }
        gnutls_init(&session, side == Side::Server ? GNUTLS_SERVER : GNUTLS_CLIENT);
        gnutls_set_default_priority(session);
        gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
        gnutls_transport_set_int(session, fd);
        int result = 0;
        do {
            result = gnutls_handshake(session);
        } while (result < 0 && gnutls_error_is_fatal(result) == 0);
        handshaken = result == 0;
    }
    ~TlsSession() {
        if (handshaken) {
            gnutls_bye(session, GNUTLS_SHUT_WR);
        }
        gnutls_deinit(session);
        gnutls_certificate_free_credentials(credentials);
        ::close(fd);
    }
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    bool ready() const { return handshaken; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = gnutls_record_send(session, bytes.data(), bytes.size());
            if (sent <= 0) {
                std::abort();
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // Up to size bytes; 0 at the end of the stream or on an error.
    std::size_t receive(char* buffer, std::size_t size) {
        ssize_t got = 0;
        do {
            got = gnutls_record_recv(session, buffer, size);
        } while (got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    // One HTTP message: headers, then as many body bytes as Content-Length
    // says; empty when the stream ended first.
    std::string receiveMessage() {
        std::string message;
        std::size_t end = std::string::npos;
        std::size_t length = 0;
        char buffer[16384];
        while (end == std::string::npos || message.size() < end + 4 + length) {
            const std::size_t got = receive(buffer, sizeof buffer);
            if (got == 0) {
                return {};
            }
            message.append(buffer, got);
            if (end == std::string::npos && (end = message.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t field = message.find("Content-Length: ");
                length = field != std::string::npos && field < end
                             ? std::strtoul(message.c_str() + field + 16, nullptr, 10)
                             : 0;
            }
        }
        return message;
    }

private:
    int fd;
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_session_t session = nullptr;
    bool handshaken = false;
};
