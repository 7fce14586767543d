#include "vantrel/ui/RecordingWindow.h"

#include "widgets/AccessibleInterfaces.h"
#include "widgets/WindowAccessible.h"

#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <array>

namespace vantrel {

RecordingWindow::RecordingWindow(const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , fileLabel(new QLabel(QDir::toNativeSeparators(path), this))
    , timeLabel(new QLabel(this))
    , samplesLabel(new QLabel(this))
    , sizeLabel(new QLabel(this))
    , stopButton(new QPushButton(QStringLiteral("Stop"), this)) {
    brenlow::useAccessibleInterfaces();
    brenlow::useWindowAccessible<RecordingWindow>();
    setObjectName(QStringLiteral("recordingWindow"));
    setWindowTitle(QStringLiteral("Recording All Lines"));
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileLabel->setWordWrap(true);
    timeLabel->setObjectName(QStringLiteral("timeLabel"));
    samplesLabel->setObjectName(QStringLiteral("samplesLabel"));
    sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    stopButton->setObjectName(QStringLiteral("stopButton"));
    connect(stopButton, &QPushButton::clicked, this, [this] { requestStop(); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File:"), fileLabel);
    form->addRow(QStringLiteral("Recorded:"), timeLabel);
    form->addRow(QStringLiteral("Samples:"), samplesLabel);
    form->addRow(QStringLiteral("Size:"), sizeLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    showProgress({}, 0, 0);
    setMinimumWidth(320);

    auto* closeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
}

void RecordingWindow::showProgress(std::chrono::milliseconds recorded, int64_t samples,
                                   int64_t bytes) {
    timeLabel->setText(durationText(recorded));
    samplesLabel->setText(QString::number(samples));
    sizeLabel->setText(sizeText(bytes));
}

QString RecordingWindow::durationText(std::chrono::milliseconds recorded) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(recorded).count();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString RecordingWindow::sizeText(int64_t bytes) {
    if (bytes < 1024) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    static const std::array<QString, 3> units{QStringLiteral("KiB"), QStringLiteral("MiB"),
                                              QStringLiteral("GiB")};
    auto value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(units[unit]);
}

void RecordingWindow::closeEvent(QCloseEvent* event) {
    requestStop();
    QWidget::closeEvent(event);
}

void RecordingWindow::requestStop() {
    if (!stopSent) {
        stopSent = true;
        emit stopRequested();
    }
}

} // namespace vantrel
