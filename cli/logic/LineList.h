// The lines a command names: line numbers, ranges, pins and ports.
#pragma once

#include <string_view>
#include <vector>

namespace brenlow::cli {

// Parses a comma-separated list of line numbers (0-23), pins ("C4": port
// letter and pin 0-7), ranges of either ("0-7", "C4-C7", "16-C3"), ports ("B":
// its eight lines) and "all" (the 24 lines), e.g. "0-7,20". Returns the lines
// in ascending order, each once. Throws std::invalid_argument naming the item
// that is none of these.
std::vector<int> parseLineList(std::string_view text);

} // namespace brenlow::cli
