/*
 * Turns a web configuration file into the settings a metrics server is handed. The path runs from
 * loadWebConfig through readBounded to parseWebConfig, which walks the YAML nodes section by
 * section, and then back to loadWebConfig, which reads the certificate and key the file names.
 * Inside the walk a problem is thrown as ConfigProblem with the mark of the offending node, and
 * parseWebConfig alone catches it and turns the mark into a line number. Elsewhere a problem
 * travels as the second alternative of a variant. Nodes and views of their text belong to the
 * YamlDocument's current document, so whatever outlives the walk is copied into strings.
 */
#include "server/WebConfig.h"

#include "server/LoggableText.h"
#include "server/YamlLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace brenlow::server {

namespace {

// What is wrong with the file, carried out of the nested reads, and where.
struct ConfigProblem {
    // Copied out of the node, so it can still be turned into a line after the node's document is
    // gone.
    yaml_mark_t mark;
    std::string text;
};

using Node = const yaml_node_t*;

// Never returns, so a function with a result may end in a call to it. An empty where, used for the
// top level and for a second document, leaves out the prefix and its colon.
[[noreturn]] void refuse(Node node, std::string_view where, const std::string& what) {
    throw ConfigProblem{node->start_mark, std::string(where) + (where.empty() ? "" : ": ") + what};
}

std::string quoted(std::string_view text) {
    return "'" + loggableText(text) + "'";
}

// The node must be a scalar, since data is a union that the node's type selects. The length is
// taken from libyaml rather than from a terminating zero, so a NUL byte inside the value is kept
// and can be noticed later. The view is good only until the document is replaced or destroyed.
std::string_view scalarView(Node node) {
    return {reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length};
}

// YAML's null: an empty or ~ or null value, unquoted.
bool isNull(Node node) {
    // The style decides as much as the text: a quoted "null" or "" is a string, and only the plain
    // spelling is a null.
    if (node->type != YAML_SCALAR_NODE || node->data.scalar.style != YAML_PLAIN_SCALAR_STYLE) {
        return false;
    }
    const std::string_view text = scalarView(node);
    return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

std::string scalarText(Node node, std::string_view where) {
    if (node->type != YAML_SCALAR_NODE) {
        refuse(node, where, "not a single value");
    }
    return std::string(scalarView(node));
}

// The key and value nodes of a mapping, in the file's order.
std::vector<std::pair<Node, Node>> pairsOf(YamlDocument& document, Node node) {
    // The node must be a mapping, which callers check first. The file's pairs hold node numbers
    // that the document resolves to pointers. Repeated keys all stay in the list, so that callers
    // can refuse the second one at its own line.
    std::vector<std::pair<Node, Node>> pairs;
    for (const yaml_node_pair_t* pair = node->data.mapping.pairs.start;
         pair < node->data.mapping.pairs.top; ++pair) {
        pairs.emplace_back(document.node(pair->key), document.node(pair->value));
    }
    return pairs;
}

// A key the format knows that this server does not honour, and why.
struct NotServed {
    std::string_view key;
    std::string_view why;
};

// Checks that node is a map whose keys are each known once; returns the
// keys with their values.
std::map<std::string, Node> keysOf(YamlDocument& document, Node node, std::string_view where,
                                   std::initializer_list<std::string_view> known,
                                   std::initializer_list<NotServed> notServed = {}) {
    // A section left empty is a scalar and would be refused here, so tlsConfig and httpConfig test
    // isNull before they call.
    if (node->type != YAML_MAPPING_NODE) {
        refuse(node, where, "not a mapping of keys to values");
    }
    std::map<std::string, Node> values;
    for (const auto& [keyNode, value] : pairsOf(document, node)) {
        if (keyNode->type != YAML_SCALAR_NODE) {
            refuse(keyNode, where, "a key that is not a plain word");
        }
        const std::string key(scalarView(keyNode));
        // Looked up before the known keys, so that a key the format does have is answered with the
        // reason it is not served instead of being called unknown.
        const auto unserved = std::find_if(notServed.begin(), notServed.end(),
                                           [&](const NotServed& row) { return row.key == key; });
        if (unserved != notServed.end()) {
            refuse(keyNode, where,
                   quoted(key) + " is not supported by brenlow serve (" +
                       std::string(unserved->why) + ")");
        }
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            refuse(keyNode, where, "unknown key " + quoted(key));
        }
        // emplace keeps the first value and reports the clash. The error carries the second key's
        // node, so the line named is that of the repetition.
        if (!values.emplace(key, value).second) {
            refuse(keyNode, where, quoted(key) + " given twice");
        }
    }
    return values;
}

// YAML 1.1's booleans, as the exporters' YAML library reads them.
bool booleanValue(Node node, std::string_view where) {
    // The style is not looked at, so a quoted "yes" counts like a plain one. The words are
    // compared exactly: "tRUE" matches neither list and is refused.
    const std::string text = scalarText(node, where);
    for (const char* word :
         {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON", "y", "Y"}) {
        if (text == word) {
            return true;
        }
    }
    for (const char* word :
         {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF", "n", "N"}) {
        if (text == word) {
            return false;
        }
    }
    refuse(node, where, quoted(text) + " is neither true nor false");
}

int tlsVersion(Node node, std::string_view where) {
    // The values follow one another without a gap and rise with the version. The comparison of
    // minimum and maximum in tlsConfig and the countdown in tlsPriorities both depend on that.
    constexpr std::array kVersions{std::pair{"TLS10", 0x0301}, std::pair{"TLS11", 0x0302},
                                   std::pair{"TLS12", 0x0303}, std::pair{"TLS13", 0x0304}};
    const std::string text = scalarText(node, where);
    for (const auto& [name, version] : kVersions) {
        if (text == name) {
            return version;
        }
    }
    refuse(node, where, quoted(text) + " is not TLS10, TLS11, TLS12 or TLS13");
}

// "$2y$10$" and 53 characters of bcrypt's base 64: salt and digest.
bool isBcryptHash(std::string_view hash) {
    constexpr std::string_view kAlphabet =
        "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The length is tested first, which keeps the fixed positions after it within the text. In
    // "$2y$10$" the variant letter is at 2, the cost at 4 and 5, and the dollar signs at 0, 3 and
    // 6.
    if (hash.size() != 60 || hash[0] != '$' || hash[1] != '2' ||
        std::string_view("aby").find(hash[2]) == std::string_view::npos || hash[3] != '$' ||
        hash[6] != '$') {
        return false;
    }
    const std::string_view cost = hash.substr(4, 2);
    // Once both characters are known to be digits, comparing them as text orders them as numbers:
    // "09" is below "10", and "32" is above "31".
    if (!std::all_of(cost.begin(), cost.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        cost < "04" || cost > "31") {
        return false;
    }
    // The 53 characters left of the 60 after the seven of the prefix. Only the form is checked;
    // whether any password matches the hash is not known here.
    const std::string_view rest = hash.substr(7);
    return rest.find_first_not_of(kAlphabet) == std::string_view::npos;
}

WebConfigFile::Tls tlsConfig(YamlDocument& document, Node node) {
    constexpr std::string_view kWhere = "tls_server_config";
    // Starts with the defaults of WebConfigFile::Tls, and keys given in the file overwrite them.
    // With no files named, certFile stays empty, which settingsOf takes to mean no TLS.
    WebConfigFile::Tls tls;
    if (isNull(node)) {
        return tls;
    }
    const auto keys = keysOf(document, node, kWhere,
                             {"cert_file", "key_file", "min_version", "max_version",
                              "client_auth_type", "prefer_server_cipher_suites"},
                             {{"client_ca_file", "client certificates are not asked for"},
                              {"client_allowed_sans", "client certificates are not asked for"},
                              {"cipher_suites", "GnuTLS's own choice of ciphers is used"},
                              {"curve_preferences", "GnuTLS's own choice of curves is used"}});
    // A file name as given, which the system is handed whole.
    const auto fileName = [&](const char* key) {
        // A key that is absent and a key with an empty value both give an empty name, so the
        // pairing check below treats them alike.
        const auto found = keys.find(key);
        if (found == keys.end()) {
            return std::string();
        }
        std::string name = scalarText(found->second, kWhere);
        // The name reaches open() as a C string, which would end at the NUL and name some other,
        // shorter path.
        if (name.find('\0') != std::string::npos) {
            refuse(found->second, kWhere,
                   std::string(key) + " holds a NUL byte, which no file name can");
        }
        return name;
    };
    tls.certFile = fileName("cert_file");
    tls.keyFile = fileName("key_file");
    // Both names or neither. After this a certFile that is not empty promises the same of keyFile,
    // and loadWebConfig relies on it when it looks at the first character of each.
    if (tls.certFile.empty() != tls.keyFile.empty()) {
        refuse(node, kWhere,
               tls.certFile.empty() ? "key_file without cert_file" : "cert_file without key_file");
    }
    if (const auto found = keys.find("min_version"); found != keys.end()) {
        tls.minVersion = tlsVersion(found->second, kWhere);
    }
    if (const auto found = keys.find("max_version"); found != keys.end()) {
        tls.maxVersion = tlsVersion(found->second, kWhere);
    }
    // Compared after the defaults are in place, so one key alone can clash: max_version TLS11
    // gives 0x0302 against the default minimum 0x0303 and is refused. It also ensures that
    // tlsPriorities adds at least one version.
    if (tls.minVersion > tls.maxVersion) {
        refuse(node, kWhere, "min_version is above max_version");
    }
    if (const auto found = keys.find("client_auth_type"); found != keys.end()) {
        const std::string type = scalarText(found->second, kWhere);
        if (type != "NoClientCert") {
            refuse(found->second, kWhere,
                   "client_auth_type " + quoted(type) +
                       " is not supported by brenlow serve (only NoClientCert: client "
                       "certificates are not asked for)");
        }
    }
    if (const auto found = keys.find("prefer_server_cipher_suites"); found != keys.end()) {
        tls.preferServerCiphers = booleanValue(found->second, kWhere);
    }
    return tls;
}

void httpConfig(YamlDocument& document, Node node) {
    constexpr std::string_view kWhere = "http_server_config";
    if (isNull(node)) {
        return;
    }
    const auto keys =
        keysOf(document, node, kWhere, {"http2"}, {{"headers", "no response headers are added"}});
    if (const auto found = keys.find("http2"); found != keys.end()) {
        // Called for its check alone: a value that is no boolean is refused, and the result is
        // dropped because neither answer changes a setting.
        booleanValue(found->second, kWhere);
    }
}

std::map<std::string, std::string> users(YamlDocument& document, Node node) {
    constexpr std::string_view kWhere = "basic_auth_users";
    if (isNull(node)) {
        return {};
    }
    // The keys here are names the file's writer chooses, so keysOf with its fixed list does not
    // fit, and the checks for a mapping and for repeats are made here.
    if (node->type != YAML_MAPPING_NODE) {
        refuse(node, kWhere, "not a mapping of user names to bcrypt hashes");
    }
    std::map<std::string, std::string> hashes;
    for (const auto& [userNode, hashNode] : pairsOf(document, node)) {
        // The control character test below casts to unsigned because char may be signed: bytes
        // from 0x80 up, as in a UTF-8 name, would otherwise be negative and count as below 0x20.
        const std::string user = scalarText(userNode, kWhere);
        // Basic authentication sends "user:password": a colon ends the name.
        if (user.empty() || user.find(':') != std::string::npos ||
            std::any_of(user.begin(), user.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
            refuse(userNode, kWhere,
                   "user name " + quoted(user) +
                       ": empty, or holds a colon or a control character");
        }
        const std::string hash = scalarText(hashNode, kWhere);
        if (!isBcryptHash(hash)) {
            refuse(hashNode, kWhere,
                   "user " + quoted(user) +
                       ": not a bcrypt hash ($2y$, $2b$ or $2a$, cost 04 to 31)");
        }
        // A repeated name is refused rather than letting the first or the last hash win unnoticed.
        if (!hashes.emplace(user, hash).second) {
            refuse(userNode, kWhere, "user " + quoted(user) + " given twice");
        }
    }
    return hashes;
}

// The settings of the file's document, whose root is not empty.
WebConfigFile settingsOf(YamlDocument& document, Node root) {
    WebConfigFile config;
    const auto keys =
        keysOf(document, root, "", {"tls_server_config", "http_server_config", "basic_auth_users"});
    if (const auto found = keys.find("tls_server_config"); found != keys.end()) {
        WebConfigFile::Tls tls = tlsConfig(document, found->second);
        // The section is checked in full either way, but config.tls is set only when a certificate
        // is named. A section with min_version alone leaves it empty.
        if (!tls.certFile.empty()) {
            config.tls = std::move(tls);
        }
    }
    if (const auto found = keys.find("http_server_config"); found != keys.end()) {
        httpConfig(document, found->second);
    }
    if (const auto found = keys.find("basic_auth_users"); found != keys.end()) {
        config.users = users(document, found->second);
    }
    return config;
}

// Where and why libyaml could not read the text.
std::string yamlProblem(const YamlDocument& document) {
    return "line " + std::to_string(document.problemLine()) + ": " + document.problem();
}

// The file's text within its bound, or why not.
std::variant<std::string, std::string> readBounded(const std::string& path, std::size_t bound) {
    // Both alternatives of the result are strings, so they are built and told apart by index: 0 is
    // the text, 1 the problem. Asking for one by type would not compile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::variant<std::string, std::string>(std::in_place_index<1>, std::strerror(errno));
    }
    struct stat st {};
    std::string text;
    std::string problem;
    // Asked of the open descriptor and not of the path, so the file examined is the one that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else {
        // One byte past the bound tells a file that is too long, whatever
        // its size said when it was opened.
        text.resize(bound + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            // One call may give fewer bytes than asked for, so reading goes on after the bytes
            // already there until the end, an error or a full buffer. A call interrupted by a
            // signal is simply repeated.
            const ssize_t read = ::read(fd, text.data() + got, text.size() - got);
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read < 0) {
                // Turned into text at once, since the close below may change errno.
                problem = std::strerror(errno);
                break;
            }
            if (read == 0) {
                break;
            }
            got += static_cast<std::size_t>(read);
        }
        text.resize(got);
        // With a bound of 65536 the buffer holds 65537 bytes. A file of exactly 65536 passes, and
        // one byte more fills the buffer and gives "longer than 64 KiB".
        if (problem.empty() && got > bound) {
            problem = "longer than " + std::to_string(bound / 1024) + " KiB";
        }
    }
    ::close(fd);
    if (!problem.empty()) {
        return std::variant<std::string, std::string>(std::in_place_index<1>, problem);
    }
    return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(text));
}

std::string folderOf(const std::string& path) {
    // The slash stays on the result so that a file name can be appended directly: "conf/web.yml"
    // gives "conf/", "/web.yml" gives "/". A bare "web.yml" gives nothing, which leaves names
    // relative to the working directory.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::variant<WebConfigFile, std::string> parseWebConfig(std::string_view text) {
    // Loads the first document on construction. It keeps a view of the text, which must stay in
    // place until this function returns.
    YamlDocument document(text);
    if (!document.loaded()) {
        return yamlProblem(document);
    }
    WebConfigFile config;
    try {
        // An empty text has no root and a file of comments or a lone ~ has none or a null one;
        // either way the result is the default settings, with no TLS and no users.
        if (const Node root = document.root(); root != nullptr && !isNull(root)) {
            // Must be complete before the next document is loaded, because loading frees the
            // nodes. The settings hold copies and remain.
            config = settingsOf(document, root);
        }
        // Read to its end: the settings of a document after the first would
        // go unheeded, and text there that is no YAML unseen.
        while (document.loadNext()) {
            const Node next = document.root();
            // A successful load without a root marks the end of the text. This is the one way to
            // return settings.
            if (next == nullptr) {
                return config;
            }
            // Further documents that are null, such as one left by a trailing "---", carry no
            // settings and are passed over.
            if (!isNull(next)) {
                refuse(next, "", "a second document (the settings are all in one)");
            }
        }
    } catch (const ConfigProblem& problem) {
        return "line " + std::to_string(document.lineOf(problem.mark)) + ": " + problem.text;
    }
    // Reached when a later load fails. The settings already gathered are dropped, and the YAML
    // problem is returned instead.
    return yamlProblem(document);
}

std::string tlsPriorities(const WebConfigFile::Tls& tls) {
    std::string priorities = "NORMAL:-VERS-ALL";
    // Every version is first taken out and those from maximum down to minimum, both included, are
    // put back. Subtracting 0x0301 gives the digit after the point: 0x0304 becomes TLS1.3 and
    // 0x0301 becomes TLS1.0.
    for (int version = tls.maxVersion; version >= tls.minVersion; --version) {
        priorities += ":+VERS-TLS1." + std::to_string(version - 0x0301);
    }
    return priorities + (tls.preferServerCiphers ? ":%SERVER_PRECEDENCE" : "");
}

std::variant<WebSettings, std::string> loadWebConfig(const std::string& path) {
    const auto text = readBounded(path, kLongestWebConfigBytes);
    if (text.index() == 1) {
        return path + ": " + std::get<1>(text);
    }
    auto parsed = parseWebConfig(std::get<0>(text));
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return path + ": " + *problem;
    }
    WebConfigFile& config = std::get<WebConfigFile>(parsed);
    WebSettings settings;
    settings.users = std::move(config.users);
    if (config.tls) {
        WebSettings::Tls tls;
        tls.priorities = tlsPriorities(*config.tls);
        // Each file name is paired with the string that receives its contents, so both go through
        // the same steps. An absolute name is used as it is; "server.crt" named in "conf/web.yml"
        // is read from "conf/server.crt".
        for (const auto& [file, pem] : {std::pair{&config.tls->certFile, &tls.certificatePem},
                                        std::pair{&config.tls->keyFile, &tls.keyPem}}) {
            // As the exporters read them: relative to the file's folder.
            const std::string named = file->front() == '/' ? *file : folderOf(path) + *file;
            const auto read = readBounded(named, kLongestKeyFileBytes);
            if (read.index() == 1) {
                // Names the configuration file first and then the file it led to. The first
                // failure ends the load, so no settings with half a key pair are returned.
                return path + ": " + named + ": " + std::get<1>(read);
            }
            *pem = std::get<0>(read);
        }
        // Set once both files are read. Their contents are handed on as read, without a look at
        // whether they are PEM.
        settings.tls = std::move(tls);
    }
    return settings;
}

} // namespace brenlow::server
