// brenlow: the Brenlow card from a shell and a test script.
#include "Clock.h"
#include "Run.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    brenlow::cli::installStopHandlers();
    brenlow::cli::SystemClock clock;
    return brenlow::cli::run(argc, argv, std::cout, std::cerr, clock, isatty(STDOUT_FILENO) == 1);
}
