#pragma once

#include <QString>
#include <QStringList>

// The shared lists of MySQL type names (as ParseDataType gives them: "int unsigned" whole,
// "decimal" without its length), compared exactly, letter case included.
struct TTypeNameGroups {
    QStringList StringTypes;
    QStringList SizedTypes;
    QStringList NumericTypes;
    QStringList DateTypes;
    QStringList SpatialTypes;
};

const TTypeNameGroups& TypeNameGroups();

bool IsStringTypeName(const QString& TypeName);
bool IsSizedTypeName(const QString& TypeName);
bool IsNumericTypeName(const QString& TypeName);
bool IsDateTypeName(const QString& TypeName);
bool IsSpatialTypeName(const QString& TypeName);
