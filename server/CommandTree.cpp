#include "server/CommandTree.h"

#include "server/ScpiParser.h"

#include <stdexcept>

namespace brenlow::server {

CommandTree::CommandTree(std::initializer_list<std::span<const CommandRow>> tables) {
    for (const std::span<const CommandRow> table : tables) {
        for (const CommandRow& row : table) {
            add(row);
        }
    }
}

void CommandTree::add(const CommandRow& row) {
    Entry entry;
    entry.row = &row;
    std::string_view header = row.header;
    if (header.ends_with('?')) {
        entry.query = true;
        header.remove_suffix(1);
    }
    if (header.starts_with('*')) {
        entry.common = true;
        header.remove_prefix(1);
    }
    // "[SOURce:]PULSe:PERiod[:TICKs]": brackets hold one keyword and
    // the colon on either side of it.
    while (!header.empty()) {
        bool optional = false;
        std::size_t end = 0;
        if (header.front() == '[') {
            optional = true;
            end = header.find(']');
            if (end == std::string_view::npos) {
                throw std::logic_error("unclosed optional keyword in a command header");
            }
        } else {
            end = header.find_first_of(":[");
            end = end == std::string_view::npos ? header.size() : end;
        }
        std::string_view keyword = header.substr(optional ? 1 : 0, end - (optional ? 1 : 0));
        while (keyword.starts_with(':')) {
            keyword.remove_prefix(1);
        }
        while (keyword.ends_with(':')) {
            keyword.remove_suffix(1);
        }
        entry.keywords.push_back({keyword, optional});
        header.remove_prefix(optional ? end + 1 : end);
        while (header.starts_with(':')) {
            header.remove_prefix(1);
        }
    }
    entries.push_back(std::move(entry));
}

const CommandRow* CommandTree::find(bool common, std::span<const std::string_view> mnemonics,
                                    bool query) const {
    for (const Entry& entry : entries) {
        if (entry.common == common && entry.query == query && matches(entry.keywords, mnemonics)) {
            return entry.row;
        }
    }
    return nullptr;
}

bool CommandTree::matches(std::span<const Keyword> keywords,
                          std::span<const std::string_view> mnemonics) {
    if (keywords.empty()) {
        return mnemonics.empty();
    }
    const Keyword& keyword = keywords.front();
    if (keyword.optional && matches(keywords.subspan(1), mnemonics)) {
        return true;
    }
    return !mnemonics.empty() && matchesKeyword(keyword.text, mnemonics.front()) &&
           matches(keywords.subspan(1), mnemonics.subspan(1));
}

} // namespace brenlow::server
