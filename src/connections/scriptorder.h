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

/// Where a trigger asks to stand among the triggers of its table, timing and event.
enum class TTriggerClause { None, Follows, Precedes };

/// One trigger of a script run, as the order of the run needs it.
struct TTriggerOrder {
    QString Name;
    /// Its table, timing and event: the triggers it is ordered among.
    QString Group;
    /// The server's action_order (1 for the first).
    int ActionOrder = 0;
    /// The clause the server's CREATE TRIGGER text holds.
    TTriggerClause Clause = TTriggerClause::None;
    QString Target;
};

/// What the objects of a run are made on, named by ScriptObjectKey.
struct TScriptDependencies {
    /// Tables that are sequences (made first: column defaults draw on them).
    QSet<QString> Sequences;
    /// A table or view → the tables and views it needs to exist first: a foreign key's parent,
    /// a MERGE table's members, the tables and views a view reads.
    QHash<QString, QSet<QString>> Needs;
    /// The triggers of the run: each trigger's group and clause.
    QHash<QString, TTriggerOrder> Triggers;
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
/// Triggers are made group by group in an order that gives each group its action order with
/// the clauses the server shows (TriggerReplayOrder); a group that has none is written in its
/// action order, and its triggers' positions are put in WithoutOrderClause: they are made
/// without their clauses, each then going after those made before it.
QList<int> ScriptWritingOrder(const QList<TScriptOrderItem>& Items, const TScriptDependencies& Dependencies,
                              QSet<int>* WithoutOrderClause = nullptr);

/// The tables named in a MERGE table's UNION=(…) of a SHOW CREATE TABLE text, each as
/// (schema, name); a name without a schema belongs to Database. Empty without a UNION.
QList<QPair<QString, QString>> MergeUnionTables(const QString& CreateText, const QString& Database);

/// Whether a view definition as information_schema.views holds it (names qualified and in
/// backticks) reads Database.Name.
bool ViewDefinitionReads(const QString& Definition, const QString& Database, const QString& Name);

/// The FOLLOWS or PRECEDES clause of a CREATE TRIGGER text as the server shows it (the first
/// words after FOR EACH ROW), its trigger's name unquoted.
QPair<TTriggerClause, QString> TriggerOrderClause(const QString& CreateText);

/// An order to make the triggers of one group in (positions into Triggers, which are given in
/// action order) such that each, made with its own clause once those before it are made, takes
/// its place of the action order: a clause names a trigger already made, and one without a
/// clause is put after the others. Empty when there is none (a clause names a trigger that is
/// not among them).
QList<int> TriggerReplayOrder(const QList<TTriggerOrder>& Triggers);

/// A trigger's script text without the line of its FOLLOWS or PRECEDES clause.
QString TriggerTextWithoutOrderClause(const QString& Text);
