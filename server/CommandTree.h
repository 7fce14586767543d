// An instrument's command tree as data: each command's header as the manual
// writes it, how many parameters it takes, whether it writes to the card,
// and the function that runs it. Looking a command up is matching its
// mnemonics against the headers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow::server {

class CommandCall;
using CommandHandler = void (*)(CommandCall& call);

// One row of a command table.
struct CommandRow {
    // Keywords with their short form in capitals, optional ones in brackets,
    // a query ending in "?": "SYSTem:ERRor[:NEXT]?", "[SOURce[1]:]PULSe:COUNt",
    // "*IDN?". "[1]" after a keyword lets it carry the numeric suffix 1
    // ("SOUR1"), the one instance of a node SCPI numbers.
    std::string_view header;
    int minParameters = 0;
    int maxParameters = 0;
    // Refused (-203, no card call) unless the server allows writes.
    bool writes = false;
    CommandHandler handler = nullptr;
};

// A command tree built once from its tables, whose rows it refers to: the
// common commands and an instrument's own subsystems, joined in the order
// given.
class CommandTree {
public:
    explicit CommandTree(std::initializer_list<std::span<const CommandRow>> tables);

    struct Lookup {
        // nullptr when no header fits.
        const CommandRow* row = nullptr;
        // No header fits, but one would with the numeric suffix 1 in place
        // of the one given ("SOUR2").
        bool suffixOutOfRange = false;
    };

    // The command whose header the mnemonics are a form of, with optional
    // keywords left out or given. Common commands ("*IDN?") are matched by
    // their one mnemonic ("IDN") with common set.
    Lookup find(bool common, std::span<const std::string_view> mnemonics, bool query) const;

private:
    struct Keyword {
        std::string_view text;
        bool optional = false;
        // May end in the numeric suffix 1.
        bool numbered = false;
    };
    struct Entry {
        const CommandRow* row = nullptr;
        bool common = false;
        bool query = false;
        std::vector<Keyword> keywords;
        // The letters a first mnemonic that fits may begin with, a bit each
        // (A = bit 0): most headers are passed over on this alone.
        uint32_t firstLetters = 0;
    };
    // How far mnemonics fit keywords, worst first.
    enum class Fit { No, SuffixOutOfRange, Yes };

    void add(const CommandRow& row);
    static Fit fit(std::span<const Keyword> keywords, std::span<const std::string_view> mnemonics);
    static Fit keywordFit(const Keyword& keyword, std::string_view mnemonic);

    std::vector<Entry> entries;
};

} // namespace brenlow::server
