#pragma once

#include "sqltext/vlsqlparse.h"

#include <gtest/gtest.h>

/// What ParseDataType should make of a column type, as the tail of a row in a table of cases.
struct DataTypeParts {
    const char* name;
    int precision, scale;
    bool hasLength, hasScale, isUnsigned, isZeroFill;
    const char* collection;
};

/// Checks every part; the caller's SCOPED_TRACE names the case.
inline void ExpectParts(const TDataType& t, const DataTypeParts& e)
{
    EXPECT_EQ(t.DataTypeName, QString::fromUtf8(e.name));
    EXPECT_EQ(t.Precision, e.precision);
    EXPECT_EQ(t.Scale, e.scale);
    EXPECT_EQ(t.HasLength, e.hasLength);
    EXPECT_EQ(t.HasScale, e.hasScale);
    EXPECT_EQ(t.IsUnsigned, e.isUnsigned);
    EXPECT_EQ(t.IsZeroFill, e.isZeroFill);
    EXPECT_EQ(t.Collection, QString::fromUtf8(e.collection));
}
