#include "server/HttpLibrary.h"

#include "server/LoadedLibrary.h"

namespace brenlow::server {

namespace {

// The soname of the library's 0.9 series, the one microhttpd.h describes.
constexpr const char* kLibraryName = "libmicrohttpd.so.12";
// The GnuTLS series gnutls.h describes, which Debian's libmicrohttpd links.
constexpr const char* kTlsLibraryName = "libgnutls.so.30";

template <typename Function> void loadIfThere(void* handle, Function& function, const char* name) {
    function = reinterpret_cast<Function>(handle != nullptr ? dlsym(handle, name) : nullptr);
}

HttpLibrary loadLibrary() {
    void* handle = openLibrary(kLibraryName);
    const auto load = [handle](auto& function, const char* name) {
        loadFunction(handle, function, name, kLibraryName);
    };
    HttpLibrary library{};
    load(library.startDaemon, "MHD_start_daemon");
    load(library.stopDaemon, "MHD_stop_daemon");
    load(library.isFeatureSupported, "MHD_is_feature_supported");
    load(library.connectionInfo, "MHD_get_connection_info");
    load(library.lookupConnectionValue, "MHD_lookup_connection_value");
    load(library.createResponseFromBuffer, "MHD_create_response_from_buffer");
    load(library.addResponseHeader, "MHD_add_response_header");
    load(library.queueResponse, "MHD_queue_response");
    load(library.destroyResponse, "MHD_destroy_response");
    load(library.queueBasicAuthFailure, "MHD_queue_basic_auth_fail_response");
    // Only the copy libmicrohttpd loaded: its sessions are that copy's.
    void* tls = dlopen(kTlsLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    loadIfThere(tls, library.setHandshakeHook, "gnutls_handshake_set_hook_function");
    loadIfThere(tls, library.sessionPointer, "gnutls_session_get_ptr");
    loadIfThere(tls, library.hmac, "gnutls_hmac_fast");
    // The handshake is followed only where its connection can be found.
    if (library.sessionPointer == nullptr) {
        library.setHandshakeHook = nullptr;
    }
    return library;
}

} // namespace

const HttpLibrary& httpLibrary() {
    static const HttpLibrary library = loadLibrary();
    return library;
}

} // namespace brenlow::server
