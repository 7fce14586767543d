#pragma once

#include <string>

// The user's locale decimal separator, as UTF-8, for the text formats.
std::string LocaleDecimalSeparator();
