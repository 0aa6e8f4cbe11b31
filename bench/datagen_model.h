#pragma once

// The rows the generator's benchmarks make (bench/datagen.sh, bench/datagen_run.sh and
// bench/datagen_window.sh): a sequence key, three random numbers, three random strings, a date,
// a list and a link into table l, for table b of Database.
#include "datatools/datagenmodel.h"

#include <QDateTime>

inline TColParams Rule(const char* Name, const char* Type, TSetType Kind, qint64 Length)
{
    TColParams c;
    c.ColumnName = QString::fromLatin1(Name);
    c.DataType = QString::fromLatin1(Type);
    c.SetType = Kind;
    c.Length = Length;
    return c;
}

inline TDataGenModel BenchModel(const QString& Database)
{
    TDataGenModel m;
    m.Schema = Database;
    m.Table = QStringLiteral("b");
    m.Columns = {Rule("id", "int", stSeqNum, 10),         Rule("qty", "int", stRandNum, 10),
                 Rule("price", "decimal(12,2)", stRandNum, 12), Rule("small", "smallint", stRandNum, 5),
                 Rule("code", "varchar(20)", stRandStr, 20), Rule("name", "varchar(60)", stRandStr, 60),
                 Rule("kana", "varchar(20)", stRandStr, 20), Rule("made", "datetime", stRandDate, 0),
                 Rule("state", "varchar(10)", stIn, 10),     Rule("ref", "int", stLink, 10)};
    auto& c = m.Columns;
    c[0].NumFrom = QStringLiteral("1"), c[0].Marume = QStringLiteral("1");
    c[1].NumFrom = QStringLiteral("0"), c[1].NumTo = QStringLiteral("100000");
    c[2].Scale = 2, c[2].NumFrom = QStringLiteral("0"), c[2].NumTo = QStringLiteral("99999");
    c[4].StrType = 2, c[4].StrFull = true;
    c[5].StrType = 0;
    c[6].StrType = 3, c[6].StrDigit = QStringLiteral("10");
    c[7].DateFrom = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    c[7].DateTo = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    c[8].Variable = {QStringLiteral("受付"), QStringLiteral("出荷"), QStringLiteral("完了"), QStringLiteral("取消")};
    c[9].LinkOwner = Database, c[9].LinkTable = QStringLiteral("l"), c[9].LinkColumn = QStringLiteral("v");
    return m;
}
