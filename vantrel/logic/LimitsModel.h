// The limits Vantrel checks live: a limits file's rules (card/LimitsFile.h),
// each judged on every poll's counts by the card layer's evaluator, with its
// verdicts since the file was loaded (card/LimitTally.h), what they come to,
// and the band each line's frequency and duty cycle must keep for its trend
// window. Fed by the session's poll reports: no card call of its own, and
// nothing allocated per poll.
#pragma once

#include "card/CardRegisters.h"
#include "card/LimitTally.h"
#include "card/LimitsFile.h"
#include "vantrel/logic/LimitBand.h"
#include "vantrel/logic/MeasurementSession.h"
#include "vantrel/logic/TrendStatistics.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// A rule of the file and its verdicts since it was loaded. Its tally counts
// every failing reading, but of the passing ones only those judged: a steady
// line's are not, and polls() counts the polls.
struct LimitRow {
    brenlow::FileLimit limit;
    brenlow::LimitTally tally;
};

class LimitsModel {
public:
    // Reads the limits file at `path`, which path() names from then on.
    // When it has errors they are returned; if it is the file loaded last,
    // its rules as they were stay and count on, so that a slip while editing
    // the file loses nothing, and otherwise there are none. Rules the same
    // as those loaded (each rule's text on the same line) keep their
    // verdicts; others start afresh.
    std::vector<brenlow::LimitsFileError> load(const std::string& path);
    // Forgets the file and its rules.
    void clear();

    // The file last loaded or asked to be, empty when none.
    const std::string& path() const { return filePath; }
    const std::vector<LimitRow>& rows() const { return limitRows; }
    // Polls judged since the rules were loaded.
    int64_t polls() const { return judgedPolls; }

    // Judges every rule on the poll's counts (nothing before the first
    // Start, whose report has read nothing). A rule of a line that reads as
    // at the poll before keeps its verdict unjudged, and a steady line whose
    // rules all pass costs one compare of its counts.
    void update(const PollReport& report);
    // What the last update changed, in file order: the rows with a new
    // reading (and so perhaps a new verdict), and the failing rows that only
    // counted another failing poll.
    std::span<const std::size_t> changedRows() const { return changed; }
    std::span<const std::size_t> countedRows() const { return counted; }
    // Whether the last update changed summary().
    bool summaryChanged() const { return summaryMoved; }

    // Rows failing at the last poll, a reading without a value among them.
    std::size_t failing() const { return failingRows; }
    // "No limits loaded", "12 rules, not yet measured", or verdictSummary's
    // "3 of 12 rules fail".
    std::string summary() const;

    // The band the rules of `line` set on `quantity`; nothing without a rule
    // there, or when its rules leave no value that keeps them all.
    std::optional<LimitBand> band(int line, TrendQuantity quantity) const {
        return bands[static_cast<std::size_t>(line)][static_cast<std::size_t>(quantity)];
    }

private:
    void takeRules(std::vector<brenlow::FileLimit> limits);

    std::string filePath;
    std::vector<LimitRow> limitRows;
    // The rules of one line, those of them that failed at the last poll,
    // and the counts it read then.
    struct LineRules {
        std::vector<std::size_t> rows;
        std::vector<std::size_t> failing;
        brenlow::LineCounts lastCounts;
    };

    std::array<LineRules, brenlow::kLineCount> lineRules;
    // The rows a poll changed: room made when the rules are loaded, so that
    // a poll only fills it.
    std::vector<std::size_t> changed;
    std::vector<std::size_t> counted;
    bool summaryMoved = false;
    std::array<std::array<std::optional<LimitBand>, 2>, brenlow::kLineCount> bands{};
    std::size_t failingRows = 0;
    int64_t judgedPolls = 0;
};

} // namespace vantrel
