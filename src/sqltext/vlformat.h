#pragma once

#include <QString>

struct TFormatOption;

/// Lays SQL text or stored-program source out in the house style: clause keywords in a
/// six-column gutter, one item per line, block words indented. Comments, quoted literals and
/// backtick-quoted names pass through unchanged. Never fails; line breaks written are CR LF.
QString FormatSQL(const QString& Text, const TFormatOption& Option);

/// The same with the user's settings in G_FormatOption.
QString FormatSQL(const QString& Text);
