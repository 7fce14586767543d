// Names table rows after their `name` field, so each row is its own test with
// a readable name.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <class Row> std::string rowName(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}
