/*
 * Carries out the limit commands by changing or reading the LimitTest that belongs to the
 * session's counter. Values arrive in the unit of the function the counter is configured for, are
 * kept as exact decimals in the quantity's base unit, and are turned back into that unit for
 * replies. Handlers that change limits parse all their parameters before the first change, so a
 * refused command leaves the limits as they were. Loading a file follows the same rule: it is read
 * and checked whole before its rules reach the LimitTest, and both outcomes are logged.
 */
#include "server/CardCommands.h"

#include "card/CardRegisters.h"
#include "card/Decimal.h"
#include "card/LimitsFile.h"
#include "server/CardSession.h"
#include "server/CommandCall.h"
#include "server/LoggableText.h"
#include "server/NumericReply.h"
#include "server/ScpiSession.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace brenlow::server {

namespace {

Counter& counter(CommandCall& call) {
    return cardSession(call).counter();
}

LimitTest& limitTest(CommandCall& call) {
    return counter(call).limits();
}

// The lines a command names: its channel list at index, or the lines the
// counter is configured for.
std::optional<std::vector<int>> linesOf(CommandCall& call, std::size_t index) {
    if (call.hasParameter(index)) {
        return call.channels(index, kLineCount);
    }
    // Read from the setup at each call, so the same command without a list reaches other lines
    // once the counter is configured for them.
    return counter(call).setup().lines;
}

std::string limitText(Decimal value, LineFunction function) {
    // Undoes the shift limitValue makes: with a base power of -3, a stored 25E-3 is answered as
    // 25E0. Only the exponent changes, so no digit is lost.
    return nr3Text(value.significand, value.exponent - basePowerOfTen(function));
}

// What MINimum, MAXimum and DEFault stand for, in the quantity's base unit:
// 0 and the highest value the card reads, and the range *RST gives.
Decimal namedLimit(NumericParameter::Kind kind, bool upper, LineQuantity quantity) {
    const LimitRange range = LimitTest::defaultRange(quantity);
    // MINimum and MAXimum name the ends of the range whichever limit is asked about, so MAXimum
    // for a lower limit is the highest value. DEFault depends on the side: 0 for a lower limit,
    // the highest value for an upper one.
    switch (kind) {
    case NumericParameter::Kind::Minimum:
        return range.lower;
    case NumericParameter::Kind::Maximum:
        return range.upper;
    case NumericParameter::Kind::Default:
    case NumericParameter::Kind::Value:
        break;
    }
    return upper ? range.upper : range.lower;
}

// The limit at index 0 in the configured function's unit, read exactly
// into its quantity's base unit: the digits as sent, never a binary
// fraction near them. A sign is allowed; a limit below 0 passes every
// reading, as no quantity is below 0.
std::optional<Decimal> limitValue(CommandCall& call, bool upper, LineFunction function) {
    // Read without a hasParameter check, so a row whose handler comes here must require its first
    // parameter.
    const std::string_view text = call.parameters()[0];
    const auto parsed = parseNumberText(text, unitOf(function));
    if (const auto* error = std::get_if<ScpiError>(&parsed)) {
        call.fail(error->code, error->detail);
        return std::nullopt;
    }
    const NumberText& number = std::get<NumberText>(parsed);
    // A keyword carries no digits to read, so it leaves here. Its value is already in the base
    // unit and needs no shift.
    if (number.kind != NumericParameter::Kind::Value) {
        return namedLimit(number.kind, upper, quantityOf(function));
    }
    // The unit goes into the exponent instead of being multiplied in: 0.1 with a base power of -3
    // becomes exactly 1E-4, which a double could not hold.
    const DecimalText exact = readDecimal(number.mantissa, DecimalSign::Allowed,
                                          number.powerOfTen + basePowerOfTen(function));
    switch (exact.error) {
    case DecimalText::Error::None:
        // The decimal must use up the whole mantissa. Text left over after a valid start falls
        // through to the syntax error at the end, as does text that is no number.
        if (exact.length == number.mantissa.size()) {
            return exact.value;
        }
        break;
    case DecimalText::Error::TooManyDigits:
        call.fail(scpiError::kDataOutOfRange, std::string(text) + " has more than " +
                                                  std::to_string(kMaxDecimalDigits) +
                                                  " significant digits");
        return std::nullopt;
    case DecimalText::Error::OutOfRange:
        call.fail(scpiError::kDataOutOfRange, std::string(text) + " is out of range (1E-" +
                                                  std::to_string(kMaxDecimalMagnitude) + " to 1E+" +
                                                  std::to_string(kMaxDecimalMagnitude) + ")");
        return std::nullopt;
    case DecimalText::Error::NotANumber:
    case DecimalText::Error::Negative:
        break;
    }
    call.fail(scpiError::kSyntaxError, text);
    return std::nullopt;
}

template <bool Upper> void setLimit(CommandCall& call) {
    // Taken once, so that the unit the value is read in and the quantity it is stored under come
    // from the same function.
    const LineFunction function = counter(call).setup().function;
    const auto value = limitValue(call, Upper, function);
    if (!value) {
        return;
    }
    // The list is resolved before the loop, so a bad one is refused with no line changed, even
    // though the value was good.
    const auto lines = linesOf(call, 1);
    if (!lines) {
        return;
    }
    const LineQuantity quantity = quantityOf(function);
    for (const int line : *lines) {
        if constexpr (Upper) {
            limitTest(call).setUpper(line, quantity, *value);
        } else {
            limitTest(call).setLower(line, quantity, *value);
        }
    }
}

// Each line's answer, comma-separated, in the order asked.
template <typename Answer>
void answerLines(CommandCall& call, const std::vector<int>& lines, Answer answer) {
    std::string reply;
    for (const int line : lines) {
        // The reply being empty marks the first answer, so an answer must never be empty text, or
        // its comma would go missing. Two lines answering 1 and 0 give "1,0".
        reply += reply.empty() ? "" : ",";
        reply += answer(line);
    }
    call.answer(std::move(reply));
}

// The limits of the lines asked, or the limit MINimum, MAXimum or DEFault
// stands for.
template <bool Upper> void limitQuery(CommandCall& call) {
    const LineFunction function = counter(call).setup().function;
    const LineQuantity quantity = quantityOf(function);
    // An opening parenthesis marks a channel list; any other first parameter is taken as one of
    // the keywords.
    if (call.hasParameter(0) && !call.parameters()[0].starts_with('(')) {
        const auto kind = call.limitAsked();
        // The kind is dereferenced only once the call is known not to have failed, as there may be
        // none after a failure.
        if (!call.failed()) {
            call.answer(limitText(namedLimit(*kind, Upper, quantity), function));
        }
        return;
    }
    if (const auto lines = linesOf(call, 0)) {
        answerLines(call, *lines, [&](int line) {
            const LimitRange& range = limitTest(call).range(line, quantity);
            // The quantity selects the stored range while the function sets the unit of the
            // answer, so a limit is shown in the unit configured now, not the one it was sent in.
            return limitText(Upper ? range.upper : range.lower, function);
        });
    }
}

void setState(CommandCall& call) {
    const auto on = call.boolean(0);
    if (!on) {
        return;
    }
    // The state is parsed first and the lines second; no test is switched until both are good.
    if (const auto lines = linesOf(call, 1)) {
        for (const int line : *lines) {
            limitTest(call).enable(line, *on);
        }
    }
}

void stateQuery(CommandCall& call) {
    if (const auto lines = linesOf(call, 0)) {
        answerLines(call, *lines, [&](int line) {
            return std::string(limitTest(call).enabled(line) ? "1" : "0");
        });
    }
}

// Without a list, whether any reading failed since CLEar; with one, each
// line's.
void failQuery(CommandCall& call) {
    // Unlike the other queries, no list here means the whole card and not the configured lines, so
    // a failure on a line since dropped from the setup still shows.
    if (!call.hasParameter(0)) {
        call.answer(limitTest(call).anyFailed() ? "1" : "0");
        return;
    }
    if (const auto lines = call.channels(0, kLineCount)) {
        answerLines(call, *lines, [&](int line) {
            return std::string(limitTest(call).failed(line) ? "1" : "0");
        });
    }
}

void clearFailures(CommandCall& call) {
    // The status registers go along because the failures are also shown there as conditions, which
    // have to drop together with the lines' own flags.
    limitTest(call).clear(call.session.status());
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        // Changes only A to Z, whatever the locale, and leaves other bytes alone.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// "lines 20, 21" or "line 20".
std::string linesText(const std::vector<FileLimit>& limits) {
    std::vector<int> lines;
    for (const FileLimit& limit : limits) {
        lines.push_back(limit.rule.line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? ", " : "") + std::to_string(lines[i]);
    }
    return text;
}

// MMEMory:LOAD:LIMit "<file>": the file's rules become this connection's
// limits, each logged with the peer as it is loaded or refused.
void loadLimits(CommandCall& call) {
    const auto name = call.quotedString(0);
    if (!name) {
        return;
    }
    Instrument& instrument = cardSession(call).instrument();
    // For the log and error texts only; the folder is given the name as it was sent.
    const std::string shownName = loggableText(*name);
    const std::string command = "MMEM:LOAD:LIM \"" + shownName + "\"";
    // Logs every refusal, but puts an error in the session's queue only when asked, so a file with
    // many errors does not fill the queue.
    const auto refuse = [&](int code, const std::string& detail, bool queue) {
        if (queue) {
            call.fail(code, detail);
        }
        instrument.log(call.session.peer(), "refused " + command + " (" + std::to_string(code) +
                                                " " + lowerCase(errorText(code)) + ": " + detail +
                                                ")");
    };
    const auto& folder = instrument.limitsFolder();
    if (!folder) {
        refuse(scpiError::kMissingMassStorage, "no limits folder (brenlow serve --limits-folder)",
               true);
        return;
    }
    auto loaded = folder->load(*name);
    if (const auto* error = std::get_if<ScpiError>(&loaded)) {
        refuse(error->code, error->detail, true);
        return;
    }
    const LimitsFile& file = std::get<LimitsFile>(loaded);
    // One error queued, every one logged.
    for (std::size_t i = 0; i < file.errors.size(); ++i) {
        const LimitsFileError& error = file.errors[i];
        refuse(scpiError::kMassStorageError,
               limitsFilePlace(shownName, error.fileLine) + ": " + error.message, i == 0);
    }
    // All or nothing: a file that is not ok changes no limit, not even through its good rules.
    if (!file.ok()) {
        return;
    }
    limitTest(call).load(file.limits);
    instrument.log(call.session.peer(),
                   command + ": " + std::to_string(file.limits.size()) +
                       (file.limits.size() == 1 ? " limit on " : " limits on ") +
                       linesText(file.limits));
}

// The upper and lower rows share their templates; the argument picks the side. setLimit, setState
// and loadLimits read their first parameter unasked, and linesOf looks for the optional list after
// it.
constexpr CommandRow kCommands[] = {
    {"CALCulate[1]:LIMit:UPPer[:DATA]", 1, 2, false, setLimit<true>},
    {"CALCulate[1]:LIMit:UPPer[:DATA]?", 0, 1, false, limitQuery<true>},
    {"CALCulate[1]:LIMit:LOWer[:DATA]", 1, 2, false, setLimit<false>},
    {"CALCulate[1]:LIMit:LOWer[:DATA]?", 0, 1, false, limitQuery<false>},
    {"CALCulate[1]:LIMit[:STATe]", 1, 2, false, setState},
    {"CALCulate[1]:LIMit[:STATe]?", 0, 1, false, stateQuery},
    {"CALCulate[1]:LIMit:FAIL?", 0, 1, false, failQuery},
    {"CALCulate[1]:LIMit:CLEar[:IMMediate]", 0, 0, false, clearFailures},
    {"MMEMory:LOAD:LIMit", 1, 1, false, loadLimits},
};

} // namespace

std::span<const CommandRow> limitCommands() {
    // The table has static storage, so the span stays valid for the whole run.
    return kCommands;
}

} // namespace brenlow::server
