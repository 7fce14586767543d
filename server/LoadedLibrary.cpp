/*
 * Opens a shared library at run time and turns the dynamic loader's own message into the exception
 * that callers see.
 */
#include "server/LoadedLibrary.h"

#include <string>
#include <system_error>

namespace brenlow::server {

void cannotLoad(const char* library) {
    // dlerror clears the message as it hands it over, so it is read once.
    const char* reason = dlerror();
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            std::string(library) + ": " +
                                (reason != nullptr ? reason : "not found"));
}

void* openLibrary(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        cannotLoad(library);
    }
    return handle;
}

} // namespace brenlow::server
