#pragma once

#include <QString>
#include <QStringView>

// The items of definition reports: each Japanese label the report setup offers, with the
// keyword a report definition names it by. Rows 0 to 3 are the four report kinds.

constexpr int C_XLS_ITEM_COUNT = 29;

/// Column 0 the label, column 1 the keyword.
extern const QStringView G_XlsItems[C_XLS_ITEM_COUNT][2];

/// The first row whose cell in Column (0 label, 1 keyword) equals Text exactly; 0 when none,
/// the same as row 0: callers look up only texts taken from the table.
int XlsHeadingLookup(const QString& Text, int Column);
