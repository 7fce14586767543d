// The web configuration file of the Prometheus exporters as brenlow serve
// reads it: what each key gives, every key refused with its line, and the
// files it names read within their bounds.
#include "server/WebConfig.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using brenlow::server::loadWebConfig;
using brenlow::server::parseWebConfig;
using brenlow::server::WebConfigFile;
using brenlow::server::WebSettings;

// Sixty characters long, in the $2y$ form. The refused rows are cut from it: substr(0, 59) drops
// just the last character, and substr(6) drops "$2y$10" so that a cost of 03 can be put in front
// of the rest. A replacement must keep that layout, or those rows would be refused for another
// reason than the one they name.
const std::string kHash = "$2y$10$ePwFU.hZj6ah9aS3D2HLq.Vd6.pfVlQaQdMNBOx0gHrSgGbxhD6zC";
// Differs from kHash in both prefix ($2b$) and cost. Its cost, 04, is the least that the refusal
// message allows, so the row using it also checks the lower bound from the accepted side.
const std::string kOtherHash = "$2b$04$abcdefghijklmnopqrstuuqflPDzB6gcMhKa1rZqKiun2YGL5sa2u";

// A text that must parse, with the settings it must give.
struct ParsedRow {
    std::string name;
    std::string text;
    // Without a value the text must give no TLS at all, and the comparison of the single TLS
    // fields is skipped.
    std::optional<WebConfigFile::Tls> tls;
    // Compared as a whole, so a user too many fails a row just as a missing one does.
    std::map<std::string, std::string> users;
};

// GoogleTest finds this through the namespace of ParsedRow and prints the row's name when a test
// fails, where it would otherwise dump the bytes of the struct.
void PrintTo(const ParsedRow& row, std::ostream* os) {
    *os << row.name;
}

// The rows run as the suite "WebConfig/WebConfigText". The prefix keeps them apart from the plain
// TEST of the same suite name below, which has another fixture class; GoogleTest refuses two
// fixture classes in one suite.
class WebConfigText : public testing::TestWithParam<ParsedRow> {};

TEST_P(WebConfigText, GivesItsSettings) {
    const ParsedRow& row = GetParam();
    // The result holds either the settings or, as a std::string, the message of the refusal.
    const auto parsed = parseWebConfig(row.text);
    // Has to end the test on failure, because the std::get below would throw on the other
    // alternative. The message after << is evaluated only when the assertion fails, so getting the
    // string there does not throw on success.
    ASSERT_TRUE(std::holds_alternative<WebConfigFile>(parsed)) << std::get<std::string>(parsed);
    const WebConfigFile& config = std::get<WebConfigFile>(parsed);
    // Comes before the fields and ends the test on a mismatch: once row.tls has a value,
    // config.tls has one too and can be dereferenced.
    ASSERT_EQ(config.tls.has_value(), row.tls.has_value());
    if (row.tls) {
        EXPECT_EQ(config.tls->certFile, row.tls->certFile);
        EXPECT_EQ(config.tls->keyFile, row.tls->keyFile);
        EXPECT_EQ(config.tls->minVersion, row.tls->minVersion);
        EXPECT_EQ(config.tls->maxVersion, row.tls->maxVersion);
        EXPECT_EQ(config.tls->preferServerCiphers, row.tls->preferServerCiphers);
    }
    EXPECT_EQ(config.users, row.users);
}

// The defaults are what a section with nothing but the two files must give: 0x0303 is TLS 1.2 and
// 0x0304 is TLS 1.3, the numbers the protocol itself uses, with the server's order of ciphers
// preferred.
WebConfigFile::Tls tls(int minVersion = 0x0303, int maxVersion = 0x0304,
                       bool preferServerCiphers = true) {
    // The two file names are those in kTlsKeys, so a row built on that text can expect this value.
    return {"server.crt", "server.key", minVersion, maxVersion, preferServerCiphers};
}

const std::string kTlsKeys =
    "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n";

// Each row's name becomes part of a test name, so names must be unique within the suite and hold
// no spaces or punctuation. The version row is the one that leaves the defaults: TLS13 for both
// ends gives 0x0304 twice, and false turns off the server's cipher order. The last row shows that
// further documents are accepted as long as they are empty; the refused rows below have the case
// of one with content.
INSTANTIATE_TEST_SUITE_P(
    WebConfig, WebConfigText,
    testing::Values(
        ParsedRow{"EmptyFileServesPlainHttp", "", std::nullopt, {}},
        ParsedRow{"CommentsOnly", "# nothing yet\n", std::nullopt, {}},
        ParsedRow{"TlsWithTheExportersDefaults", kTlsKeys, tls(), {}},
        // As the exporters take it: a TLS section without files is none.
        ParsedRow{"TlsSectionWithoutFilesIsPlainHttp",
                  "tls_server_config:\n  min_version: TLS13\n",
                  std::nullopt,
                  {}},
        ParsedRow{"VersionsAndCipherOrder",
                  kTlsKeys + "  min_version: TLS13\n  max_version: TLS13\n  client_auth_type: "
                             "NoClientCert\n  prefer_server_cipher_suites: false\n",
                  tls(0x0304, 0x0304, false),
                  {}},
        ParsedRow{"UsersAlone",
                  "basic_auth_users:\n  prometheus: " + kHash + "\n  'grafana agent': '" +
                      kOtherHash + "'\n",
                  std::nullopt,
                  {{"prometheus", kHash}, {"grafana agent", kOtherHash}}},
        ParsedRow{"Http2IsAcceptedEitherWay",
                  "http_server_config:\n  http2: true\nbasic_auth_users:\n  p: " + kHash + "\n",
                  std::nullopt,
                  {{"p", kHash}}},
        ParsedRow{"EmptyUsersSection", "basic_auth_users:\n", std::nullopt, {}},
        ParsedRow{"EmptyDocumentsAfterTheFirst",
                  "basic_auth_users:\n  p: " + kHash + "\n---\n...\n---\n",
                  std::nullopt,
                  {{"p", kHash}}}),
    rowName<ParsedRow>);

// A view of no bytes may have no pointer at all, which libyaml refuses.
TEST(WebConfigText, ViewOfNoBytesIsAnEmptyFile) {
    // The row with an empty text cannot stand in for this one: a std::string has a valid data()
    // even when empty, while the data() of a default string_view is null.
    const auto parsed = parseWebConfig(std::string_view());
    ASSERT_TRUE(std::holds_alternative<WebConfigFile>(parsed)) << std::get<std::string>(parsed);
    EXPECT_FALSE(std::get<WebConfigFile>(parsed).tls.has_value());
    EXPECT_TRUE(std::get<WebConfigFile>(parsed).users.empty());
}

// A text that must be refused, with the whole message expected for it.
struct RefusedRow {
    std::string name;
    // May hold bytes that are no plain text. The UTF-16 row passes its length, 16, since its zero
    // bytes would otherwise end the literal early, and it keeps the byte order mark in a literal
    // of its own, as the b after it would be read as one more hex digit of \xFE.
    std::string text;
    std::string message;
};

void PrintTo(const RefusedRow& row, std::ostream* os) {
    *os << row.name;
}

// Separate from WebConfigText because a fixture takes parameters of one type.
class RefusedWebConfig : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedWebConfig, SaysWhereAndWhy) {
    const auto parsed = parseWebConfig(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    // Compared word for word, so a change of wording has to be made here as well. The message
    // starts with the line and names no file; loadWebConfig puts the path in front.
    EXPECT_EQ(std::get<std::string>(parsed), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    WebConfig, RefusedWebConfig,
    testing::Values(
        RefusedRow{"UnknownSection", "tls_config:\n  cert_file: a\n",
                   "line 1: unknown key 'tls_config'"},
        RefusedRow{"UnknownTlsKey", kTlsKeys + "  cert: inline\n",
                   "line 4: tls_server_config: unknown key 'cert'"},
        RefusedRow{"ClientCertificatesNotServed", kTlsKeys + "  client_ca_file: ca.crt\n",
                   "line 4: tls_server_config: 'client_ca_file' is not supported by brenlow "
                   "serve (client certificates are not asked for)"},
        RefusedRow{"ClientAuthTypeOtherThanNone",
                   kTlsKeys + "  client_auth_type: RequireAndVerifyClientCert\n",
                   "line 4: tls_server_config: client_auth_type 'RequireAndVerifyClientCert' is "
                   "not supported by brenlow serve (only NoClientCert: client certificates are "
                   "not asked for)"},
        RefusedRow{"CipherSuitesNotServed",
                   kTlsKeys + "  cipher_suites: [TLS_AES_128_GCM_SHA256]\n",
                   "line 4: tls_server_config: 'cipher_suites' is not supported by brenlow serve "
                   "(GnuTLS's own choice of ciphers is used)"},
        RefusedRow{"CertificateWithoutKey", "tls_server_config:\n  cert_file: a.crt\n",
                   "line 2: tls_server_config: cert_file without key_file"},
        RefusedRow{"KeyWithoutCertificate", "tls_server_config:\n  key_file: a.key\n",
                   "line 2: tls_server_config: key_file without cert_file"},
        RefusedRow{"UnknownVersion", kTlsKeys + "  min_version: TLS14\n",
                   "line 4: tls_server_config: 'TLS14' is not TLS10, TLS11, TLS12 or TLS13"},
        RefusedRow{"MinimumAboveMaximum", kTlsKeys + "  min_version: TLS13\n  max_version: TLS12\n",
                   "line 2: tls_server_config: min_version is above max_version"},
        RefusedRow{"FileAsAList", "tls_server_config:\n  cert_file: [a, b]\n  key_file: k\n",
                   "line 2: tls_server_config: not a single value"},
        RefusedRow{"ResponseHeadersNotServed", "http_server_config:\n  headers:\n    X-A: b\n",
                   "line 2: http_server_config: 'headers' is not supported by brenlow serve (no "
                   "response headers are added)"},
        RefusedRow{"Http2NeitherTrueNorFalse", "http_server_config:\n  http2: maybe\n",
                   "line 2: http_server_config: 'maybe' is neither true nor false"},
        // crypt(3) would take this old DES hash of "s3cret" as a match.
        RefusedRow{"HashOfAnotherScheme", "basic_auth_users:\n  p: noKuEzgvI7ty2\n",
                   "line 2: basic_auth_users: user 'p': not a bcrypt hash ($2y$, $2b$ or $2a$, "
                   "cost 04 to 31)"},
        RefusedRow{"HashCutShort", "basic_auth_users:\n  p: '" + kHash.substr(0, 59) + "'\n",
                   "line 2: basic_auth_users: user 'p': not a bcrypt hash ($2y$, $2b$ or $2a$, "
                   "cost 04 to 31)"},
        RefusedRow{"CostBelowBcryptsLeast",
                   "basic_auth_users:\n  p: '$2y$03" + kHash.substr(6) + "'\n",
                   "line 2: basic_auth_users: user 'p': not a bcrypt hash ($2y$, $2b$ or $2a$, "
                   "cost 04 to 31)"},
        RefusedRow{"UserNameWithAColon", "basic_auth_users:\n  'a:b': '" + kHash + "'\n",
                   "line 2: basic_auth_users: user name 'a:b': empty, or holds a colon or a "
                   "control character"},
        RefusedRow{"UserGivenTwice",
                   "basic_auth_users:\n  p: '" + kHash + "'\n  p: '" + kOtherHash + "'\n",
                   "line 3: basic_auth_users: user 'p' given twice"},
        RefusedRow{"SectionGivenTwice", kTlsKeys + kTlsKeys,
                   "line 4: 'tls_server_config' given twice"},
        RefusedRow{"UsersAsAList", "basic_auth_users:\n  - p\n",
                   "line 2: basic_auth_users: not a mapping of user names to bcrypt hashes"},
        RefusedRow{"ListAtTheTop", "- tls_server_config\n",
                   "line 1: not a mapping of keys to values"},
        RefusedRow{"BrokenYaml", "tls_server_config: [\n",
                   "line 2: did not find expected node content"},
        // The exporters' readers stop after the first document, and its
        // TLS would go unheeded.
        RefusedRow{"SecondDocument",
                   "basic_auth_users:\n---\ntls_server_config:\n  cert_file: a\n  key_file: b\n",
                   "line 3: a second document (the settings are all in one)"},
        RefusedRow{"NoYamlInASecondDocument", "basic_auth_users:\n...\n  \xff\n",
                   "line 3: invalid leading UTF-8 octet"},
        // The system would open the name up to the NUL: another file.
        RefusedRow{"FileNameWithANulByte",
                   "tls_server_config:\n  cert_file: server.crt\n  key_file: \"\\0/etc/k.pem\"\n",
                   "line 3: tls_server_config: key_file holds a NUL byte, which no file name can"},
        // libyaml's own mark is on a line after the last.
        RefusedRow{"LastLineWithoutALineBreak", "basic_auth_users:\n  p: x\nq",
                   "line 3: could not find expected ':'"},
        RefusedRow{"ValueMissingAtTheEnd", "basic_auth_users:\n  ? p",
                   "line 2: basic_auth_users: user 'p': not a bcrypt hash ($2y$, $2b$ or $2a$, "
                   "cost 04 to 31)"},
        RefusedRow{"LastLineOfUtf16WithoutALineBreak",
                   std::string("\xFF\xFE"
                               "b\0:\0 \0~\0\r\0\n\0q\0",
                               16),
                   "line 2: could not find expected ':'"},
        // The reader's problems come with the byte, not the line.
        RefusedRow{"ByteThatIsNoUtf8", "basic_auth_users:\n  p: x\n  \xff: y\n",
                   "line 3: invalid leading UTF-8 octet"},
        RefusedRow{"ControlCharacter", "http_server_config:\n  http2: true\x01\n",
                   "line 2: control characters are not allowed"}),
    rowName<RefusedRow>);

TEST(TlsPriorities, NameTheVersionsAllowedAndWhoseCipherOrder) {
    // GnuTLS reads such a string from left to right, so -VERS-ALL has to clear the versions before
    // the allowed ones are added. The range 0x0303 to 0x0304 is written out from the highest
    // version down.
    EXPECT_EQ(brenlow::server::tlsPriorities(tls()),
              "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:%SERVER_PRECEDENCE");
    // Both ends of the range belong to it: 0x0301 to 0x0302 gives TLS 1.1 and TLS 1.0. Without the
    // server's preference the last part is left out together with its colon.
    EXPECT_EQ(brenlow::server::tlsPriorities(tls(0x0301, 0x0302, false)),
              "NORMAL:-VERS-ALL:+VERS-TLS1.1:+VERS-TLS1.0");
}

// A folder of the test's own, with files written into it.
class ConfigFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X at the end in place, so the name must end in them and the
        // buffer must be writable, which a path's c_str() is not.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "webconfig-XXXXXX").string();
        // A failure here makes GoogleTest skip the test body, so no test writes with an empty
        // folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    // GoogleTest runs this after a failed assertion too, so a failing test leaves no folder
    // behind.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Creates the file or replaces its content, and returns its full path.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        // Binary mode keeps the number of bytes exact, which the tests of the size limits need.
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the file is read.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string folder;
};

TEST_F(ConfigFolder, NamedFilesAreReadBesideTheConfiguration) {
    // Named in the configuration without a folder, so it is found only if such a name is taken
    // relative to the configuration file and not to the working directory.
    write("server.crt", "CERTIFICATE");
    // Named by its full path, which must be used as it stands.
    const std::string key = write("server.key", "KEY");
    const std::string config =
        write("web.yml", "tls_server_config:\n  cert_file: server.crt\n  key_file: " + key +
                             "\nbasic_auth_users:\n  p: " + kHash + "\n");
    const auto loaded = loadWebConfig(config);
    ASSERT_TRUE(std::holds_alternative<WebSettings>(loaded)) << std::get<std::string>(loaded);
    const WebSettings& settings = std::get<WebSettings>(loaded);
    ASSERT_TRUE(settings.tls.has_value());
    // The text is no real PEM and still comes through unchanged: loading reads the files and
    // leaves their content unchecked.
    EXPECT_EQ(settings.tls->certificatePem, "CERTIFICATE");
    EXPECT_EQ(settings.tls->keyPem, "KEY");
    // The configuration names no versions, so this is the string for the defaults, TLS 1.2 to 1.3.
    EXPECT_EQ(settings.tls->priorities,
              "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:%SERVER_PRECEDENCE");
    EXPECT_EQ(settings.users.at("p"), kHash);
}

TEST_F(ConfigFolder, EachFileThatCannotBeReadIsNamed) {
    const std::string missing = folder + "/missing.yml";
    // Should the load succeed, std::get throws and the test fails, so no separate check of the
    // alternative is needed here.
    EXPECT_EQ(std::get<std::string>(loadWebConfig(missing)),
              missing + ": No such file or directory");
    EXPECT_EQ(std::get<std::string>(loadWebConfig(folder)), folder + ": not a regular file");

    // 1 + 65534 + 1 bytes make 65536, exactly 64 KiB, which is still accepted. The next file has
    // one x more, 65537 bytes, and is refused. Both are a single comment line, so nothing but the
    // size can matter.
    const std::string longest = write("longest.yml", "#" + std::string(64 * 1024 - 2, 'x') + "\n");
    EXPECT_TRUE(std::holds_alternative<WebSettings>(loadWebConfig(longest)));
    const std::string tooLong = write("long.yml", "#" + std::string(64 * 1024 - 1, 'x') + "\n");
    EXPECT_EQ(std::get<std::string>(loadWebConfig(tooLong)), tooLong + ": longer than 64 KiB");

    // One byte more than 256 KiB. The key file does not exist yet, so the error about the
    // certificate also shows that the certificate is dealt with first.
    write("server.crt", std::string(256 * 1024 + 1, 'c'));
    const std::string config = write("web.yml", kTlsKeys);
    // Two paths stand in front of the reason: the configuration that was loaded, then the file it
    // names, already joined to the folder.
    EXPECT_EQ(std::get<std::string>(loadWebConfig(config)),
              config + ": " + folder + "/server.crt: longer than 256 KiB");
    // Replaces the oversized certificate, so the same configuration now gets as far as the key,
    // which this test never writes.
    write("server.crt", "CERTIFICATE");
    EXPECT_EQ(std::get<std::string>(loadWebConfig(config)),
              config + ": " + folder + "/server.key: No such file or directory");

    // A fault in the text itself: the message of parseWebConfig follows the path unchanged.
    const std::string broken = write("broken.yml", "basic_auth_users:\n  p: x\n");
    EXPECT_EQ(std::get<std::string>(loadWebConfig(broken)),
              broken + ": line 2: basic_auth_users: user 'p': not a bcrypt hash ($2y$, $2b$ or "
                       "$2a$, cost 04 to 31)");
}

} // namespace
