/*
 * Turns the header patterns of command tables into keyword lists once, then finds the row that a
 * received command's mnemonics fit. A lookup first drops entries by kind, query mark and first
 * letter, and only then matches keywords recursively, trying optional ones both left out and
 * given. The entries point at the tables' rows, so the tables must outlive the tree.
 */
#include "server/CommandTree.h"

#include "server/ScpiParser.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace brenlow::server {

namespace {

constexpr std::string_view kSuffixMark = "[1]";

// The keyword without its suffix mark, and whether it had one.
std::pair<std::string_view, bool> unmarked(std::string_view keyword) {
    if (keyword.ends_with(kSuffixMark)) {
        keyword.remove_suffix(kSuffixMark.size());
        return {keyword, true};
    }
    return {keyword, false};
}

// A letter's bit in an entry's first letters; 0 for anything else.
uint32_t letterBit(char c) {
    // Case is folded first, so 'p' and 'P' both give bit 15.
    const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return letter >= 'A' && letter <= 'Z' ? uint32_t{1} << (letter - 'A') : 0;
}

// Cleans what stood between brackets: ":TICKs" becomes "TICKs" and "SOURce[1]:" becomes
// "SOURce[1]".
std::string_view withoutColons(std::string_view keyword) {
    while (keyword.starts_with(':')) {
        keyword.remove_prefix(1);
    }
    while (keyword.ends_with(':')) {
        keyword.remove_suffix(1);
    }
    return keyword;
}

} // namespace

CommandTree::CommandTree(std::initializer_list<std::span<const CommandRow>> tables) {
    for (const std::span<const CommandRow> table : tables) {
        for (const CommandRow& row : table) {
            add(row);
        }
    }
}

// Takes the "?" and "*" off as flags, then cuts one keyword from the front of the header on each
// pass.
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
    // "[SOURce[1]:]PULSe:PERiod[:TICKs]": brackets hold one keyword and the
    // colon on either side of it; "[1]" right after a keyword is its suffix.
    while (!header.empty()) {
        Keyword keyword;
        if (header.front() == '[') {
            keyword.optional = true;
            const std::size_t close = header.find(']');
            std::size_t end = close;
            // In "[SOURce[1]:]" the first "]" closes the suffix mark, not the optional part. The
            // text up to it ends in "[1]", so the search goes on to the next "]", and "SOURce[1]:"
            // is what lies between.
            if (close != std::string_view::npos && header.substr(0, close + 1).ends_with("[1]")) {
                end = header.find(']', close + 1);
            }
            // A malformed header throws while the tree is being built, not when a command is
            // looked up.
            if (end == std::string_view::npos) {
                throw std::logic_error("unclosed optional keyword in a command header");
            }
            std::tie(keyword.text, keyword.numbered) =
                unmarked(withoutColons(header.substr(1, end - 1)));
            header.remove_prefix(end + 1);
        } else {
            std::size_t end = header.find_first_of(":[");
            end = end == std::string_view::npos ? header.size() : end;
            keyword.text = header.substr(0, end);
            header.remove_prefix(end);
            // The mark has to go now, or the next pass would take "[1]" for an optional keyword.
            if (header.starts_with(kSuffixMark)) {
                keyword.numbered = true;
                header.remove_prefix(kSuffixMark.size());
            }
        }
        entry.keywords.push_back(keyword);
        while (header.starts_with(':')) {
            header.remove_prefix(1);
        }
    }
    // A first mnemonic is a form of the first keyword, or, while keywords
    // are optional, of the one after.
    for (const Keyword& keyword : entry.keywords) {
        // For "[SOURce[1]:]PULSe:COUNt" this sets the bits of S and P, then stops at PULSe, which
        // is required.
        entry.firstLetters |= keyword.text.empty() ? 0 : letterBit(keyword.text.front());
        if (!keyword.optional) {
            break;
        }
    }
    entries.push_back(std::move(entry));
}

// The first full fit in table order wins. A fit spoiled only by its suffix is remembered while the
// search goes on, since a later row may still fit.
CommandTree::Lookup CommandTree::find(bool common, std::span<const std::string_view> mnemonics,
                                      bool query) const {
    Lookup lookup;
    // An empty mnemonic, or one that starts with no letter, gives 0, which shares no bit with any
    // entry and so finds nothing.
    const uint32_t firstLetter =
        mnemonics.empty() || mnemonics.front().empty() ? 0 : letterBit(mnemonics.front().front());
    for (const Entry& entry : entries) {
        if (entry.common != common || entry.query != query ||
            (firstLetter & entry.firstLetters) == 0) {
            continue;
        }
        const Fit fitted = fit(entry.keywords, mnemonics);
        if (fitted == Fit::Yes) {
            return {entry.row, false};
        }
        lookup.suffixOutOfRange = lookup.suffixOutOfRange || fitted == Fit::SuffixOutOfRange;
    }
    return lookup;
}

// The plain keyword is tried first, so the suffix may be left out. For a numbered SOURce, "SOUR1"
// fits and "SOUR2" is out of range; so is "SOUR01", because the digits are compared as text.
CommandTree::Fit CommandTree::keywordFit(const Keyword& keyword, std::string_view mnemonic) {
    if (matchesKeyword(keyword.text, mnemonic)) {
        return Fit::Yes;
    }
    if (!keyword.numbered) {
        return Fit::No;
    }
    std::size_t digits = mnemonic.size();
    while (digits > 0 && mnemonic[digits - 1] >= '0' && mnemonic[digits - 1] <= '9') {
        --digits;
    }
    if (digits == mnemonic.size() || !matchesKeyword(keyword.text, mnemonic.substr(0, digits))) {
        return Fit::No;
    }
    return mnemonic.substr(digits) == "1" ? Fit::Yes : Fit::SuffixOutOfRange;
}

// Both lists must run out together for a fit. Each call settles the first keyword and leaves the
// rest to the next call.
CommandTree::Fit CommandTree::fit(std::span<const Keyword> keywords,
                                  std::span<const std::string_view> mnemonics) {
    if (keywords.empty()) {
        return mnemonics.empty() ? Fit::Yes : Fit::No;
    }
    const Keyword& keyword = keywords.front();
    Fit best = Fit::No;
    if (keyword.optional) {
        // Leaving the keyword out comes first; a full fit that way needs no second try.
        best = fit(keywords.subspan(1), mnemonics);
        if (best == Fit::Yes) {
            return best;
        }
    }
    if (mnemonics.empty()) {
        return best;
    }
    const Fit here = keywordFit(keyword, mnemonics.front());
    if (here == Fit::No) {
        return best;
    }
    const Fit rest = fit(keywords.subspan(1), mnemonics.subspan(1));
    // A path is as good as its worst part, and the better of the two paths counts.
    // "SOUR2:PULS:COUN" fits but for its suffix, so it gives SuffixOutOfRange; were the rest not
    // to fit either, it would give No.
    return std::max(best, rest == Fit::Yes ? here : std::min(here, rest));
}

} // namespace brenlow::server
