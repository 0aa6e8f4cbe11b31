#pragma once

#include "connections/dbversion.h"
#include "sqlexec/explanplan.h"

#include <QList>
#include <QString>
#include <QStringList>

class TvlParseList;

namespace db {
class Connection;
}

// The index adviser without its window: names as the statement writes them, the statements it
// sends, the candidates built from a statement's conditions and their matching with the indexes
// a table already has. Catalog reads take the connection of the adviser's connection window and
// let db::DatabaseError pass. Interface thread only.

/// A name in backticks unquoted (doubled backticks made single); any other S unchanged.
QString ExtractBQuote(const QString& S);
/// A name as the statement wrote it made comparable: one trailing ";" off, then unquoted when
/// it begins with a backtick, else lower-cased unless the option UseUpperName is on.
QString EraseStr(const QString& S);
/// Items of Text, cut at Delimiter and at blanks, each trimmed and quoted when needed, joined
/// with Joiner: ("s.t", '.', ".") gives "s.t", ("a, b c", ',', ",") gives "a,b,c".
QString SplitList(const QString& Text, QChar Delimiter, const QString& Joiner);
/// A name cut at its first ".": {qualifier, name}, each through EraseStr.
QStringList SplitQualifiedName(const QString& Name);

/// The statement of a table's indexes (one row per index, parameters :OWNER and :TABLENAME) for
/// the server's version: the visibility from 8.0 (on MariaDB from 10.6, Ignored), the
/// expression from 8.0.13.
QString IndexStatisticsSQL(int DBVer, int DBVerEx, bool Ignored = false);
/// The columns of one index in their order (:TABLEOWNER, :TABLENAME, :OWNER, :NAME).
QString IndexColumnsSQL();

/// "create index NAME on TABLE(COLUMNS)" for a candidate: TableText "schema.table" or "table",
/// Columns joined with ", ".
QString CreateIndexSQL(const QString& Name, const QString& TableText, const QString& Columns);
/// The same as a statement list of three lines for the preview and execution dialogs.
QStringList CreateIndexLines(const QString& Name, const QString& TableText, const QString& Columns);
/// "drop index NAME on TABLE"; an unqualified table text is taken to be in Database.
QString DropIndexSQL(const QString& Name, const QString& TableText, const QString& Database);
/// "alter table TABLE alter index NAME visible" (or "invisible"; MariaDB's "not ignored" or
/// "ignored" in Form Ignored).
QString IndexVisibilitySQL(const QString& TableText, const QString& Name, bool Visible,
                           TIndexVisibility Form = TIndexVisibility::Invisible);

/// The change of the plan cost: "-d" when it fell, "+d" when it rose, " ±0" otherwise; costs
/// read and written as the plan writes its numbers (a "." before decimals, no grouping), the
/// format of the two costs shown beside it.
QString CostDifference(const QString& Before, const QString& After);
/// What the cost test compares: the plan's cost, or, for a plan that has none (MariaDB's), the
/// rows it expects to read.
enum class TCostMeasure { QueryCost, RowsEstimate };
/// The text of the cost test's result box; its unit line names the measure.
QString CostTestResultText(const QString& Before, const QString& After,
                           TCostMeasure Measure = TCostMeasure::QueryCost);

/// One condition token of the statement.
struct TvlNewIndexList {
    /// The name or alias that qualifies the token; empty for an unqualified token.
    QString FTableName;
    /// The OR group, from 0: each OR opens the next one.
    int FIndexNo = 0;
    QString FColumnName;
    /// Given to a table of the statement already.
    bool FFind = false;
};

/// The condition tokens in order, with the number of the last OR group in LastGroup. Every token
/// becomes one (operators, literals and parenthesised groups too; they match no column).
QList<TvlNewIndexList> ConditionTokens(const QStringList& Where, int& LastGroup);

/// The column lists of the candidates for the columns of one group: one per column, starting
/// there and going round, min(Upper, count) columns each, joined with ", ".
QStringList CyclicCandidates(const QStringList& Columns, int Upper);

/// An index a table has, as the existing-index tree shows it.
struct TExistingIndex {
    QString Name;
    /// "UNIQUE INDEX" or "NONUNIQUE INDEX".
    QString Type;
    QString Columns;
    /// "使用" or "未使用".
    QString Used;
    QString Schema;
    bool Visible = true;
    /// The columns a lookup can use from the left, as the server reads the index: its whole
    /// columns up to a prefix or expression part, for an InnoDB secondary index followed by the
    /// clustered key's columns it does not hold; none for HASH, FULLTEXT and SPATIAL.
    QStringList LookupKey;
    /// Every part is a whole column (no prefix length, no expression).
    bool WholeColumns = true;
};

/// A table of the statement with the indexes it has (none: the tree shows a placeholder).
struct TAdviceTable {
    /// "schema.table" when the statement qualified it, else the table.
    QString Text;
    QList<TExistingIndex> Indexes;
};

/// A candidate index: a new one ("未作成") or one the table has already ("作成済", then with
/// that index's name and type).
struct TCandidateIndex {
    QString Name;
    QString Type;
    QString Columns;
    QString Status;
};

struct TCandidateTable {
    QString Text;
    QList<TCandidateIndex> Candidates;
};

/// What the statement's tables and conditions give.
struct TIndexAdvice {
    QList<TAdviceTable> Existing;
    QList<TCandidateTable> Candidates;
};

/// What the analysis reads besides the catalog.
struct TAdviceInput {
    /// The statement's tables as parsed: name (maybe schema-qualified) and alias.
    const TvlParseList* Tables = nullptr;
    /// The tokens of its WHERE clause and join conditions.
    QStringList Where;
    /// The indexes its plan uses, each placed on the statement's table the plan names beside it.
    QList<TvlIndexList> Keys;
    /// The connection's database parameter, as given at logon.
    QString Database;
    int DBVer = 0;
    int DBVerEx = 0;
    /// MariaDB from 10.6: an ignored index reads as invisible.
    bool Ignored = false;
    /// The most columns a candidate may have, at least 1.
    int ColCount = 2;
};

/// The visible index of Indexes that already serves a candidate of Columns (joined with ", "):
/// one of exactly these whole columns, else the first whose LookupKey begins with them; letter
/// case ignored. An invisible or ignored index serves none.
/// Null when none does.
const TExistingIndex* CoveringIndex(const QList<TExistingIndex>& Indexes, const QString& Columns);

/// The indexes of Schema.Table as the existing-index tree lists them. Throws db::DatabaseError.
QList<TExistingIndex> ReadTableIndexes(db::Connection& Connection, const QString& Schema, const QString& Table,
                                       const TAdviceInput& Input);

/// The existing indexes of every base or system-view table the statement names, and the
/// candidates of each table from the conditions, grouped by OR; a candidate an existing index
/// already serves (CoveringIndex) takes its name and type and reads "作成済". Throws
/// db::DatabaseError.
TIndexAdvice AdviseIndexes(db::Connection& Connection, const TAdviceInput& Input);
