#pragma once

#include "connections/creationcontext.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

// What the routine window and the execution window build and read, kept apart from the windows
// so that each piece runs without one.

/// One row of information_schema.parameters as the CREATE text needs it.
struct TRoutineParam {
    QString Mode;  ///< "IN", "OUT", "INOUT"; empty for a function's parameters and return value
    QString Name;  ///< empty for a function's return value
    QString DataType;  ///< dtd_identifier
};

/// One routine as the catalog shows it.
struct TRoutineSource {
    QString Returns;  ///< dtd_identifier of the routine (functions)
    QString Definition;
    QString Comment;
    QString Language;  ///< external_language; empty when null
    QString Deterministic;
    QString DataAccess;
    QString Security;
    QString Definer;
    /// The sql_mode the routine was created under.
    QString SqlMode;
    std::vector<TRoutineParam> Params;
    /// How the session it was read on reads a backslash in a string (false under
    /// NO_BACKSLASH_ESCAPES): the CREATE text quotes the comment for that session.
    bool BackslashEscapes = true;
    /// The head of the server's own CREATE text (SHOW CREATE), which keeps what the catalog's
    /// columns lose: the parameters' and the result's character sets and collations, the
    /// parameter list as it was written (an sql_mode ORACLE routine's own syntax), AGGREGATE.
    /// Unset when the server showed no text; the CREATE text is then built from the columns.
    struct THead {
        bool Aggregate = false;
        /// Between the parentheses after the name, as written.
        QString Parameters;
        /// A function's "returns" or (under sql_mode ORACLE) "return", and the type after it.
        QString ReturnsWord;
        QString Returns;
    };
    std::optional<THead> ServerHead;
};

/// The head of a routine's CREATE text as the server shows it (SHOW CREATE PROCEDURE or
/// FUNCTION), read word by word under SqlMode, the routine's own; nothing when Text is not such
/// a statement.
std::optional<TRoutineSource::THead> ReadRoutineHead(const QString& Text, const QString& SqlMode);

/// Reads a routine (ObjType 52 procedure, 53 function) from information_schema; nothing when
/// the catalog shows no such routine. Throws db::DatabaseError. A routine held by a live
/// TRoutineSourceBatch of the same connection is taken from it.
std::optional<TRoutineSource> ReadRoutineSource(db::Connection& Connection, const QString& Schema,
                                                const QString& Name, int ObjType);

/// One routine named for a batch read.
struct TRoutineKey {
    QString Schema;
    QString Name;
    int ObjType = 0;
};

/// Many routines read with two catalog queries per schema, where ReadRoutineSource needs two
/// per routine. While the batch lives, ReadRoutineSource on its connection answers the routines
/// it holds from it; routines it does not hold are read one by one as before. Interface thread
/// only; batches may nest.
class TRoutineSourceBatch {
public:
    /// Throws db::DatabaseError.
    TRoutineSourceBatch(db::Connection& Connection, const std::vector<TRoutineKey>& Routines);
    ~TRoutineSourceBatch();
    TRoutineSourceBatch(const TRoutineSourceBatch&) = delete;
    TRoutineSourceBatch& operator=(const TRoutineSourceBatch&) = delete;

    /// The routine as read, or null when the batch does not hold it.
    const TRoutineSource* Find(const db::Connection& Connection, const QString& Schema, const QString& Name,
                               int ObjType) const;
    qsizetype Count() const { return FRoutines.size(); }
    /// The batch this one was opened inside, or null.
    const TRoutineSourceBatch* Outer() const { return FOuter; }

private:
    db::Connection* FConnection;
    QHash<QString, TRoutineSource> FRoutines;
    TRoutineSourceBatch* FOuter;
};

/// The CREATE text of a routine, one list entry per line (the body one entry with its own line
/// breaks), closed by a ";" line. SchemaPrefix is what precedes the name ("`s`." or empty).
QStringList BuildRoutineCreateScript(const TRoutineSource& Source, int ObjType, const QString& SchemaPrefix,
                                     const QString& Name);

/// The text a new routine starts from.
QStringList RoutineTemplate(int ObjType, const QString& Schema, const QString& Name);

/// After the schema (IsName false) or the name (IsName true) of a routine was changed from
/// OldValue to NewValue: the old qualified text in Lines is replaced (see the window's rename
/// rule). An empty OldValue (a template written before the name or the schema was typed) is
/// found beside Other, the part that did not change, and only in the head. Returns whether
/// anything was found.
bool ReplaceRoutineName(QStringList& Lines, bool IsName, const QString& OldValue, const QString& NewValue,
                        const QString& Other = QString());

/// What puts a routine back as it was: the server's CREATE text (it names no schema) and the
/// context the routine was created under. Both empty when the server shows no such routine.
struct TRoutineRestore {
    QString Text;
    TCreationContext Context;
};
/// Reads them with SHOW CREATE, whole whatever the session's character set. Throws
/// db::DatabaseError.
TRoutineRestore ReadRoutineRestore(db::Connection& Connection, const QString& Schema, const QString& Name, int ObjType);

/// The statements that give every account the privileges it holds on the routine again (read
/// from mysql.procs_priv), for a server that takes them away with the routine. Throws
/// db::DatabaseError (also when the account may not read that table).
QStringList ReadRoutineGrants(db::Connection& Connection, const QString& Schema, const QString& Name, int ObjType);

/// Always schema.name, each part quoted as needed.
QString RoutineObjectName(const QString& Schema, const QString& Name);

/// Parameter node images: the parameter's mode.
enum { imgParamResult = 80, imgParamIn = 81, imgParamOut = 82, imgParamInOut = 83 };

/// One node of the execution window's parameter list.
struct TExecParam {
    QString Name;
    QString DataType;
    int Image = imgParamIn;
    QString Value;
};

/// The statements of a procedure run, in order: the assignments of OUT and INOUT values to @n,
/// the call and the read-back selects. Each value marker ":n" is bound to node n's value.
QStringList BuildProcedureStatements(const QString& ObjectName, const std::vector<TExecParam>& Params);
/// The select that runs a function; node 0 is its return value, ":n" the n-th parameter.
QString BuildFunctionSelect(const QString& ObjectName, const std::vector<TExecParam>& Params);
