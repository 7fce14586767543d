// libmicrohttpd, loaded when a metrics port opens rather than with brenlow
// (server/LoadedLibrary.h): the library brings GnuTLS and its dependencies.
#pragma once

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <microhttpd.h>

namespace brenlow::server {

// The functions the metrics server calls, with the libraries' own types.
struct HttpLibrary {
    decltype(&MHD_start_daemon) startDaemon;
    decltype(&MHD_stop_daemon) stopDaemon;
    decltype(&MHD_is_feature_supported) isFeatureSupported;
    decltype(&MHD_get_connection_info) connectionInfo;
    decltype(&MHD_lookup_connection_value) lookupConnectionValue;
    decltype(&MHD_create_response_from_buffer) createResponseFromBuffer;
    decltype(&MHD_add_response_header) addResponseHeader;
    decltype(&MHD_queue_response) queueResponse;
    decltype(&MHD_destroy_response) destroyResponse;
    decltype(&MHD_queue_basic_auth_fail_response) queueBasicAuthFailure;
    // From the GnuTLS that libmicrohttpd brought, when it brought one: the
    // TLS handshake's progress, and a keyed digest. Null without it.
    decltype(&gnutls_handshake_set_hook_function) setHandshakeHook;
    decltype(&gnutls_session_get_ptr) sessionPointer;
    decltype(&gnutls_hmac_fast) hmac;
};

// The library, loaded at the first call and kept; throws std::system_error
// naming the library when it or one of its functions cannot be loaded.
const HttpLibrary& httpLibrary();

} // namespace brenlow::server
