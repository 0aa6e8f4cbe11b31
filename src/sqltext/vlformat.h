#pragma once

#include <QString>

/// The formatter's settings. The formatter is handed them and reads no stored settings, so it
/// sits below the option records that keep the user's copy.
struct TFormatOption {
    int Indent = 0;
    int ItemReturn = 0;
    int ReservePos = 0;
    int CommaPos = 0;
    int AndPos = 0;
    int ReserveTrans = 0;   // 0 upper case, 1 lower case, other: unchanged
    int ItemTrans = 0;
};

/// Lays SQL text or stored-program source out in the house style: clause keywords in a
/// six-column gutter, one item per line, block words indented. Comments, quoted literals and
/// backtick-quoted names pass through unchanged. Never fails; line breaks written are CR LF.
QString FormatSQL(const QString& Text, const TFormatOption& Option);
