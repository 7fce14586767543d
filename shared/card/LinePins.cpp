#include "card/LinePins.h"

namespace brenlow {

std::string pinName(int line) {
    return {portLetter(line), static_cast<char>('0' + pinInPort(line))};
}

std::string pinPairName(PinPair pair) {
    const int first = firstLineOf(pair);
    return pinName(first) + " & " + pinName(first + 1);
}

} // namespace brenlow
