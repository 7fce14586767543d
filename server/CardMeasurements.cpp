#include "server/CardCommands.h"

#include "card/CardRegisters.h"
#include "server/CardSession.h"
#include "server/CommandCall.h"
#include "server/ScpiSession.h"

namespace brenlow::server {

namespace {

// An expected value or a resolution: a number above 0 in the function's
// unit, or MINimum, MAXimum or DEFault, which stand as they are.
std::optional<NumericParameter> measureParameter(CommandCall& call, std::size_t index,
                                                 LineFunction function) {
    const std::string_view text = call.parameters()[index];
    auto parsed = parseNumericParameter(text, unitOf(function));
    if (const auto* error = std::get_if<ScpiError>(&parsed)) {
        call.fail(error->code, error->detail);
        return std::nullopt;
    }
    const NumericParameter parameter = std::get<NumericParameter>(parsed);
    if (parameter.kind == NumericParameter::Kind::Value && !(parameter.value > 0)) {
        call.fail(scpiError::kDataOutOfRange, std::string(text) + " is not above 0");
        return std::nullopt;
    }
    return parameter;
}

// [expected[,resolution],](@list): the channel list comes last, so a
// parameter after it is one too many.
std::optional<MeasurementSetup> setupOf(CommandCall& call, LineFunction function) {
    const auto parameters = call.parameters();
    for (std::size_t i = 0; i + 1 < parameters.size(); ++i) {
        if (parameters[i].starts_with('(')) {
            call.fail(scpiError::kParameterNotAllowed, call.unit.text);
            return std::nullopt;
        }
    }
    MeasurementSetup setup;
    setup.function = function;
    auto lines = call.channels(parameters.size() - 1, kLineCount);
    if (!lines) {
        return std::nullopt;
    }
    setup.lines = std::move(*lines);
    if (parameters.size() >= 2) {
        const auto expected = measureParameter(call, 0, function);
        if (!expected) {
            return std::nullopt;
        }
        setup.expected = *expected;
    }
    if (parameters.size() == 3) {
        const auto resolution = measureParameter(call, 1, function);
        if (!resolution) {
            return std::nullopt;
        }
        setup.resolution = *resolution;
    }
    return setup;
}

// MEASure:<function>?: CONFigure and READ? in one, whatever the trigger
// source was.
template <LineFunction Function> void measure(CommandCall& call) {
    if (auto setup = setupOf(call, Function)) {
        call.answer(readingText(
            cardSession(call).counter().measure(std::move(*setup), call.session.status())));
    }
}

template <LineFunction Function> void configure(CommandCall& call) {
    if (auto setup = setupOf(call, Function)) {
        cardSession(call).counter().configure(std::move(*setup), call.session.status());
    }
}

void configuration(CommandCall& call) {
    call.answer(setupText(cardSession(call).counter().setup()));
}

void initiate(CommandCall& call) {
    if (!cardSession(call).counter().initiate(call.session.status())) {
        call.fail(scpiError::kInitIgnored, "a reading already waits for *TRG");
    }
}

void setTriggerSource(CommandCall& call) {
    const std::string_view text = call.parameters()[0];
    Counter& counter = cardSession(call).counter();
    if (matchesKeyword("IMMediate", text)) {
        counter.setTriggerSource(TriggerSource::Immediate);
    } else if (matchesKeyword("BUS", text)) {
        counter.setTriggerSource(TriggerSource::Bus);
    } else {
        call.fail(scpiError::kIllegalParameterValue, std::string(text) + " is not IMM or BUS");
    }
}

void triggerSource(CommandCall& call) {
    const bool bus = cardSession(call).counter().triggerSource() == TriggerSource::Bus;
    call.answer(bus ? "BUS" : "IMM");
}

void fetch(CommandCall& call) {
    const Counter& counter = cardSession(call).counter();
    if (const auto& reading = counter.lastReading()) {
        call.answer(readingText(*reading));
        return;
    }
    call.fail(scpiError::kDataCorruptOrStale, counter.waiting()
                                                  ? "the reading waits for *TRG"
                                                  : "no reading taken: INITiate takes one");
}

// ABORt, INITiate and FETCh? in one; a channel list, when given, takes the
// place of the configured one. With the bus as trigger source the reading
// would wait for a *TRG that could only come after this query's reply.
void read(CommandCall& call) {
    Counter& counter = cardSession(call).counter();
    std::optional<std::vector<int>> lines;
    if (call.hasParameter(0)) {
        lines = call.channels(0, kLineCount);
        if (!lines) {
            return;
        }
    }
    if (counter.triggerSource() == TriggerSource::Bus) {
        call.fail(scpiError::kTriggerDeadlock, "READ? with TRIGger:SOURce BUS");
        return;
    }
    StatusRegisters& status = call.session.status();
    if (lines) {
        MeasurementSetup setup = counter.setup();
        setup.lines = std::move(*lines);
        call.answer(readingText(counter.measure(std::move(setup), status)));
        return;
    }
    counter.abort(status);
    counter.initiate(status);
    call.answer(readingText(*counter.lastReading()));
}

void abort(CommandCall& call) {
    cardSession(call).counter().abort(call.session.status());
}

constexpr CommandRow kCommands[] = {
    {"MEASure[:SCALar]:FREQuency?", 1, 3, false, measure<LineFunction::Frequency>},
    {"MEASure[:SCALar]:PERiod?", 1, 3, false, measure<LineFunction::Period>},
    {"MEASure[:SCALar]:PWIDth?", 1, 3, false, measure<LineFunction::HighTime>},
    {"MEASure[:SCALar]:NWIDth?", 1, 3, false, measure<LineFunction::LowTime>},
    {"MEASure[:SCALar]:DCYCle?", 1, 3, false, measure<LineFunction::DutyCycle>},
    {"CONFigure[:SCALar]:FREQuency", 1, 3, false, configure<LineFunction::Frequency>},
    {"CONFigure[:SCALar]:PERiod", 1, 3, false, configure<LineFunction::Period>},
    {"CONFigure[:SCALar]:PWIDth", 1, 3, false, configure<LineFunction::HighTime>},
    {"CONFigure[:SCALar]:NWIDth", 1, 3, false, configure<LineFunction::LowTime>},
    {"CONFigure[:SCALar]:DCYCle", 1, 3, false, configure<LineFunction::DutyCycle>},
    {"CONFigure?", 0, 0, false, configuration},
    {"INITiate[1][:IMMediate]", 0, 0, false, initiate},
    {"TRIGger[1]:SOURce", 1, 1, false, setTriggerSource},
    {"TRIGger[1]:SOURce?", 0, 0, false, triggerSource},
    {"FETCh?", 0, 0, false, fetch},
    {"READ?", 0, 1, false, read},
    {"ABORt", 0, 0, false, abort},
};

} // namespace

std::span<const CommandRow> measurementCommands() {
    return kCommands;
}

} // namespace brenlow::server
