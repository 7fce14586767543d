// libyaml, loaded when a web configuration file is read rather than with
// brenlow (server/LoadedLibrary.h): linked, a YAML library's start-up would
// cost every brenlow command.
#pragma once

#include <yaml.h>

#include <cstddef>
#include <string_view>

namespace brenlow::server {

// The functions the web configuration file's reader calls.
struct YamlLibrary {
    decltype(&yaml_parser_initialize) parserInitialize;
    decltype(&yaml_parser_set_input_string) parserSetInputString;
    decltype(&yaml_parser_load) parserLoad;
    decltype(&yaml_parser_delete) parserDelete;
    decltype(&yaml_document_get_root_node) rootNode;
    decltype(&yaml_document_get_node) node;
    decltype(&yaml_document_delete) documentDelete;
};

// The library, loaded at the first call and kept; throws std::system_error
// naming the library when it or one of its functions cannot be loaded.
const YamlLibrary& yamlLibrary();

// The YAML documents of a text one at a time, the first to begin with,
// their nodes as libyaml gives them.
class YamlDocument {
public:
    explicit YamlDocument(std::string_view text);
    ~YamlDocument();
    YamlDocument(const YamlDocument&) = delete;
    YamlDocument& operator=(const YamlDocument&) = delete;

    // False when the text is no YAML; then problem() and problemLine() say
    // why and where.
    bool loaded() const { return isLoaded; }
    const char* problem() const;
    // The problem's line: that of the byte that could not be read, or of
    // where reading stopped.
    std::size_t problemLine() const;

    // The line of a mark in the text, 1 for the first; the last line for
    // the end of a text whose last line has no line break.
    std::size_t lineOf(const yaml_mark_t& mark) const;

    // Reads the text's next document in place of this one, with what
    // loaded() says.
    bool loadNext();

    // Null for an empty text and after the last document.
    const yaml_node_t* root();
    const yaml_node_t* node(int id);

private:
    const YamlLibrary& yaml;
    // libyaml reads it in place.
    std::string_view text;
    yaml_parser_t parser{};
    yaml_document_t document{};
    bool isLoaded = false;
};

} // namespace brenlow::server
