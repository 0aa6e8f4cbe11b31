#include "connections/fobject.h"

#include "connections/catalogreaders.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/scriptsplitter.h"
#include "ui/waitcursor.h"

#include <QApplication>

void TfrmObject::CloseSQL()
{
    FResult.reset();
}

void TfrmObject::ExecuteSQL(const QString& SQLText)
{
    TWaitCursor cursor;
    CloseSQL();
    FConnection->execute(SQLText);
}

void TfrmObject::ExecuteSQL(const QStringList& SQLText, bool IgnoreError)
{
    TWaitCursor cursor;
    db::detail::LexOptions options;
    if (FConnection->isOpen())
        options.backslashEscapes = FConnection->backslashEscapes();
    // Cut at ";" lines outside quotes and comments; each statement goes out as its lines stand.
    for (const QString& statement : db::splitStatementLines(SQLText, options, true)) {
        try {
            ExecuteSQL(statement);
        } catch (const db::DatabaseError&) {
            if (!IgnoreError)
                throw;
        }
    }
}

db::DataSet& TfrmObject::OpenSQL(const QString& SQLText)
{
    CloseSQL();
    FResult = FConnection->openDataSet(SQLText);
    return *FResult;
}

db::DataSet& TfrmObject::OpenSQL(const QString& SQLText, const QStringList& ParamData)
{
    CloseSQL();
    db::Query query(*FConnection, SQLText);
    QVariantList values;
    for (const QString& v : ParamData)
        values.append(v);
    query.setParams(values);
    FResult = query.open();
    return *FResult;
}

// The readers share the window's result slot with OpenSQL: whatever it held is closed first.

QString TfrmObject::GetMyUserName()
{
    TWaitCursor cursor;
    CloseSQL();
    return ReadMyUserName(*FConnection);
}

void TfrmObject::GetDatabase(QStringList& ListData)
{
    TWaitCursor cursor;
    CloseSQL();
    ListData.clear();
    ListData = ReadDatabases(*FConnection);
}

void TfrmObject::GetObject(QStringList& ListData, const QString& Database, const QString& ObjectType,
                           const QString& ParentObjectName)
{
    TWaitCursor cursor;
    CloseSQL();
    ListData.clear();
    ListData = ReadObjectNames(*FConnection, Database, ObjectType, ParentObjectName);
}

void TfrmObject::GetRole(QStringList& ListData)
{
    TWaitCursor cursor;
    CloseSQL();
    ListData.clear();
    ListData = ReadRoles(*FConnection, DBVer());
}

void TfrmObject::GetDataType(QStringList& ListData, int)
{
    ListData = DataTypeNames(DBVer());
}

void TfrmObject::GetCollation(QStringList& ListData, const QString& CharSet)
{
    TWaitCursor cursor;
    CloseSQL();
    ListData.clear();
    ListData = ReadCollations(*FConnection, CharSet);
}

void TfrmObject::GetCharacterset(QStringList& ListData)
{
    TWaitCursor cursor;
    CloseSQL();
    ListData.clear();
    ListData = ReadCharacterSets(*FConnection);
}

QString TfrmObject::GetConstraintType(const QString& Database, const QString& ConstraintName)
{
    CloseSQL();
    return ReadConstraintType(*FConnection, Database, ConstraintName);
}
