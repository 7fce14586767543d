#include "server/YamlLibrary.h"

#include "server/LoadedLibrary.h"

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

} // namespace

const YamlLibrary& yamlLibrary() {
    static const YamlLibrary library = loadLibrary();
    return library;
}

YamlDocument::YamlDocument(std::string_view text)
    : yaml(yamlLibrary()) {
    yaml.parserInitialize(&parser);
    yaml.parserSetInputString(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                              text.size());
    isLoaded = yaml.parserLoad(&parser, &document) != 0;
}

YamlDocument::~YamlDocument() {
    if (isLoaded) {
        yaml.documentDelete(&document);
    }
    yaml.parserDelete(&parser);
}

const char* YamlDocument::problem() const {
    return parser.problem != nullptr ? parser.problem : "not YAML";
}

const yaml_node_t* YamlDocument::root() {
    return isLoaded ? yaml.rootNode(&document) : nullptr;
}

const yaml_node_t* YamlDocument::node(int id) {
    return yaml.node(&document, id);
}

} // namespace brenlow::server
