/*
 * Checks centredPosition() against a table of window sizes and available areas: a window is
 * centred on each axis where it fits and starts at the area's left or top edge where it does not.
 */
#include "widgets/WindowPlacement.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PlacementRow {
    const char* name;
    QSize window;
    QRect available;
    QPoint expected;
};

std::ostream& operator<<(std::ostream& os, const PlacementRow& row) {
    return os << row.name;
}

class CentredPositionTest : public testing::TestWithParam<PlacementRow> {};

// In FitsCentredBesidePanels, x is 48 + (1232 - 400) / 2 = 464 and y is 32 + (992 - 225) / 2 =
// 415, the half pixel being dropped. In TallerThanScreenStartsAtTop only y is held at the edge; x
// is still centred.
TEST_P(CentredPositionTest, KeepsTheTopLeftCornerOnScreen) {
    EXPECT_EQ(brenlow::centredPosition(GetParam().window, GetParam().available),
              GetParam().expected);
}

// A panel at the screen's top (y 32) and one at its left (x 48) shrink the
// available area; a window must open inside it.
INSTANTIATE_TEST_SUITE_P(
    Table, CentredPositionTest,
    testing::Values(
        PlacementRow{"FitsCentred", {508, 661}, {0, 0, 1280, 1024}, {386, 181}},
        PlacementRow{"FitsCentredBesidePanels", {400, 225}, {48, 32, 1232, 992}, {464, 415}},
        PlacementRow{"TallerThanScreenStartsAtTop", {1016, 1322}, {0, 32, 1920, 968}, {452, 32}},
        PlacementRow{"WiderThanScreenStartsAtLeft", {1400, 300}, {48, 0, 1232, 1024}, {48, 362}},
        PlacementRow{"LargerBothWays", {2000, 2000}, {10, 20, 800, 600}, {10, 20}},
        PlacementRow{"ExactlyTheArea", {800, 600}, {10, 20, 800, 600}, {10, 20}},
        PlacementRow{"SecondScreen", {400, 225}, {1280, 0, 1024, 768}, {1592, 271}}),
    rowName<PlacementRow>);

} // namespace
