// Fields of a CSV row (RFC 4180, CRLF line ends): every CSV this project
// writes quotes its fields here, the samples' writer and the tables Vantrel
// exports alike.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace brenlow {

// Appends `field`, in double quotes (its quotes doubled) when it holds a
// comma, a quote, a CR or an LF. Inline: the samples' writer calls it for
// four fields of every sample.
inline void appendCsvField(std::string& row, std::string_view field) {
    // A plain loop: find_first_of searches the four characters for every one
    // of the field's.
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(field.begin(), field.end(), special)) {
        row.append(field);
        return;
    }
    row.push_back('"');
    for (const char c : field) {
        if (c == '"') {
            row.push_back('"');
        }
        row.push_back(c);
    }
    row.push_back('"');
}

// The fields, comma-separated, as a row ending in CRLF.
std::string csvRow(std::span<const std::string> fields);

} // namespace brenlow
