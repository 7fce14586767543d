#include "server/ScpiAnnouncement.h"

#include "server/AvahiLibrary.h"
#include "server/LoggableText.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <stdexcept>

namespace brenlow::server {

namespace {

// A DNS label's length.
constexpr std::size_t kLongestServiceName = 63;

constexpr const char* kNotAnnounced = "warning: the SCPI port is not announced on the network";

struct Where {
    AvahiIfIndex interface = AVAHI_IF_UNSPEC;
    AvahiProtocol protocol = AVAHI_PROTO_UNSPEC;
};

// The interface that holds address, or every interface when none does.
AvahiIfIndex interfaceOf(const asio::ip::address& address) {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return AVAHI_IF_UNSPEC;
    }
    AvahiIfIndex found = AVAHI_IF_UNSPEC;
    for (const ifaddrs* entry = interfaces; entry != nullptr && found == AVAHI_IF_UNSPEC;
         entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr) {
            continue;
        }
        const sockaddr* held = entry->ifa_addr;
        const bool same = (held->sa_family == AF_INET && address.is_v4() &&
                           std::memcmp(&reinterpret_cast<const sockaddr_in*>(held)->sin_addr,
                                       address.to_v4().to_bytes().data(), 4) == 0) ||
                          (held->sa_family == AF_INET6 && address.is_v6() &&
                           std::memcmp(&reinterpret_cast<const sockaddr_in6*>(held)->sin6_addr,
                                       address.to_v6().to_bytes().data(), 16) == 0);
        if (same) {
            found = static_cast<AvahiIfIndex>(if_nametoindex(entry->ifa_name));
        }
    }
    freeifaddrs(interfaces);
    return found != 0 ? found : AVAHI_IF_UNSPEC;
}

// IPv4's any address reaches IPv4 clients only; IPv6's takes both, as Linux
// binds it by default.
Where whereListening(const asio::ip::tcp::endpoint& endpoint) {
    const asio::ip::address address = endpoint.address();
    if (address.is_unspecified()) {
        return {AVAHI_IF_UNSPEC, address.is_v4() ? AVAHI_PROTO_INET : AVAHI_PROTO_UNSPEC};
    }
    return {interfaceOf(address), address.is_v4() ? AVAHI_PROTO_INET : AVAHI_PROTO_INET6};
}

} // namespace

bool announces(const asio::ip::tcp::endpoint& endpoint) {
    const asio::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return !asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).is_loopback();
    }
    return !address.is_loopback();
}

std::string serviceName(std::string_view name) {
    if (name.size() <= kLongestServiceName) {
        return std::string(name);
    }
    std::size_t end = kLongestServiceName;
    // Back to the first byte of the sequence the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(name.substr(0, end));
}

// Every call into Avahi after the start comes from its poll's thread: the
// callbacks run there, and the destructor stops the thread before it frees.
struct ScpiAnnouncement::Avahi {
    Avahi(const AvahiLibrary& loaded, AnnouncedService announced, LogSink sink)
        : library(loaded)
        , service(std::move(announced))
        , log(std::move(sink))
        , name(service.name)
        , where(whereListening(service.endpoint)) {}

    ~Avahi() {
        if (poll == nullptr) {
            return;
        }
        library.threadedPollStop(poll);
        if (client != nullptr) {
            library.clientFree(client);
        }
        library.threadedPollFree(poll);
    }

    void start() {
        poll = library.threadedPollNew();
        if (poll == nullptr) {
            log(std::string(kNotAnnounced) + ": Avahi's event loop cannot start");
            return;
        }
        if (!connect()) {
            return;
        }
        if (library.threadedPollStart(poll) < 0) {
            log(std::string(kNotAnnounced) + ": Avahi's event loop cannot start");
        }
    }

    // The client waits for a daemon that is not running yet; without a
    // system bus at all it cannot.
    bool connect() {
        int error = 0;
        client = library.clientNew(library.threadedPollGet(poll), AVAHI_CLIENT_NO_FAIL,
                                   &Avahi::clientChanged, this, &error);
        if (client == nullptr) {
            warn(error);
            return false;
        }
        return true;
    }

    void warn(int error) const {
        log(std::string(kNotAnnounced) + ": Avahi: " + library.strerror(error));
    }

    static void clientChanged(AvahiClient* changed, AvahiClientState state, void* self) {
        static_cast<Avahi*>(self)->clientChanged(changed, state);
    }

    void clientChanged(AvahiClient* changed, AvahiClientState state) {
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            publish(changed);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host's own name is being settled; the service follows it
            // once the daemon runs again.
            if (group != nullptr) {
                library.entryGroupReset(group);
            }
            break;
        case AVAHI_CLIENT_CONNECTING:
            if (!reconnecting) {
                log(std::string(kNotAnnounced) + " until the Avahi daemon starts");
            }
            break;
        case AVAHI_CLIENT_FAILURE:
            if (library.clientErrno(changed) == AVAHI_ERR_DISCONNECTED) {
                log("warning: the Avahi daemon stopped; the SCPI port is announced again once it "
                    "is back");
                // The group goes with its client.
                library.clientFree(changed);
                client = nullptr;
                group = nullptr;
                reconnecting = true;
                connect();
            } else {
                warn(library.clientErrno(changed));
            }
            break;
        }
    }

    static void groupChanged(AvahiEntryGroup* changed, AvahiEntryGroupState state, void* self) {
        static_cast<Avahi*>(self)->groupChanged(changed, state);
    }

    void groupChanged(AvahiEntryGroup* changed, AvahiEntryGroupState state) {
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            log("the SCPI port is announced on the network as \"" + loggableText(name) + "\" (" +
                kScpiServiceType + ")");
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Another on the network has the name: the next free one, in the
            // same group, as Avahi asks.
            rename();
            publish(library.entryGroupClient(changed));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            warn(library.clientErrno(library.entryGroupClient(changed)));
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }

    void rename() {
        char* next = library.alternativeServiceName(name.c_str());
        if (next != nullptr) {
            name = next;
            library.free(next);
        }
    }

    void publish(AvahiClient* running) {
        if (group == nullptr) {
            group = library.entryGroupNew(running, &Avahi::groupChanged, this);
            if (group == nullptr) {
                warn(library.clientErrno(running));
                return;
            }
        }
        // Each pair goes before those added already: the last first keeps the
        // record in the order given.
        AvahiStringList* txt = nullptr;
        for (auto pair = service.txt.rbegin(); pair != service.txt.rend(); ++pair) {
            txt = library.stringListAddPair(txt, pair->first.c_str(), pair->second.c_str());
        }
        int error = AVAHI_ERR_COLLISION;
        // A service of this machine's own with the name: the next free one.
        for (int tries = 0; error == AVAHI_ERR_COLLISION && tries < 10; ++tries) {
            if (tries > 0) {
                rename();
                library.entryGroupReset(group);
            }
            error = library.entryGroupAddService(group, where.interface, where.protocol, {},
                                                 name.c_str(), kScpiServiceType, nullptr, nullptr,
                                                 service.endpoint.port(), txt);
        }
        library.stringListFree(txt);
        if (error >= 0) {
            error = library.entryGroupCommit(group);
        }
        if (error < 0) {
            warn(error);
        }
    }

    const AvahiLibrary& library;
    const AnnouncedService service;
    const LogSink log;
    std::string name;
    const Where where;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    bool reconnecting = false;
};

ScpiAnnouncement::ScpiAnnouncement(AnnouncedService service, LogSink log) {
    const AvahiLibrary* library = nullptr;
    try {
        library = &avahiLibrary();
    } catch (const std::runtime_error& error) {
        log(std::string(kNotAnnounced) + ": " + error.what());
        return;
    }
    avahi = std::make_unique<Avahi>(*library, std::move(service), std::move(log));
    avahi->start();
}

ScpiAnnouncement::~ScpiAnnouncement() = default;

} // namespace brenlow::server
