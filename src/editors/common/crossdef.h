#pragma once

#include <QString>

// The cross-reference frame's catalog statements without its widgets. Each statement takes the
// object's schema as its first parameter and its name as its second (every occurrence).

/// What the object of ObjectType references; empty when the type has no such statement.
QString CrossReferencesSQL(int ObjectType);
/// What references the object of ObjectType; empty when the type has no such statement.
QString CrossReferencedBySQL(int ObjectType);
/// The type code of a row of those statements: Third is the row's third column (empty when the
/// statement has two).
int CrossRowType(bool References, int ObjectType, const QString& Third);
