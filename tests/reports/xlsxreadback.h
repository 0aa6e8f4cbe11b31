#pragma once

// What python3-openpyxl reads from a workbook (tests/platform/xlsx_readback.py), for the tests of
// the definition workbooks. The including target defines VLM_XLSX_READBACK, the script's path.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

inline QJsonObject ReadBackWorkbook(const QString& File)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VLM_XLSX_READBACK), File});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

/// The sheet the workbook shows first.
inline QJsonObject ActiveSheet(const QJsonObject& Book)
{
    for (const QJsonValue& s : Book.value(QStringLiteral("sheets")).toArray()) {
        if (s.toObject().value(QStringLiteral("title")) == Book.value(QStringLiteral("active")))
            return s.toObject();
    }
    ADD_FAILURE() << "no active sheet";
    return {};
}

/// "type:value" of a cell ("s" text, "n" number, "f" formula); empty for a cell without a value.
inline QString CellText(const QJsonObject& Sheet, const QString& Ref)
{
    const QJsonArray c = Sheet.value(QStringLiteral("cells")).toObject().value(Ref).toArray();
    if (c.isEmpty())
        return QString();
    const QJsonValue v = c.at(1);
    return c.at(0).toString() + u':' + (v.isDouble() ? QString::number(v.toDouble()) : v.toString());
}

}  // namespace testsupport
