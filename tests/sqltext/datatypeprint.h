#pragma once

#include "sqltext/vlsqlparse.h"

#include <ostream>

// How GoogleTest shows a TDataType in a failed comparison: every field, by name.
inline void PrintTo(const TDataType& T, std::ostream* Out)
{
    *Out << "{DataTypeName=\"" << T.DataTypeName.toStdString() << "\", Precision=" << T.Precision
         << ", Scale=" << T.Scale << ", HasLength=" << T.HasLength << ", HasScale=" << T.HasScale
         << ", IsUnsigned=" << T.IsUnsigned << ", IsZeroFill=" << T.IsZeroFill << ", Collection=\""
         << T.Collection.toStdString() << "\"}";
}
