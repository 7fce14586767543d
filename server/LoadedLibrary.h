// Libraries that brenlow serve loads when it first needs them rather than
// with brenlow: each would slow every brenlow command's start down, a
// script's `brenlow read` as much as `brenlow serve`.
#pragma once

#include <dlfcn.h>

namespace brenlow::server {

// Throws std::system_error naming the library and the loader's reason.
[[noreturn]] void cannotLoad(const char* library);

// The library by its soname, kept for the life of the process: threads may
// run its code until the process ends. Throws as cannotLoad.
void* openLibrary(const char* library);

// Sets function to the library's symbol name; throws as cannotLoad.
template <typename Function>
void loadFunction(void* handle, Function& function, const char* name, const char* library) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        cannotLoad(library);
    }
    function = reinterpret_cast<Function>(symbol);
}

} // namespace brenlow::server
