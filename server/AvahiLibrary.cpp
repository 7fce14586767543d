#include "server/AvahiLibrary.h"

#include "server/LoadedLibrary.h"

namespace brenlow::server {

namespace {

// The sonames of Avahi's 0.6 to 0.8 series, the ones the headers describe.
constexpr const char* kClientLibrary = "libavahi-client.so.3";
constexpr const char* kCommonLibrary = "libavahi-common.so.3";

AvahiLibrary loadLibrary() {
    void* client = openLibrary(kClientLibrary);
    void* common = openLibrary(kCommonLibrary);
    const auto fromClient = [client](auto& function, const char* name) {
        loadFunction(client, function, name, kClientLibrary);
    };
    const auto fromCommon = [common](auto& function, const char* name) {
        loadFunction(common, function, name, kCommonLibrary);
    };
    AvahiLibrary library{};
    fromCommon(library.threadedPollNew, "avahi_threaded_poll_new");
    fromCommon(library.threadedPollGet, "avahi_threaded_poll_get");
    fromCommon(library.threadedPollStart, "avahi_threaded_poll_start");
    fromCommon(library.threadedPollStop, "avahi_threaded_poll_stop");
    fromCommon(library.threadedPollFree, "avahi_threaded_poll_free");
    fromClient(library.clientNew, "avahi_client_new");
    fromClient(library.clientFree, "avahi_client_free");
    fromClient(library.clientErrno, "avahi_client_errno");
    fromClient(library.entryGroupNew, "avahi_entry_group_new");
    fromClient(library.entryGroupAddService, "avahi_entry_group_add_service_strlst");
    fromClient(library.entryGroupCommit, "avahi_entry_group_commit");
    fromClient(library.entryGroupReset, "avahi_entry_group_reset");
    fromClient(library.entryGroupClient, "avahi_entry_group_get_client");
    fromCommon(library.stringListAddPair, "avahi_string_list_add_pair");
    fromCommon(library.stringListFree, "avahi_string_list_free");
    fromCommon(library.alternativeServiceName, "avahi_alternative_service_name");
    fromCommon(library.free, "avahi_free");
    fromCommon(library.strerror, "avahi_strerror");
    return library;
}

} // namespace

const AvahiLibrary& avahiLibrary() {
    static const AvahiLibrary library = loadLibrary();
    return library;
}

} // namespace brenlow::server
