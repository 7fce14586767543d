// main() of the benchmark programs: widgets need a QApplication, offscreen
// unless a display is asked for, and the simulated driver gets private cards
// so a run neither disturbs nor depends on the user's shared ones (the
// start-up probes started from here inherit both settings).
#include "bench/RunBenchmarks.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    setenv("KESTLY_SIM_PRIVATE", "1", 1);
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
