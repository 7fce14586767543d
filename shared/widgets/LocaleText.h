#pragma once

#include <string>

namespace brenlow {

// The user's locale decimal separator, as UTF-8, for the text formats.
std::string localeDecimalSeparator();

} // namespace brenlow
