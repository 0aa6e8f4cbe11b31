#pragma once

#include <QString>

/// Field types of typed statement parameters (a typed null is sent with its column's type).
enum TFieldType {
    ftUnknown,
    ftShortint,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftFixedWideChar,
    ftWideString,
    ftBlob,
    ftWideMemo,
    ftBytes,
    ftVarBytes,
    ftDate,
    ftDateTime,
    ftTimeStamp,
    ftTime,
};

/// The field type of a MySQL column type name in lower case, as the type parser gives it
/// ("int unsigned"); compared exactly, so any other spelling is ftUnknown.
TFieldType DataTypeToFieldType(const QString& TypeName);
