/*
 * Joins fields into one CSV row; the separator goes by a field's address, so empty or equal fields
 * still count.
 */
#include "records/CsvFields.h"

namespace brenlow {

std::string csvRow(std::span<const std::string> fields) {
    std::string row;
    for (const std::string& field : fields) {
        if (&field != fields.data()) {
            row.push_back(',');
        }
        appendCsvField(row, field);
    }
    row.append("\r\n");
    return row;
}

} // namespace brenlow
