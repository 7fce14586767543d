// Names each table row after its `name` field, so a failing row says which.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <class Row> std::string CaseName(const testing::TestParamInfo<Row>& row) {
    return row.param.name;
}
