// The measurement window: the card list, Start/Stop, the grid of 24 line
// panels and the trend windows showing the measurement session, which its
// timer polls once a second, and the register console (hidden; automation
// reaches it through the accessibility tree, which builds it on the first
// look). The window hands its controls' choices to the session and shows
// what the session hands back.
#pragma once

#include "card/CardRegisters.h"
#include "vantrel/logic/MeasurementSession.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace brenlow {
class LiveStatus;
}

namespace vantrel {

class LimitsModel;
class LimitsWindow;
class LinePanel;
class LinePanelGrid;
class OverlayScrollArea;
class RecordingWindow;
class RegisterConsole;
class TrendWindow;

class MeasurementWindow : public QWidget {
    Q_OBJECT

public:
    explicit MeasurementWindow(QWidget* parent = nullptr);
    // Ends a recording: its file holds every complete poll.
    ~MeasurementWindow() override;

    // The card the last poll read: the card list's selected index at that
    // moment, -1 when nothing was selected (and before the first poll).
    int32_t cardNumber() const { return measurement.polledCard(); }

    // One poll, as every tick of the poll timer makes it: the session reads
    // every line of the card selected in the card list, then the panels show
    // the texts that changed and the open trend windows the new tick. Does
    // nothing before the first Start. Public so that tests and benchmarks can
    // poll at their own pace.
    void pollLines();

    // The readings and the history of every poll since the first Start;
    // nothing before it.
    const MeasurementSession* session() const {
        return measurement.started() ? &measurement : nullptr;
    }

    // The clock a poll is stamped with in the history, in milliseconds: by
    // default a steady clock started with the window. Benchmarks and tests
    // set a simulated one.
    void setTickClock(std::function<std::chrono::milliseconds()> newClock);

    // The clock a recording's rows are stamped with (UTC): by default the
    // system clock. Tests set a fixed one.
    void setWallClock(std::function<std::chrono::system_clock::time_point()> newClock);

    // Records every later poll of all 24 lines to the file at `path` (CSV, or
    // JSON Lines by its ending) and shows the recording window; a recording
    // under way ends first. When the file cannot be made, or a later poll
    // cannot be written, a message box names the file and the reason and
    // the recording ends. "Record All Lines..." and Ctrl+R ask for the file.
    void startRecording(const QString& path);
    // Ends the recording, if any, and closes its window.
    void stopRecording();
    // The recording under way, if any.
    const Recording* recording() const { return measurement.recording(); }

    // Shows the trend window of `line` (0-23), made on the first request, on
    // the span last chosen in any trend window, and raised on every later
    // one; nothing before the first Start.
    TrendWindow* showTrend(int line);

    // The register console, built on the first call and hidden like every
    // later one: the window's accessible children, where automation finds
    // it as "Register access", ask for it; nothing in the window shows it.
    // Built with the window it would cost every start-up a sixth of its
    // work for a panel that a user never sees.
    QFrame* ensureRegisterConsole();

    // Puts every line's readings on the clipboard as tab-separated text, one
    // header row then one row per line; does nothing before the first Start.
    void copyReadings();

    // Shows the limits window, made on the first request and raised on
    // every later one. "Limits…" and Ctrl+L ask for it. The limits it loads
    // are judged on every poll, whether it is shown or not, and the trend
    // windows draw their bands; the panels show nothing of them.
    LimitsWindow* showLimits();
    const LimitsModel& limitsModel() const { return *limits; }

    static constexpr int kWidth = 508;
    static constexpr int kHeight = 661;

signals:
    // After each poll that reached every line.
    void linesPolled();

protected:
    // The trend windows close with the measurement window.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A change of colour scheme recolours port B's panels.
    void changeEvent(QEvent* event) override;

private:
    // Start: creates the 24 line panels on the first press only, then starts
    // the session and the poll timer. Stop: halts the timer and pauses the
    // session; the panels keep their last texts. Both are announced.
    void toggleReading();
    void createLinePanels();
    // The menu of a line panel: "Show Trend", "Copy Readings", "Record All
    // Lines..." and "Limits...".
    void showLineMenu(int line, const QPoint& globalPosition);
    void colourPortB();
    void chooseRecordingFile();
    // Shows how far the recording has come with a poll, or why it ended.
    void showRecorded(const PollReport& report);
    void closeRecordingWindow();
    void failRecording(const RecordingFailure& failure);
    // The timer's poll: pollLines, with an error it throws shown in a box.
    void pollOrSayWhy();

    // Hidden: the card list's label for assistive technology, which the
    // window's layout has no room for.
    QLabel* cardLabel;
    QComboBox* cardCombo;
    // Null until it is first asked for.
    RegisterConsole* registerConsole = nullptr;
    QPushButton* startStopButton;
    // Scrolls the grid when the window is shorter than its rows.
    OverlayScrollArea* linePanelScrollArea;
    LinePanelGrid* linePanelGrid;
    // Reading started or stopped, recording started, stopped or failed.
    brenlow::LiveStatus* liveStatus;
    // Keeps the session's cadence; the session decides what a poll is.
    QTimer* pollTimer;
    QAction* copyReadingsAction;
    QAction* recordAllLinesAction;
    QAction* limitsAction;
    // The controls aligned to the top, where the console takes its place
    // between the card list and Start.
    QVBoxLayout* topControls;
    // Line n's panel and trend window at index n; the panels are made on the
    // first Start, each trend window on its first request.
    std::array<LinePanel*, brenlow::kLineCount> linePanels{};
    std::array<TrendWindow*, brenlow::kLineCount> trendWindows{};
    // The span a new trend window opens on: the last one chosen.
    std::chrono::milliseconds trendSpan;

    std::string decimalSeparator;
    MeasurementSession measurement;
    RecordingWindow* recordingWindow = nullptr;
    std::unique_ptr<LimitsModel> limits;
    // Null until it is first asked for.
    LimitsWindow* limitsWindow = nullptr;
    // While the box of a failed poll is open.
    bool pollFailureShown = false;
};

} // namespace vantrel
