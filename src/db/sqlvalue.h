#pragma once

#include "db/field.h"
#include "db/textcodec.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace db {
class Connection;
}

namespace db::detail {

/// A cell in the text protocol's form read into a QVariant of the field's kind.
QVariant cellToVariant(const Field& field, const char* data, qsizetype size, const TextCodec& codec);

/// A value given by a caller in the text protocol's form for the field (nullopt is NULL).
std::optional<QByteArray> variantToCell(const QVariant& value, const Field& field, const TextCodec& codec);

/// A stored cell as an SQL literal: NULL, X'…' for binary kinds, else an escaped string.
QByteArray cellLiteral(const Field& field, const std::optional<QByteArray>& cell, const Connection& connection);

/// A parameter value as an SQL literal, by the value's own type: NULL, numbers as they are,
/// QByteArray as X'…', dates and times as quoted text, everything else as an escaped string.
QByteArray variantLiteral(const QVariant& value, const Connection& connection);

/// Appends variantLiteral(value) to `out`; a date and time is written in place, without the
/// temporary arrays, for statements that carry thousands of values.
void appendVariantLiteral(QByteArray& out, const QVariant& value, const Connection& connection);

/// Appends bytes in the session's character set to `out` as a quoted literal, escaped by the
/// client library for the session (its sql_mode decides between backslashes and doubled quotes)
/// straight into `out`: for statements that carry thousands of values.
void appendQuotedBytes(QByteArray& out, QByteArrayView bytes, const Connection& connection);

}  // namespace db::detail
