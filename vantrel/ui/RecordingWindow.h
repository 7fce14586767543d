// The small window of a recording: the file, the time recorded, the number of
// samples and the file's size, and a Stop button. Stop and closing the window
// (Escape closes it too) both end the recording.
#pragma once

#include <QWidget>

#include <chrono>
#include <cstdint>

class QLabel;
class QPushButton;

namespace vantrel {

class RecordingWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own, owned by `parent`, showing the file `path`.
    RecordingWindow(const QString& path, QWidget* parent);

    void showProgress(std::chrono::milliseconds recorded, int64_t samples, int64_t bytes);

    // "1:02:03": hours, minutes and seconds recorded.
    static QString durationText(std::chrono::milliseconds recorded);
    // "512 B", "1.5 KiB", "12.3 MiB", "1.2 GiB", "." as decimal point.
    static QString sizeText(int64_t bytes);

signals:
    // Stop pressed or the window closed; emitted once.
    void stopRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void requestStop();

    QLabel* fileLabel;
    QLabel* timeLabel;
    QLabel* samplesLabel;
    QLabel* sizeLabel;
    QPushButton* stopButton;
    bool stopSent = false;
};

} // namespace vantrel
