#pragma once

#include <QString>

/// A script-name table as the option NameTable names it for a login database: "[schema.]table".
/// The text splits at its first "." outside backticks and double quotes; a part enclosed in
/// double quotes or backticks loses them (a doubled inner quote counts once). Without a
/// schema the table lies in the login database.
struct TNameTableRef {
    QString Schema;
    QString Table;
};

/// The parts of Value; Schema is empty when Value names none.
TNameTableRef ParseNameTable(const QString& Value);

/// The table of Value, each part in backticks, for use in SQL: "`schema`.`table`", or the
/// login database's "`LoginDatabase`.`table`" when Value names no schema.
QString QuoteQualifiedName(const QString& Value, const QString& LoginDatabase);
