/*
 * Declares the measure subcommand, converts its option texts into MeasureOptions and starts the
 * run. CLI11 first fills the texts; the setup's first closure then converts them, and its second
 * runs the measurement with the result. Both closures share one options object, so the conversion
 * has to come before the run. Values that do not fit are reported by exceptions whose messages
 * name the option.
 */
#include "cli/logic/MeasureCommand.h"

#include "card/LimitsFile.h"
#include "card/LinePins.h"
#include "cli/logic/LineList.h"
#include "cli/logic/MeasurementRun.h"
#include "cli/logic/OptionValues.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <ranges>
#include <stdexcept>
#include <string>
#include <utility>

namespace brenlow::cli {

namespace {

// What measure writes when --format does not say.
constexpr OutputFormat kTerminalFormat = OutputFormat::Table;
// formatHelp and runMeasureCommand both use these two constants, so the help names the defaults
// that are really applied.
constexpr OutputFormat kOtherFormat = OutputFormat::Csv;

// "table (default on a terminal), csv (default otherwise) or jsonl".
std::string formatHelp() {
    std::string help;
    for (const SampleFormat& entry : kSampleFormats) {
        if (!help.empty()) {
            // The last entry is recognised by its address, which works only because the loop takes
            // the entries by reference; a copy would never compare equal.
            help += &entry == &kSampleFormats.back() ? " or " : ", ";
        }
        help += entry.name;
        if (entry.format == kTerminalFormat) {
            help += " (default on a terminal)";
        } else if (entry.format == kOtherFormat) {
            help += " (default otherwise)";
        }
    }
    return help;
}

// "table|csv|jsonl".
std::string formatNames() {
    std::string names;
    for (const SampleFormat& entry : kSampleFormats) {
        names += names.empty() ? "" : "|";
        names += entry.name;
    }
    return names;
}

// The options as given, converted once the command line has its shape.
struct MeasureTexts {
    // These two defaults pass through the same parsers as texts that were given. The single texts
    // left empty below are converted only when their option was on the command line.
    std::string lines = "0-23";
    std::string interval = "1";
    std::string count;
    std::string duration;
    std::string format;
    std::vector<std::string> rules;
    std::vector<std::string> ruleFiles;
};

// Why a rule cannot be kept, or nothing.
std::optional<std::string> unmeasured(const LimitRule& rule, const MeasureOptions& options) {
    // The binary search needs the lines in ascending order, which is how parseLineList returns
    // them.
    if (std::binary_search(options.lines.begin(), options.lines.end(), rule.line)) {
        return std::nullopt;
    }
    return "names line " + std::to_string(rule.line) + " (" + pinName(rule.line) +
           "), which --lines does not measure";
}

// The lines are converted first because each rule is checked against them. Rules from --expect are
// added before those from files, and that is also the order in which a line's limits are later
// tested.
void takeMeasureOptions(const MeasureTexts& texts, const CLI::App& measure,
                        MeasureOptions& options) {
    try {
        options.lines = parseLineList(texts.lines);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument("--lines: '" + texts.lines + "': " + error.what());
    }
    options.interval = numberOfSeconds("--interval", texts.interval, true);
    // Whether the option was given is asked of CLI11 and not read from the text, so an option
    // given with an empty text still reaches the conversion instead of passing for absent.
    if (measure.count("--count") > 0) {
        options.count = wholeNumber("--count", texts.count, 1, std::numeric_limits<int64_t>::max());
    }
    if (measure.count("--duration") > 0) {
        options.duration = numberOfSeconds("--duration", texts.duration, false);
    }
    if (measure.count("--format") > 0) {
        // The format table is presented as the name and choice pairs that oneOf goes through. The
        // help and the type name are built from the same table, so an entry added there shows up
        // in all three.
        const auto choices = kSampleFormats | std::views::transform([](const SampleFormat& entry) {
                                 return std::pair(entry.name, entry.format);
                             });
        options.format = oneOf<OutputFormat>("--format", texts.format, choices);
    }
    for (const std::string& text : texts.rules) {
        LimitRule rule;
        try {
            rule = parseLimitRule(text);
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument(std::string("--expect: ") + error.what());
        }
        if (const auto why = unmeasured(rule, options)) {
            throw BadValue("--expect", text, *why);
        }
        options.rules.push_back({std::move(rule), ""});
    }
    for (const std::string& path : texts.ruleFiles) {
        LimitsFile file = readLimitsFile(path);
        // Only the first error is quoted, with the number of the others: three errors give "and 2
        // more". front() and the subtraction rely on a file that is not ok having at least one
        // error.
        if (!file.ok()) {
            const std::size_t more = file.errors.size() - 1;
            throw std::invalid_argument(
                "--expect-file: " + limitsErrorText(path, file.errors.front()) +
                (more == 0 ? ""
                           : " (and " + std::to_string(more) + " more; brenlow check lists them)"));
        }
        // The entries are taken by non-const reference so that their rules can be moved out of the
        // local file object.
        for (FileLimit& limit : file.limits) {
            std::string origin = limitsFilePlace(path, limit.fileLine);
            if (const auto why = unmeasured(limit.rule, options)) {
                throw std::invalid_argument("--expect-file: " + origin + ": '" + limit.rule.text +
                                            "' " + *why);
            }
            // The move comes last: the check and its message still need the rule, and the origin
            // was built from the entry's line beforehand.
            options.rules.push_back({std::move(limit.rule), std::move(origin)});
        }
    }
}

} // namespace

// CLI11 keeps references to the members bound below, so the texts and options live in shared
// objects that the returned closures also own. The closures must therefore still exist when the
// command line is parsed. The measure pointer belongs to the app, which has to outlive the
// conversion.
CommandSetup setupMeasureCommand(CLI::App& app) {
    auto options = std::make_shared<MeasureOptions>();
    auto texts = std::make_shared<MeasureTexts>();
    CLI::App* measure = app.add_subcommand(
        "measure", "Measure lines: duty cycle, frequency and pulse durations, one row a sample");
    measure
        ->add_option("--lines", texts->lines,
                     "Lines, pins and ports, comma-separated: 0-7,20 or C4 or B (default: all 24)")
        ->type_name("LIST");
    measure
        ->add_option("--interval", texts->interval,
                     "Seconds from one sweep's start to the next (default 1; 0: back to back)")
        ->type_name("SECONDS");
    // The exclusion is told in each description: CLI11 would append it to the
    // left column and push the description onto a line of its own.
    CLI::Option* count =
        measure
            ->add_option("--count", texts->count, "Sweeps to make (default 1; not with --duration)")
            ->option_text("N");
    CLI::Option* duration = measure
                                ->add_option("--duration", texts->duration,
                                             "Sweep for this many seconds (not with --count)")
                                ->option_text("SECONDS");
    // CLI11 rejects a command line that gives both, so after parsing at most one of count and
    // duration is set.
    count->excludes(duration);
    measure->add_option("--format", texts->format, formatHelp())->type_name(formatNames());
    // A flag needs no conversion, so it is bound directly to the options and not to a text.
    measure->add_flag("--stats", options->statistics,
                      "At the end, per line: min, max, mean, standard deviation and largest "
                      "deviation from the first sample of frequency and duty cycle");
    // An option bound to a vector would otherwise take several arguments in a row. expected(1)
    // limits each --expect to one value, and TakeAll keeps the values of all repetitions.
    measure
        ->add_option("--expect", texts->rules,
                     "Limit every sample keeps, repeatable: LINE:QUANTITY=VALUE±TOL, e.g. "
                     "C4:freq=100kHz±1% or 20:duty=50%±0.5 (quantity freq, duty, low or high; "
                     "TOL in VALUE's unit, or with % a share of VALUE)")
        ->type_name("RULE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    measure
        ->add_option("--expect-file", texts->ruleFiles,
                     "Limits file, repeatable: one --expect rule a line, # comments; its rules "
                     "are kept as --expect's are")
        ->type_name("FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return {
        measure, [options, texts, measure] { takeMeasureOptions(*texts, *measure, *options); },
        [options](const CommandContext& context) { return runMeasureCommand(*options, context); }};
}

int runMeasureCommand(const MeasureOptions& options, const CommandContext& context) {
    if (const int status = checkCard(context); status != kExitSuccess) {
        return status;
    }
    // A format that was given wins; only without one does the kind of output decide.
    const OutputFormat format =
        options.format.value_or(context.outIsTerminal ? kTerminalFormat : kOtherFormat);
    const auto writer = makeSampleWriter(format, context.out);
    // begin is called before the run is constructed, because the constructor takes the start time:
    // what begin spends does not count as measuring time.
    writer->begin();
    MeasurementRun measurement(options, context.card, *writer, context.err, context.clock);
    return measurement.run();
}

} // namespace brenlow::cli
