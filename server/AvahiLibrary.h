// libavahi-client, loaded when the SCPI port is announced rather than with
// brenlow: the library brings D-Bus and its dependencies, whose loading would
// slow every brenlow command down, and a server on loopback, which announces
// nothing, never needs it.
#pragma once

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

namespace brenlow::server {

// The functions the announcement calls, with the libraries' own types.
struct AvahiLibrary {
    decltype(&avahi_threaded_poll_new) threadedPollNew;
    decltype(&avahi_threaded_poll_get) threadedPollGet;
    decltype(&avahi_threaded_poll_start) threadedPollStart;
    decltype(&avahi_threaded_poll_stop) threadedPollStop;
    decltype(&avahi_threaded_poll_free) threadedPollFree;
    decltype(&avahi_client_new) clientNew;
    decltype(&avahi_client_free) clientFree;
    decltype(&avahi_client_errno) clientErrno;
    decltype(&avahi_entry_group_new) entryGroupNew;
    decltype(&avahi_entry_group_add_service_strlst) entryGroupAddService;
    decltype(&avahi_entry_group_commit) entryGroupCommit;
    decltype(&avahi_entry_group_reset) entryGroupReset;
    decltype(&avahi_entry_group_get_client) entryGroupClient;
    decltype(&avahi_string_list_add_pair) stringListAddPair;
    decltype(&avahi_string_list_free) stringListFree;
    decltype(&avahi_alternative_service_name) alternativeServiceName;
    decltype(&avahi_free) free;
    decltype(&avahi_strerror) strerror;
};

// The libraries, loaded at the first call and kept; throws std::runtime_error
// naming the library or the function that cannot be loaded.
const AvahiLibrary& avahiLibrary();

} // namespace brenlow::server
