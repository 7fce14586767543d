#include "server/HttpLibrary.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

namespace brenlow::server {

namespace {

// The soname of the library's 0.9 series, the one microhttpd.h describes.
constexpr const char* kLibraryName = "libmicrohttpd.so.12";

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
    load(handle, library.connectionInfo, "MHD_get_connection_info");
    load(handle, library.lookupConnectionValue, "MHD_lookup_connection_value");
    load(handle, library.createResponseFromBuffer, "MHD_create_response_from_buffer");
    load(handle, library.addResponseHeader, "MHD_add_response_header");
    load(handle, library.queueResponse, "MHD_queue_response");
    load(handle, library.destroyResponse, "MHD_destroy_response");
    return library;
}

} // namespace

const HttpLibrary& httpLibrary() {
    static const HttpLibrary library = loadLibrary();
    return library;
}

} // namespace brenlow::server
