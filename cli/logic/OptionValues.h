// The values of command-line options, converted from their texts once the
// command line has its shape, with messages that name the option and the
// text given.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace brenlow::cli {

// A value that does not fit its option: what() names the option and the text.
class BadValue : public std::runtime_error {
public:
    BadValue(const std::string& option, const std::string& text, const std::string& why)
        : std::runtime_error(option + ": '" + text + "' " + why) {}
};

// A decimal whole number from minimum to maximum.
int64_t wholeNumber(const std::string& option, const std::string& text, int64_t minimum,
                    int64_t maximum);

// A decimal number of seconds, with or without exponent (0.001, 1e-3), up to
// about 31 years; 0 only when zeroAllowed. Neither infinity, NaN nor hexadecimal.
std::chrono::nanoseconds numberOfSeconds(const std::string& option, const std::string& text,
                                         bool zeroAllowed);

// Hexadecimal, with or without "0x" or "$", up to maximum; limit names the
// maximum in the message for a larger value.
uint32_t hexNumber(const std::string& option, const std::string& text, uint32_t maximum,
                   const std::string& limit);

// The choice named by text, among pairs of a name and a choice.
template <typename Choice,
          typename Choices = std::initializer_list<std::pair<std::string_view, Choice>>>
Choice oneOf(const std::string& option, const std::string& text, const Choices& choices) {
    std::string names;
    for (const auto& [name, choice] : choices) {
        if (name == text) {
            return choice;
        }
        names += names.empty() ? "" : ", ";
        names += name;
    }
    throw BadValue(option, text, "is not one of " + names);
}

} // namespace brenlow::cli
