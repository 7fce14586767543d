#include "server/AvahiLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace brenlow::server {

namespace {

// The sonames of Avahi's 0.6 to 0.8 series, the ones the headers describe.
constexpr const char* kClientLibrary = "libavahi-client.so.3";
constexpr const char* kCommonLibrary = "libavahi-common.so.3";

// dlerror() names the library or the function that is missing.
[[noreturn]] void cannotLoad(const char* library) {
    const char* reason = dlerror();
    throw std::runtime_error(reason != nullptr ? reason : std::string(library) + ": not found");
}

void* open(const char* library) {
    // Never closed: the poll's thread runs the library's code until the
    // announcement ends, and a library unloaded and loaded again gains
    // nothing.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        cannotLoad(library);
    }
    return handle;
}

template <typename Function>
void load(void* handle, const char* library, Function& function, const char* name) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        cannotLoad(library);
    }
    function = reinterpret_cast<Function>(symbol);
}

AvahiLibrary loadLibrary() {
    void* client = open(kClientLibrary);
    void* common = open(kCommonLibrary);
    AvahiLibrary library{};
    load(common, kCommonLibrary, library.threadedPollNew, "avahi_threaded_poll_new");
    load(common, kCommonLibrary, library.threadedPollGet, "avahi_threaded_poll_get");
    load(common, kCommonLibrary, library.threadedPollStart, "avahi_threaded_poll_start");
    load(common, kCommonLibrary, library.threadedPollStop, "avahi_threaded_poll_stop");
    load(common, kCommonLibrary, library.threadedPollFree, "avahi_threaded_poll_free");
    load(client, kClientLibrary, library.clientNew, "avahi_client_new");
    load(client, kClientLibrary, library.clientFree, "avahi_client_free");
    load(client, kClientLibrary, library.clientErrno, "avahi_client_errno");
    load(client, kClientLibrary, library.entryGroupNew, "avahi_entry_group_new");
    load(client, kClientLibrary, library.entryGroupAddService,
         "avahi_entry_group_add_service_strlst");
    load(client, kClientLibrary, library.entryGroupCommit, "avahi_entry_group_commit");
    load(client, kClientLibrary, library.entryGroupReset, "avahi_entry_group_reset");
    load(client, kClientLibrary, library.entryGroupClient, "avahi_entry_group_get_client");
    load(common, kCommonLibrary, library.stringListAddPair, "avahi_string_list_add_pair");
    load(common, kCommonLibrary, library.stringListFree, "avahi_string_list_free");
    load(common, kCommonLibrary, library.alternativeServiceName, "avahi_alternative_service_name");
    load(common, kCommonLibrary, library.free, "avahi_free");
    load(common, kCommonLibrary, library.strerror, "avahi_strerror");
    return library;
}

} // namespace

const AvahiLibrary& avahiLibrary() {
    static const AvahiLibrary library = loadLibrary();
    return library;
}

} // namespace brenlow::server
