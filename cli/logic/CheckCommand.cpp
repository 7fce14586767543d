/*
 * Measures the lines that limits files name and judges each reading against the files' rules.
 * Setup keeps the numeric options as text until parsing is over, then converts them. A run loads
 * all rules first, checks the card, sweeps the lines while tallying each reading for its rules,
 * and only then writes verdicts as text or JSON. The rule vector carries the state between these
 * steps: sweeping holds pointers into it, so it must not grow once loading is done. A rule without
 * a single reading counts as failed.
 */
#include "cli/logic/CheckCommand.h"

#include "card/CardRegisters.h"
#include "card/LimitTally.h"
#include "card/LinePins.h"
#include "cli/logic/OptionValues.h"
#include "cli/logic/SweepSchedule.h"
#include "core/Utf8Text.h"
#include "records/FieldTexts.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>

namespace brenlow::cli {

namespace {

// A rule of a file, and its verdicts so far.
struct CheckedRule {
    // As given on the command line.
    std::string file;
    FileLimit limit;
    LimitTally tally;
};

// The options as given, converted once the command line has its shape.
struct CheckTexts {
    // Converted even when the option is absent, so the default is a text too and sets the interval
    // to one second.
    std::string interval = "1";
    std::string count;
    std::string duration;
};

// Every rule of every file, or false when a file has errors, each written
// on err.
bool readRules(const CheckOptions& options, std::ostream& err, std::vector<CheckedRule>& rules) {
    // Later files are still read after an error, so one run lists the errors of them all. Good
    // rules gathered so far stay in the vector, and the caller drops them on false.
    bool ok = true;
    for (const std::string& path : options.files) {
        LimitsFile file = readLimitsFile(path);
        for (const LimitsFileError& error : file.errors) {
            err << "brenlow: " << limitsErrorText(path, error) << "\n";
            ok = false;
        }
        for (FileLimit& limit : file.limits) {
            rules.push_back({path, std::move(limit), {}});
        }
    }
    return ok;
}

// Sweeps the rules' lines on the options' schedule, each line read once a
// sweep and its reading tallied for each of its rules; returns the sweeps
// made.
int64_t sweepRules(const CheckOptions& options, const CommandContext& context,
                   std::vector<CheckedRule>& rules) {
    // The rules of line n at index n.
    std::array<std::vector<CheckedRule*>, kLineCount> lineRules;
    for (CheckedRule& rule : rules) {
        // Pointers into rules stay valid because nothing is added to it during the sweeps. The
        // line must lie in 0 to kLineCount - 1, as it indexes the array unchecked. Rules on the
        // same line queue up here in file order.
        lineRules[static_cast<std::size_t>(rule.limit.rule.line)].push_back(&rule);
    }

    Clock& clock = context.clock;
    return runSweeps(
        clock, clock.now(),
        {.interval = options.interval, .count = options.count, .duration = options.duration}, [&] {
            for (int line = 0; line < kLineCount; ++line) {
                const auto& ruled = lineRules[static_cast<std::size_t>(line)];
                if (ruled.empty()) {
                    continue;
                }
                // One read serves all rules of the line, so two rules, say on frequency and duty,
                // judge the same counts and share one time stamp.
                const LineCounts counts = readLineCounts(context.card, line);
                const Clock::WallTime time = clock.wallTime();
                for (CheckedRule* rule : ruled) {
                    rule->tally.add(rule->limit.rule, counts, time);
                }
            }
            return true;
        });
}

// "bench.limits:3: FAIL C4:duty=50%±0.5: duty 53 % (53.00%), limits 49.5 to
// 50.5 %, 2 of 5 samples failed, the first at 2026-12-14T20:03:25.060Z": a
// failing rule shows its first failing reading, a passing one its latest.
void writeVerdictLine(std::ostream& out, const CheckedRule& checked) {
    const LimitRule& rule = checked.limit.rule;
    const LimitTally& tally = checked.tally;
    // No failures is not enough for PASS: with zero readings nothing was shown to hold.
    out << limitsFilePlace(checked.file, checked.limit.fileLine) << ": "
        << (tally.failures > 0 || tally.readings == 0 ? "FAIL" : "PASS") << " "
        << printableText(rule.text) << ": ";
    // Must come before the next test, since an unmeasured rule also has zero failures.
    if (tally.readings == 0) {
        out << "not measured, limits " << rule.rangeText() << "\n";
        return;
    }
    if (tally.failures == 0) {
        out << rule.readingText(tally.latest) << ", limits " << rule.rangeText() << "\n";
        return;
    }
    out << rule.readingText(tally.firstFailure) << ", limits " << rule.rangeText() << ", ";
    // With 5 readings and 2 failures this gives "2 of 5 samples failed, the first"; a lone reading
    // gives just "failed". The time follows either.
    if (tally.readings > 1) {
        out << tally.failures << " of " << tally.readings << " samples failed, the first";
    } else {
        out << "failed";
    }
    // Reached only with at least one failure, so the tally must have set the time by then.
    out << " at " << isoTime(*tally.firstFailureTime) << "\n";
}

nlohmann::ordered_json verdictJson(const CheckedRule& checked) {
    const LimitRule& rule = checked.limit.rule;
    const LimitTally& tally = checked.tally;
    // The reading shown: the first that failed, else the latest.
    const LineCounts& shown = tally.failures > 0 ? tally.firstFailure : tally.latest;
    // Judged again for a failing rule, so that the verdict belongs to the reading shown, the first
    // failure, and not to a later one.
    const LimitVerdict verdict = tally.failures > 0 ? rule.judge(shown) : tally.verdict;
    nlohmann::ordered_json entry;
    entry["file"] = printableText(checked.file);
    entry["file_line"] = checked.limit.fileLine;
    entry["rule"] = printableText(rule.text);
    entry["line"] = rule.line;
    entry["pin"] = pinName(rule.line);
    entry["quantity"] = quantityName(rule.quantity);
    entry["unit"] = baseUnit(rule.quantity);
    // Exact decimals as text: a JSON reader takes a number as its nearest
    // double, and a reading on a bound is where that differs.
    entry["minimum"] = decimalNumberText(rule.minimum);
    entry["maximum"] = decimalNumberText(rule.maximum);
    entry["passed"] = tally.readings > 0 && tally.failures == 0;
    entry["verdict"] = tally.readings == 0 ? "not measured" : verdictName(verdict);
    if (tally.readings > 0 && exactQuantity(shown, rule.quantity)) {
        const std::string value = rule.valueText(shown);
        // Drops the unit, which has its own entry: "53 %" becomes "53". Without a space, find
        // gives npos and the whole text stays.
        entry["value"] = value.substr(0, value.find(' '));
    } else {
        entry["value"] = nullptr;
    }
    entry["samples"] = tally.readings;
    entry["failed_samples"] = tally.failures;
    entry["first_failure"] =
        tally.firstFailureTime ? nlohmann::ordered_json(isoTime(*tally.firstFailureTime)) : nullptr;
    return entry;
}

} // namespace

CommandSetup setupCheckCommand(CLI::App& app) {
    auto options = std::make_shared<CheckOptions>();
    // Both objects are shared with the callbacks below, because parsing writes into them after
    // this function has returned.
    auto texts = std::make_shared<CheckTexts>();
    CLI::App* check =
        app.add_subcommand("check", "Measure the lines of a limits file and give each rule's "
                                    "verdict; exit 0 only if every rule passes");
    check
        ->add_option("FILE", options->files,
                     "Limits files: one --expect rule a line (LINE:QUANTITY=VALUE±TOL), # "
                     "comments")
        ->required()
        ->type_name("");
    check
        ->add_option("--interval", texts->interval,
                     "Seconds from one sweep's start to the next (default 1; 0: back to back)")
        ->type_name("SECONDS");
    CLI::Option* count =
        check
            ->add_option("--count", texts->count, "Sweeps to make (default 1; not with --duration)")
            ->option_text("N");
    CLI::Option* duration =
        check
            ->add_option("--duration", texts->duration,
                         "Sweep for this many seconds (not with --count); a rule fails when any "
                         "sample does")
            ->option_text("SECONDS");
    // Parsing refuses both together, so at most one of the two limits reaches the schedule.
    count->excludes(duration);
    check->add_flag("--json", options->json,
                    "One JSON object: each rule's verdict, limits and reading");
    return {
        check,
        [options, texts, check] {
            options->interval = numberOfSeconds("--interval", texts->interval, true);
            // Converted only when given; otherwise the optional stays empty, which the schedule
            // can tell apart from a number.
            if (check->count("--count") > 0) {
                options->count =
                    wholeNumber("--count", texts->count, 1, std::numeric_limits<int64_t>::max());
            }
            if (check->count("--duration") > 0) {
                options->duration = numberOfSeconds("--duration", texts->duration, false);
            }
        },
        [options](const CommandContext& context) { return runCheckCommand(*options, context); }};
}

int runCheckCommand(const CheckOptions& options, const CommandContext& context) {
    std::vector<CheckedRule> rules;
    // The files come before the card check, so a faulty file ends the run without a driver call.
    if (!readRules(options, context.err, rules)) {
        return kExitUsage;
    }
    if (const int status = checkCard(context); status != kExitSuccess) {
        return status;
    }
    const int64_t sweeps = sweepRules(options, context, rules);
    const auto failing = static_cast<std::size_t>(
        std::count_if(rules.begin(), rules.end(), [](const CheckedRule& rule) {
            // The same test as for FAIL in the text and for passed in the JSON, so the summary and
            // the exit status agree with the verdicts.
            return rule.tally.failures > 0 || rule.tally.readings == 0;
        }));
    const std::string summary = verdictSummary(failing, rules.size());
    if (options.json) {
        nlohmann::ordered_json verdicts = nlohmann::ordered_json::array();
        for (const CheckedRule& rule : rules) {
            verdicts.push_back(verdictJson(rule));
        }
        nlohmann::ordered_json document;
        document["card"] = context.card;
        document["sweeps"] = sweeps;
        document["passed"] = failing == 0;
        document["summary"] = summary;
        document["rules"] = std::move(verdicts);
        context.out << jsonControlsEscaped(document.dump(
                           -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
                    << "\n";
    } else {
        for (const CheckedRule& rule : rules) {
            writeVerdictLine(context.out, rule);
        }
        context.out << summary << "\n";
    }
    // Output that could not be written turns even a full pass into kExitFailed, so a calling
    // script does not take a lost report for success.
    return withOutputWritten(context, failing == 0 ? kExitSuccess : kExitFailed);
}

} // namespace brenlow::cli
