#include "server/HttpLibrary.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

namespace brenlow::server {

namespace {

// The soname of the library's 0.9 series, the one microhttpd.h describes.
constexpr const char* kLibraryName = "libmicrohttpd.so.12";
// The GnuTLS series gnutls.h describes, which Debian's libmicrohttpd links.
constexpr const char* kTlsLibraryName = "libgnutls.so.30";

[[noreturn]] void cannotLoad(const char* what) {
    const char* reason = dlerror();
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            std::string(what) + ": " + (reason != nullptr ? reason : "not found"));
}

template <typename Function> void load(void* handle, Function& function, const char* name) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        cannotLoad(kLibraryName);
    }
    function = reinterpret_cast<Function>(symbol);
}

template <typename Function> void loadIfThere(void* handle, Function& function, const char* name) {
    function = reinterpret_cast<Function>(handle != nullptr ? dlsym(handle, name) : nullptr);
}

HttpLibrary loadLibrary() {
    // Never closed: the daemon's thread runs the library's code until the
    // process ends.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        cannotLoad(kLibraryName);
    }
    HttpLibrary library{};
    load(handle, library.startDaemon, "MHD_start_daemon");
    load(handle, library.stopDaemon, "MHD_stop_daemon");
    load(handle, library.isFeatureSupported, "MHD_is_feature_supported");
    load(handle, library.connectionInfo, "MHD_get_connection_info");
    load(handle, library.lookupConnectionValue, "MHD_lookup_connection_value");
    load(handle, library.createResponseFromBuffer, "MHD_create_response_from_buffer");
    load(handle, library.addResponseHeader, "MHD_add_response_header");
    load(handle, library.queueResponse, "MHD_queue_response");
    load(handle, library.destroyResponse, "MHD_destroy_response");
    load(handle, library.basicAuthCredentials, "MHD_basic_auth_get_username_password");
    load(handle, library.queueBasicAuthFailure, "MHD_queue_basic_auth_fail_response");
    load(handle, library.free, "MHD_free");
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
