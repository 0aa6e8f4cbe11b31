#pragma once

#include "connections/dbversion.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

// One index of a table as a plain value, what the catalog holds for it, and the statements that
// create, drop or replace it. The index window edits this value; the builders take the server's
// version numbers so that every gate can be checked without a server of that version.

/// Type codes of the index-type list.
enum TIndexKind { ikNormal = 0, ikFunctional = 1, ikFulltext = 2, ikSpatial = 3 };

/// One key part of a normal, fulltext or spatial index. SubPart 0 is the whole column.
struct TIndexPart {
    QString Column;
    int SubPart = 0;
    bool Desc = false;
    bool operator==(const TIndexPart&) const = default;
};

/// What the server gates of the builders and the reader look at.
struct TIndexServer {
    int DBVer = 0;    ///< major × 100 + minor
    int DBVerEx = 0;  ///< major × 10000 + minor × 100 + patch
    bool TiDB = false;
    /// How the session reads a backslash in a string (false under NO_BACKSLASH_ESCAPES): the
    /// comment is quoted for it.
    bool BackslashEscapes = true;
    /// MariaDB from 10.6: an index the optimizer leaves alone is "ignored" there.
    bool IgnoredIndexes = false;
    /// MariaDB from 10.8 keeps a descending key part (before, DESC was read and dropped).
    bool DescIndexes = false;
    /// MariaDB from 10.4: a unique key USING HASH on any engine (a hash of its parts, which
    /// lets a BLOB be unique without a prefix).
    bool LongUniqueHash = false;
    /// The words for an index the optimizer leaves alone: MySQL's from 8.0, else MariaDB's.
    TIndexVisibility VisibilityForm() const
    {
        return DBVer >= 800 ? TIndexVisibility::Invisible : IgnoredIndexes ? TIndexVisibility::Ignored : TIndexVisibility::None;
    }
    /// Descending key parts are written from the check list only where the server keeps them:
    /// 8.0 and later, not TiDB; MariaDB from 10.8.
    bool DescParts() const { return !TiDB && (DBVer >= 800 || DescIndexes); }
    /// The catalog has statistics.expression from 8.0.13 on.
    bool HasExpression() const { return !TiDB && DBVerEx >= 80013; }
};

struct TIndexDef {
    QString Schema;
    QString Table;
    QString Name;
    TIndexKind Kind = ikNormal;
    bool Unique = false;
    /// Storage type HASH (else BTREE); normal indexes only.
    bool Hash = false;
    bool Visible = true;
    QString Comment;
    /// Normal indexes: the storage type is written ("using btree" / "using hash"). An existing
    /// index writes it only where the server's CREATE TABLE text does, so that the index comes
    /// back as the server showed it.
    bool WriteStorage = true;
    /// KEY_BLOCK_SIZE; 0 when the server's CREATE TABLE text gives none.
    int KeyBlockSize = 0;
    /// The options of the server's CREATE TABLE text that nothing above holds (WITH PARSER, an
    /// engine's own attributes), as written there.
    QString OtherOptions;
    /// Normal, fulltext and spatial indexes (a spatial index has one part).
    std::vector<TIndexPart> Parts;
    /// Functional index: the key parts as the editor holds them, one or more lines.
    QStringList Expressions;
    bool operator==(const TIndexDef&) const = default;
};

/// A key part as a statement writes it: the quoted column, "(n)" for a prefix, " desc" when
/// descending and WithDesc.
QString IndexPartText(const TIndexPart& Part, bool WithDesc);
/// The functional editor's lines joined into the key-part list: trimmed, empty lines skipped,
/// ", " between two lines unless the text so far ends with ",".
QString JoinIndexExpressions(const QStringList& Lines);

/// CREATE INDEX, one clause a line, closed by a ";" line. SchemaPrefix is "" or the quoted
/// schema and ".".
QStringList BuildIndexCreateScript(const TIndexDef& Def, const QString& SchemaPrefix, const TIndexServer& Server);
/// "drop index N on T" on one line, without ";".
QStringList BuildIndexDropScript(const TIndexDef& Def, const QString& SchemaPrefix);
/// Replaces the index Old.Name by Def in one ALTER TABLE (drop and add together), so that a
/// definition the server refuses leaves the old index in place. Closed by a ";" line. Where
/// MariaDB's ignored flag changes, a statement of its own sets it ("alter index … [not]
/// ignored"), after the replacement or alone when nothing else changed.
QStringList BuildIndexChangeScript(const TIndexDef& Old, const TIndexDef& Def, const QString& SchemaPrefix,
                                   const TIndexServer& Server);

/// The two catalog queries of ReadIndexDefinition (the index's head row, its key parts), each
/// taking the schema, the table and the index.
struct TIndexQueries {
    QString Head;
    QString Parts;
};
TIndexQueries IndexDefinitionQueries(const TIndexServer& Server);

/// Def as the index window holds it once loaded: a kind the server's type list lacks reads as a
/// normal index, the functional key parts one line each as its editor shows them.
TIndexDef IndexDefinitionAsEdited(const TIndexDef& Def, const TIndexServer& Server);

/// The storage types an index of a table with Engine can have: BTREE or HASH on MEMORY (HEAP),
/// HASH only on NDB, BTREE only on every other engine, on an unknown one and on TiDB. An InnoDB
/// index given USING HASH stays BTREE at the server although SHOW CREATE TABLE repeats the USING.
/// UniqueHash: a unique key on a server with LongUniqueHash, which may be HASH on any engine.
enum class TIndexStorage { BtreeOnly, Either, HashOnly };
TIndexStorage IndexStorageFor(const QString& Engine, bool TiDB, bool UniqueHash = false);

/// What the server's CREATE TABLE text (SHOW CREATE TABLE) writes after the key parts of an
/// index and the catalog's statistics do not hold.
struct TIndexShownOptions {
    /// A storage type (USING …) is written: only for a type given explicitly.
    bool Storage = false;
    int KeyBlockSize = 0;
    /// Every other option but the comment and the ignored mark, as written.
    QString Other;
    /// Every option but the storage type, as written.
    QString AllButStorage;
};
/// The options of index Name in CreateTable, its strings read as a session with
/// BackslashEscapes reads them; nothing when the text has no such index.
std::optional<TIndexShownOptions> IndexShownOptions(const QString& CreateTable, const QString& Name,
                                                   bool BackslashEscapes = true);

/// Reads index Name of Schema.Table from information_schema.statistics, and what only the
/// server's CREATE TABLE text holds from it; nullopt when the catalog has no such index.
/// Servers before 8.0.13 are read without expressions. Throws DatabaseError.
std::optional<TIndexDef> ReadIndexDefinition(db::Connection& Connection, const QString& Schema, const QString& Table,
                                             const QString& Name, const TIndexServer& Server);
