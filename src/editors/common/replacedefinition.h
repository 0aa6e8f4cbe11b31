#pragma once

#include "db/databaseerror.h"
#include "db/sqllexer.h"
#include "connections/creationcontext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

// Replacing a definition that stands on the server so that it is never missing meanwhile: the
// server's atomic form where it has one (CREATE OR REPLACE, one ALTER TABLE), else a plan whose
// steps put the old definition back, before anything is shown, when the new one fails. The
// statements are read word by word as the server reads them; the text the user wrote goes out as
// it stands, only the words of the replacement added.

/// One word of a statement: a word of letters and digits, a backtick name, a quoted string or
/// one character of punctuation. Comments are skipped.
struct TSqlWord {
    enum TKind { Word, Name, String, Symbol };
    TKind Kind = Word;
    /// The word as written (quotes included): [Start, End) of the statement.
    qsizetype Start = 0;
    qsizetype End = 0;
    /// The word without its quotes (doubled quotes and, in strings, escapes undone).
    QString Text;
    /// An unquoted word that reads Keyword (any letter case).
    bool Is(const char* Keyword) const;
};
/// The words of Statement, at most Max (all when negative).
std::vector<TSqlWord> SqlWords(const QString& Statement, const db::detail::LexOptions& Options = {}, int Max = -1);

/// What a CREATE statement makes, read from its first words.
struct TCreatedObject {
    /// "TRIGGER", "PROCEDURE", "FUNCTION", "VIEW", "INDEX", "USER", "ROLE", "TABLE"; empty when
    /// the statement creates none of them.
    QString Kind;
    /// Empty when the name is not qualified.
    QString Schema;
    QString Name;
    bool OrReplace = false;
    bool IfNotExists = false;
    /// Where the word CREATE ends in the statement.
    qsizetype CreateEnd = -1;
    /// The (qualified) name as written: [NameStart, NameEnd).
    qsizetype NameStart = -1;
    qsizetype NameEnd = -1;
    /// Triggers and indexes: the table after ON (TableSchema empty when not qualified), written
    /// at [TableStart, TableEnd).
    QString TableSchema;
    QString Table;
    qsizetype TableStart = -1;
    qsizetype TableEnd = -1;
};
TCreatedObject FindCreatedObject(const QString& Statement, const db::detail::LexOptions& Options = {});

/// Statement with "or replace" after its CREATE; unchanged when it has it already.
QString WithOrReplace(const QString& Statement, const TCreatedObject& Created);
/// Statement with the created object's name (as written, qualified or not) replaced by Name.
QString WithCreatedName(const QString& Statement, const TCreatedObject& Created, const QString& Name);

/// A CREATE INDEX of index Name on Schema.Table as the one ALTER TABLE that drops the index and
/// adds it anew (a definition the server refuses leaves the old index): the user's key parts and
/// options as written, an ALGORITHM or LOCK clause moved to the end. CurrentSchema is what an
/// unqualified table means. Nothing when the statement is not a plain CREATE INDEX of that index
/// on that table (it then runs as the user wrote it, and replaces nothing).
std::optional<QString> IndexCreateAsAlter(const QString& Statement, const QString& Schema, const QString& Table,
                                          const QString& Name, const QString& CurrentSchema,
                                          const db::detail::LexOptions& Options = {});

/// One statement of a replacement. Schema and the members of Context, when not null, are set on
/// the session for the statement and put back afterwards (a definition the server wrote without
/// its schema; the context the object was created under).
struct TReplaceStep {
    QString SQL;
    QString Schema;
    TCreationContext Context;
    /// A failure of this step runs the plan's Undo: the old definition has been taken away.
    bool UndoOnFailure = false;
};

/// Steps in order, the first failure ends them; Undo after a failure of a step that asks for it
/// (each undo step tried); Finally always, last (a lock given back).
struct TReplacePlan {
    QList<TReplaceStep> Steps;
    QList<TReplaceStep> Undo;
    QList<TReplaceStep> Finally;
};

struct TReplaceResult {
    /// The message of the step that failed; empty when every step ran.
    QString Error;
    /// The server's error of that step (number, state, message).
    std::optional<db::DatabaseError> Failure;
    /// The undo ran, and all of it succeeded.
    bool Undone = false;
    /// The messages of undo and finally steps that failed.
    QStringList UndoErrors;
};

/// Runs Plan on Connection. Errors of the server are results; a lost session throws.
TReplaceResult RunReplacePlan(db::Connection& Connection, const TReplacePlan& Plan);

/// The object a compile replaces and what its server offers for that.
struct TReplaceTarget {
    /// "TRIGGER", "PROCEDURE" or "FUNCTION".
    QString Kind;
    QString Schema;
    QString Name;
    /// What an unqualified name in the text means: the session's default database.
    QString CurrentSchema;
    /// The object stands on the server (else the text only creates it).
    bool Exists = false;
    /// The server replaces the kind in one statement (CREATE OR REPLACE, MariaDB).
    bool AtomicReplace = false;
    /// The context (sql_mode, character set, collation) the object was created under: the new
    /// text is compiled under it too. Null members take the session's.
    TCreationContext Context;
    /// Without the atomic form, what puts the old object back: its CREATE text as the server
    /// shows it (it names no schema), run in Schema under Context.
    QString OldText;
    /// Triggers without the atomic form: the table the trigger is on, write-locked while the
    /// trigger is dropped and created again.
    QString Table;
    /// Routines without the atomic form: a name the text is compiled under first (then dropped),
    /// and the statements that give the routine its grants back.
    QString TempName;
    QStringList Grants;
};

/// The plan that runs Statements (the user's, in order) so that the statement creating Target
/// replaces it: with OR REPLACE where the server has it; else the old object stays until the new
/// text is known to compile (a trial under TempName, or the table's write lock) and comes back,
/// grants included, before the failure is shown. A text that creates no such object, or creates
/// it under IF NOT EXISTS, runs as written and replaces nothing.
TReplacePlan BuildReplacePlan(const QStringList& Statements, const TReplaceTarget& Target,
                              const db::detail::LexOptions& Options = {});
