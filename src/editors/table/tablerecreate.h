#pragma once

#include "connections/recreatejournal.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

/// What one statement of a re-creation is for. A stopped run is explained by the kind of the
/// statement it stopped at and by which kinds had already run.
enum class TRecreateKind {
    /// The new table under its temporary name: the definition tab's CREATE, or the user's source
    /// turned onto that name (source tab); from the source tab also what it says about anything
    /// else, after the swap.
    Create,
    /// The rows into the new table.
    CopyRows,
    /// The table's indexes on the new table.
    Index,
    /// Session settings for the moves around the swap, and their restoring.
    Session,
    /// RENAME TABLE t TO backup, tmp TO t.
    Swap,
    /// LOCK TABLES and UNLOCK TABLES around the moves that no other session's write may see half
    /// done.
    Lock,
    /// The table's own foreign keys (and, where their names are unique per schema, checks)
    /// taken off the backup, so that the new table can hold them under their names.
    DropOwnKey,
    /// Other tables' foreign keys, which followed the rename to the backup.
    DropReference,
    AddOwnKey,
    AddReference,
    /// A trigger taken off the backup, its sql_mode and its CREATE on the new table.
    Trigger,
    Grant,
    /// The backup table dropped, the last statement.
    DropBackup,
};

struct TRecreateStatement {
    TRecreateKind Kind;
    /// The statement's lines, without the closing ";" line. A statement whose text must reach
    /// the server as it is (a trigger body) is one entry holding its own line ends.
    QStringList Lines;
    /// What the statement re-creates, for the user ("外部キー x.c.fk"), one object a line;
    /// empty for the rest.
    QString Object = QString();
};

/// A privilege statement that one account or role holds on a table itself, as SHOW GRANTS writes it.
struct TTableGrant {
    QString Statement;
    /// The account or role as the statement names it, for the user.
    QString Grantee;
    /// As information_schema.table_privileges names it ('user'@'host'), with each privilege.
    QString CatalogGrantee;
    QStringList Privileges;
};

/// A re-creation of a table that never leaves it broken: the new table is built (and filled)
/// under a temporary name beside the original, from the definition tab or the user's source, and
/// one RENAME swaps them; the foreign keys and triggers move across right after, before any other
/// session may write to the new table; the original stays as the backup until everything has
/// run. Whatever statement a run stops at, the table under its own name is the original or the
/// new table.
struct TTableRecreation {
    QString Schema;
    QString Table;
    /// The name the original table takes at the swap.
    QString Backup;
    /// The new table's name until the swap.
    QString Temporary;
    /// Whether the rows are copied and the backup kept when a run stops.
    bool KeepRows = false;
    /// The source tab: the user's source makes the new table.
    bool FromSource = false;
    std::vector<TRecreateStatement> Statements;
    /// The statement with which the run takes the new table from the writer gate after the swap
    /// (LOCK TABLES t WRITE); empty when nothing goes on the table after the swap.
    QString HandOver;
    /// The statement after which other sessions may write to the new table (an index into
    /// Statements).
    int FreesWriters = -1;
    /// The table's columns before the change, invisible ones included, with their ordinals.
    std::vector<std::pair<QString, int>> OldColumns;
    /// What moves across at the swap, as the journal keeps it.
    std::vector<TRecreateDependent> Dependents;

    void Add(TRecreateKind Kind, const QStringList& Lines, const QString& Object = QString())
    {
        Statements.push_back({Kind, Lines, Object});
    }
    /// Adds every statement of a list closed by ";" lines.
    void AddScript(TRecreateKind Kind, QStringList Script);
    /// The statement list as the execution window runs it.
    QStringList Script() const;
    /// The statement as the execution window took it off the list (the first of several the
    /// lexer ran together); null when the user changed it in the preview.
    const TRecreateStatement* Find(const QStringList& Lines) const;
    /// The kind of a statement as the execution window took it off the list; -1 when the user
    /// changed it in the preview.
    int KindOf(const QStringList& Lines) const;
    /// Schema.table, quoted, for the user and for statements.
    QString Qualified(const QString& Name) const;
};

/// The order in which to create again the triggers Names, whose CREATE texts are Texts, in their
/// action order: a text that FOLLOWS or PRECEDES another of them waits until that one is made,
/// so that every text runs as written and the triggers keep their order.
std::vector<size_t> TriggerCreationOrder(const std::vector<QString>& Names, const std::vector<QString>& Texts);

/// The statements of a list as the execution window runs them, one entry each.
std::vector<QStringList> SplitStatements(QStringList Script);

/// The message after a re-creation run that stopped at statement Failed (an index into Run,
/// the statements as run; -1 when the run was cut short without one failing): the step that
/// failed, where the table and the backup are now, and what was not yet re-created. Lost: the
/// session was lost during that statement, which may then have taken effect on the server.
QString RecreationFailureText(const TTableRecreation& Plan, const std::vector<QStringList>& Run, int Failed,
                              bool Lost = false);

/// The name of a step for the user.
QString RecreateStepName(TRecreateKind Kind);

/// Whether Name is the name a re-creation of Table gives its backup or its new table while
/// it runs (the table name's first 19 characters, "_", ten digits, for the new table "_new").
bool IsRecreationLeftover(const QString& Table, const QString& Name);

/// The clause of foreign key Name in CreateText, a table's SHOW CREATE TABLE ("CONSTRAINT `fk`
/// FOREIGN KEY (…) REFERENCES …", a rule only where the server writes one); empty when the text
/// has no such key. Added back as the server showed it, the key keeps its rules: an explicit
/// RESTRICT added with checks off is stored as NO ACTION.
QString ForeignKeyClause(const QString& CreateText, const QString& Name);

/// A foreign key's rules as the catalog names them (REFERENTIAL_CONSTRAINTS' UPDATE_RULE and
/// DELETE_RULE), written as SHOW CREATE TABLE writes them: RESTRICT, the server's default, is left
/// out, since a text that spells it and is run with checks off (every re-creation) makes NO ACTION.
QString ForeignKeyRules(const QString& UpdateRule, const QString& DeleteRule);

/// The clauses of the one ALTER that puts foreign keys Names back on the table whose SHOW CREATE
/// TABLE is CreateText, so that its text comes back the same: MariaDB moves an index it made for
/// a foreign key to the end of the table's keys when the key is added again, so every plain
/// index from the first such one on is dropped and added again in its place, in the same
/// statement, unless those are all such indexes, which the keys re-added in their order put
/// back as they were. Empty when the text lacks one of the keys.
QStringList ForeignKeyReAddClauses(const QString& CreateText, const QStringList& Names);

/// The index statements of a re-creation with each run of neighbouring plain and unique indexes
/// that the index window scripted for Table (schema-qualified, as the scripts name it) made one
/// ALTER TABLE adding them all: the server then reads the copied rows once for the lot, not once
/// an index. Full-text and spatial indexes, and statements of another form, stay as they are and
/// end a run, so the keys keep their order.
std::vector<TRecreateStatement> MergedIndexStatements(const std::vector<TRecreateStatement>& Statements, const QString& Table);

/// The referencing tables' schemas among InnoDB's foreign key list (rows of "db/table" for
/// the referencing and the referenced table, in the server's file-name form): those whose
/// referenced table is Schema.Table. False when a name cannot be read back from that form
/// with certainty; the caller then asks the catalog the long way.
bool ReferencingSchemas(const std::vector<std::pair<QString, QString>>& ForeignRefs, const QStringList& AllSchemas,
                        const QString& Schema, const QString& Table, bool LowerCaseNames, QStringList& Out);
