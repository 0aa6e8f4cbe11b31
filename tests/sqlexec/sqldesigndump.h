#pragma once

#include "sqlexec/vlsqlbld.h"

#include <QString>

// The design as text, so that tests compare whole designs and a failure shows the difference:
// the kind, each box (schema.table, alias, items with "!" on key columns), each join line and
// each grid row with its seven cells.
inline QString DumpDesign(const TvlSQLDesign& D)
{
    static const char* const ops[] = {"=", ">", ">=", "<", "<=", "!="};
    static const char* const joins[] = {"inner", "left", "right"};
    QString s = QStringLiteral("kind %1 view '%2'\n").arg(int(D.SQLType())).arg(D.ViewName());
    for (const TvlSQLBuildTable& t : D.Tables()) {
        s += QStringLiteral("box %1.%2 alias '%3' [").arg(t.TableSchema, t.TableName, t.AliasText);
        for (const TvlSQLBuildItem& item : t.Items)
            s += item.Name + (item.Key ? QStringLiteral("! ") : QStringLiteral(" "));
        s += QStringLiteral("]\n");
    }
    for (const TvlSQLBuildConnect& c : D.Connects()) {
        s += QStringLiteral("line %1.%2 %3 %4.%5 %6\n")
                 .arg(c.FromTable)
                 .arg(c.FromColumn, QLatin1String(ops[c.ConnectType]))
                 .arg(c.ToTable)
                 .arg(c.ToColumn, QLatin1String(joins[c.JoinType]));
    }
    for (const TvlSQLBuildRow& r : D.Rows()) {
        QStringList cells(r.begin(), r.end());
        s += QStringLiteral("row ") + cells.join(u'|') + u'\n';
    }
    return s;
}
