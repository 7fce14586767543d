#include "server/YamlLibrary.h"

#include "server/LoadedLibrary.h"

#include <algorithm>

namespace brenlow::server {

namespace {

// The soname of libyaml's 0.2 series, the one yaml.h describes.
constexpr const char* kLibraryName = "libyaml-0.so.2";

YamlLibrary loadLibrary() {
    void* handle = openLibrary(kLibraryName);
    const auto load = [handle](auto& function, const char* name) {
        loadFunction(handle, function, name, kLibraryName);
    };
    YamlLibrary library{};
    load(library.parserInitialize, "yaml_parser_initialize");
    load(library.parserSetInputString, "yaml_parser_set_input_string");
    load(library.parserLoad, "yaml_parser_load");
    load(library.parserDelete, "yaml_parser_delete");
    load(library.rootNode, "yaml_document_get_root_node");
    load(library.node, "yaml_document_get_node");
    load(library.documentDelete, "yaml_document_delete");
    return library;
}

// The line of the byte at offset, 1 for the first, counting line breaks as
// libyaml does: CR LF, CR, LF, NEL, LS and PS, in UTF-16 after its byte
// order mark and in UTF-8 otherwise.
std::size_t lineAt(std::string_view text, std::size_t offset) {
    const bool utf16 = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
    const bool littleEndian = text.starts_with("\xFF\xFE");
    const auto byte = [text](std::size_t at) {
        return char32_t{static_cast<unsigned char>(text[at])};
    };
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    char32_t previous = 0;
    for (std::size_t at = utf16 ? 2 : 0; at < offset;) {
        char32_t c = 0;
        const std::string_view rest = text.substr(at);
        if (utf16) {
            if (rest.size() < 2) {
                break;
            }
            c = littleEndian ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1);
            at += 2;
        } else if (rest.starts_with("\xC2\x85")) {
            c = U'\u0085';
            at += 2;
        } else if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
            c = U'\u2028';
            at += 3;
        } else {
            // Every other byte alone: no other breaks a line.
            c = byte(at) < 0x80 ? byte(at) : U'\0';
            at += 1;
        }
        const bool secondOfCrLf = c == U'\n' && previous == U'\r';
        if (!secondOfCrLf &&
            (c == U'\r' || c == U'\n' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029')) {
            ++line;
        }
        previous = c;
    }
    return line;
}

} // namespace

const YamlLibrary& yamlLibrary() {
    static const YamlLibrary library = loadLibrary();
    return library;
}

YamlDocument::YamlDocument(std::string_view yamlText)
    : yaml(yamlLibrary())
    , text(yamlText) {
    yaml.parserInitialize(&parser);
    // libyaml takes no null pointer, not even with no bytes, as an empty
    // view may have.
    static constexpr unsigned char kNoBytes[1] = {};
    yaml.parserSetInputString(
        &parser, text.empty() ? kNoBytes : reinterpret_cast<const unsigned char*>(text.data()),
        text.size());
    loadNext();
}

YamlDocument::~YamlDocument() {
    if (isLoaded) {
        yaml.documentDelete(&document);
    }
    yaml.parserDelete(&parser);
}

bool YamlDocument::loadNext() {
    // libyaml makes room for nodes even in the empty document after the last.
    if (isLoaded) {
        yaml.documentDelete(&document);
    }
    isLoaded = yaml.parserLoad(&parser, &document) != 0;
    return isLoaded;
}

const char* YamlDocument::problem() const {
    return parser.problem != nullptr ? parser.problem : "not YAML";
}

std::size_t YamlDocument::problemLine() const {
    // The reader's problems have an offset and no mark.
    return parser.error == YAML_READER_ERROR ? lineAt(text, parser.problem_offset)
                                             : lineOf(parser.problem_mark);
}

std::size_t YamlDocument::lineOf(const yaml_mark_t& mark) const {
    // libyaml ends a text's last line for it, and its end is then on a line
    // after the last.
    return std::min(mark.line + 1, lineAt(text, text.size()));
}

const yaml_node_t* YamlDocument::root() {
    return isLoaded ? yaml.rootNode(&document) : nullptr;
}

const yaml_node_t* YamlDocument::node(int id) {
    return yaml.node(&document, id);
}

} // namespace brenlow::server
