#include "vantrel/logic/FormatFilter.h"
#include "vantrel/logic/Recording.h"
#include "vantrel/logic/TrendSamples.h"

#include <gtest/gtest.h>

namespace {

// The file dialogs offer what the recording and the trend export write, in
// the words and endings they always had.
TEST(FormatFilter, DialogsOfferTheFormatsTheyWrite) {
    EXPECT_EQ(vantrel::formatFilter(vantrel::kRecordingFormats),
              "CSV (*.csv);;JSON Lines (*.jsonl)");
    EXPECT_EQ(vantrel::formatFilter(vantrel::kTrendExportFormats), "CSV (*.csv)");
}

} // namespace
