#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

// Pure text routines over SQL: no connection, no state between calls. Positions in comments
// and messages are 1-based character positions of the SQL text, as the editor shows them.

/// Cleans the lines of an editor text in place before it is parsed: drops blank and REM lines
/// at both ends, trims every line, removes "--", "#" and "/* */" comments outside quoted
/// literals and backtick names, and with `FirstStatementOnly` keeps only the text before the
/// first semicolon.
void StripSQLComments(QStringList& Lines, bool FirstStatementOnly);

/// A column type as the server reports it, split into its parts.
struct TDataType {
    QString DataTypeName;
    int Precision = 0;
    int Scale = 0;
    bool HasLength = false;
    bool HasScale = false;
    bool IsUnsigned = false;
    bool IsZeroFill = false;
    /// SET and ENUM only: the parenthesised value list, exactly as reported.
    QString Collection;

    bool operator==(const TDataType&) const = default;
};

/// Splits a column type such as "decimal(10,2) unsigned zerofill" or "enum('a','b')".
/// Never fails: numbers that do not convert become 0.
TDataType ParseDataType(const QString& Text);

enum TvlSQLType {
    sqltNone = 0,
    sqltSelect = 1,
    sqltInsert = 2,
    sqltUpdate = 3,
    sqltDelete = 4,
    sqltCreateView = 5,
};

struct TvlParseItem {
    QString FObjectName;
    QString FAlias;
};

/// An ordered list of (object name, alias) pairs with an explicit capacity.
class TvlParseList {
public:
    int Count() const { return int(FList.size()); }
    int Capacity() const { return FCapacity; }
    /// Reallocates to exactly `Value` items; a value below Count is an index error.
    void SetCapacity(int Value);

    int Add(const QString& AObjectName, const QString& AAlias);
    /// `Index` must lie in 0..Count.
    void Insert(int Index, const QString& AObjectName, const QString& AAlias);
    /// Keeps the capacity.
    void Delete(int Index);
    /// Empties the list and releases its storage (capacity 0).
    void Clear();
    /// First index whose name and alias both equal the arguments (case-sensitive), else -1.
    int IndexOf(const QString& AObjectName, const QString& AAlias) const;

    // The accessors throw std::out_of_range for an index outside 0..Count-1.
    QString ObjectName(int Index) const;
    void SetObjectName(int Index, const QString& Value);
    QString Alias(int Index) const;
    void SetAlias(int Index, const QString& Value);

private:
    void CheckIndex(int Index) const;
    void Grow();

    std::vector<TvlParseItem> FList;
    int FCapacity = 0;
};

/// The parser's only error; its message is the caller's ErrorMessage (empty in lenient mode).
class ESQLParseError : public std::exception {
public:
    explicit ESQLParseError(const QString& Message);
    QString Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

/// Splits one SQL statement into its parts; the parser only appends to the lists. Comments
/// ("--" and "#" to the line end, "/* */") count as white space, as `StripSQLComments` would
/// remove them.
/// A non-empty `ErrorMessage` selects strict mode: text the scan cannot take raises
/// ESQLParseError with that message. An empty one selects lenient mode for unfinished editor
/// text: later statements are parsed into the same lists, open parentheses are accepted, and the
/// errors that remain are raised with an empty message after the lists got what came before.
/// Returns the kind of the first statement; `ViewName` is cleared on entry.
TvlSQLType ParseSQL(const QString& SQL, TvlParseList& Columns, TvlParseList& Tables,
                    TvlParseList& OrderBy, QStringList& Where, QStringList& GroupBy,
                    QStringList& Having, const QString& ErrorMessage, QString& ViewName);
