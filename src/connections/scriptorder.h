#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The order in which the objects of one script file are written, so that the file runs as
// written on an empty database: what others are made on comes first. No widgets, no server;
// the caller reads the dependencies from the catalog.

/// One object of the run.
struct TScriptOrderItem {
    int ObjectType = 0;
    QString Database;
    QString Name;
    /// The table of an index, constraint or trigger.
    QString Table;
};

/// What the objects of a run are made on, named by ScriptObjectKey.
struct TScriptDependencies {
    /// Tables that are sequences (made first: column defaults draw on them).
    QSet<QString> Sequences;
    /// A table or view → the tables and views it needs to exist first: a foreign key's parent,
    /// a MERGE table's members, the tables and views a view reads.
    QHash<QString, QSet<QString>> Needs;
};

/// The key of a table or view: its schema and name, exactly.
QString ScriptObjectKey(const QString& Database, const QString& Name);

/// The stages of a script file, in writing order.
enum class TScriptStage { Sequence, Table, TablePart, Routine, View, Trigger, Other };

TScriptStage ScriptStageOf(const TScriptOrderItem& Item, const TScriptDependencies& Dependencies);

/// The items' positions in writing order: sequences, then tables (each after the tables it
/// needs), then the indexes and constraints written on their own, then procedures and
/// functions (a view may call a function), then views (each after what it reads), then
/// triggers (a table's rows go in before its triggers exist, as they were written), then
/// anything else. Within a stage the given order holds wherever the needs allow; needs that
/// form a cycle are met as far as they can be and the rest keep the given order.
QList<int> ScriptWritingOrder(const QList<TScriptOrderItem>& Items, const TScriptDependencies& Dependencies);

/// The tables named in a MERGE table's UNION=(…) of a SHOW CREATE TABLE text, each as
/// (schema, name); a name without a schema belongs to Database. Empty without a UNION.
QList<QPair<QString, QString>> MergeUnionTables(const QString& CreateText, const QString& Database);

/// Whether a view definition as information_schema.views holds it (names qualified and in
/// backticks) reads Database.Name.
bool ViewDefinitionReads(const QString& Definition, const QString& Database, const QString& Name);
