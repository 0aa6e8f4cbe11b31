#pragma once

#include "datatools/datagenmodel.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace db {
class Connection;
}

/// The one random source of a generator run: every draw of the values and of the link walk
/// comes from it, so a seed repeats a run exactly. xoshiro256** (seeded through splitmix64):
/// a run draws tens of numbers a row, and the Mersenne twister's refills cost a quarter of the
/// generation.
class TRandomSource {
public:
    TRandomSource();
    explicit TRandomSource(quint64 Seed);

    /// An integer r with 0 <= r < N; 0 when N <= 0.
    qint64 Random(qint64 N);
    /// A real r with 0 <= r < 1.
    double Random();

private:
    quint64 Next();

    quint64 m_state[4];
};

/// The link tables of a run, one per distinct table reference of the link rules, each read
/// whole before the run (the connection cannot stream a result while it inserts), and the walk
/// that picks the row each generated row uses.
class TLinkTables {
public:
    struct Table {
        QString Reference;
        QString Sql;
        int ColumnCount = 0;
        /// Cells row by row; a NULL cell is a null QString.
        std::vector<QString> Cells;
        qsizetype RowCount = 0;
        /// The current row; -1 before the first step of a run.
        qsizetype Row = -1;
        bool Empty = false;
    };

    /// Gives each link rule its table and column position, then reads every table. Throws
    /// db::DatabaseError.
    void Open(std::vector<TColParams>& Columns, db::Connection& Connection);
    /// Moves every table to the row the next generated row uses.
    void NextRows(TRandomSource& Random);
    void Close();

    /// The text of the current row's cell (empty for an empty table or a NULL cell).
    QString Value(int TablePos, int ColumnPos) const;
    const std::vector<Table>& Tables() const { return m_tables; }

private:
    std::vector<Table> m_tables;
};

/// Makes the values of generated rows from a model's rules. The model, the random source and
/// the link tables must outlive it; the rules are read once, when it is made.
class TValueGenerator {
public:
    TValueGenerator(const TDataGenModel& Model, TRandomSource& Random, TLinkTables* Links = nullptr);

    /// The cells of the parent row the parent-value rules read (in the order of the model's
    /// MasterColumns); the row must stay alive while values are generated.
    void SetParentRow(const QStringList* Row) { m_parent = Row; }

    /// The values of one row, one per statement parameter in statement order: a number as text
    /// in the C locale, a bit as an integer, a date of the date kinds as a QDateTime, anything
    /// else as text; a null QVariant is NULL. RowNo counts from 0 within its sequence. KeyRowNo,
    /// when not negative, numbers the sequences of a column that is a key on its own instead:
    /// the children of several parents restart RowNo, and such a key must not repeat.
    void GenerateValues(qint64 RowNo, std::vector<QVariant>& Values, qint64 KeyRowNo = -1);

    int ParamCount() const { return m_paramCount; }

private:
    struct Plan {
        const TColParams* Column = nullptr;
        QString TypeName;
        bool Param = false;
        bool StringType = false;
        bool NumericType = false;
        bool Bit = false;
        bool Year = false;
        qint64 Limit = 0;
        int Cap = 0;
        double From = 0;
        int FromPlaces = 0;
        int StepPlaces = 0;
        double To = 0;
        bool HasTo = false;
        double Step = 0;
        /// Rounding of random numbers: unit (0 for none) and its decimal places.
        qint64 Unit = 0;
        int UnitPlaces = 0;
        int Digits = 0;
        int MasterPos = -1;
        /// A whole-number type (an integer, or a decimal without a scale): random values get
        /// no decimals.
        bool Whole = false;
        /// The column alone is the primary key or a unique key.
        bool OwnKey = false;
    };

    QVariant Value(const Plan& P, qint64 RowNo);
    QString SeqNum(const Plan& P, qint64 RowNo) const;
    QVariant RandNum(const Plan& P);
    QString RandStr(const Plan& P);
    QVariant RandDate(const Plan& P);

    QString Letters(qint64 N);
    QString Digits(int Count);

    TRandomSource& m_random;
    TLinkTables* m_links;
    const QStringList* m_parent = nullptr;
    std::vector<Plan> m_plans;
    int m_paramCount = 0;
};

/// Why a 連番(日付) rule cannot number Rows rows (RowNo 0 … Rows - 1) within the range of its
/// column's type: the message that refuses the run, naming how many rows fit. Empty when every
/// date fits, or for a type without such a range.
QString SeqDateRangeError(const TColParams& Column, qint64 Rows);

/// A number in the generator's text form: up to 15 significant digits, '.' as the decimal
/// separator whatever the user's locale, an exponent only for very large or small magnitudes.
QString DataGenNumberText(double Value);

/// The text of one multi-row INSERT at a time, written row by row as the rows are made, while
/// their values are still in the cache: each value an escaped literal of the connection's
/// session, in its character set. The connection must outlive it.
class TInsertBatchWriter {
public:
    TInsertBatchWriter(const TStatementTemplate& Template, const db::Connection& Connection);

    /// Starts a batch over Out, whose capacity is kept: a run that reuses its arrays allocates
    /// no batch text after the first ones.
    void Begin(QByteArray& Out);
    /// Appends a row of values in the template's parameter order to the batch begun in Out.
    void AddRow(QByteArray& Out, const std::vector<QVariant>& Values);

private:
    const db::Connection& m_connection;
    QByteArray m_head;
    QList<QByteArray> m_texts;
    qsizetype m_paramCount = 0;
    qint64 m_rows = 0;
    QByteArray m_scratch;
};

/// One multi-row INSERT of Rows as TInsertBatchWriter writes it.
QByteArray BuildInsertBatch(const TStatementTemplate& Template, const std::vector<std::vector<QVariant>>& Rows,
                            const db::Connection& Connection);

/// One UPDATE of the template's values for the row whose key columns KeyColumns hold KeyValues
/// (as read from the table, in key order): every value and every key value an escaped literal
/// of the connection's session, so a key holding quotes or backslashes names exactly its row.
QByteArray BuildUpdateStatement(const TStatementTemplate& Template, const std::vector<QVariant>& Values,
                                const QStringList& KeyColumns, const QVariantList& KeyValues,
                                const db::Connection& Connection);
