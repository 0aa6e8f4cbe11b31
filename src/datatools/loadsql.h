#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// What the unload tab of the load window holds for one run.
struct TUnloadRequest {
    /// The server's file folder (secure_file_priv); file names are appended to it directly.
    QString Folder;
    /// 0 tables, 1 columns of one table, 2 a typed query.
    int Output = 0;
    /// Output 0: schema and table, in the target list's order.
    QList<QPair<QString, QString>> Tables;
    /// Output 1: the table and its columns in the target list's order.
    QString Schema;
    QString Table;
    QStringList Columns;
    /// Output 2: the query as typed.
    QString Query;
    /// 0 TEXT, 1 CSV (only CSV writes Quote and Escape).
    int Format = 0;
    QString Delimiter;
    QString LineDelimiter;
    QString Quote;
    QString Escape;
};

/// What the load tab holds for one run.
struct TLoadRequest {
    /// The data file as the server sees it.
    QString DataFile;
    /// 0 the whole table, 1 the columns listed.
    int Input = 0;
    QString Schema;
    QString Table;
    QStringList Columns;
    int Format = 0;
    /// A character set name of the server's list, or empty.
    QString Encoding;
    /// Partition names separated by commas, or empty.
    QString Partition;
    QString Delimiter;
    bool Replace = false;
    QString LineDelimiter;
    QString Starting;
    /// The number of leading lines to skip (one digit), or blank.
    QString LineIgnore;
    QString Quote;
    QString Escape;
};

/// A failed check: the message and the object name of the control that takes the focus.
/// An empty Message means the check passed.
struct TLoadCheck {
    QString Message;
    QString Focus;
};

/// A value as a string literal of the session that runs the statement, quotes included: the
/// client library's escaping, so that a backslash or a quote in a path or a separator reaches
/// the server as it stands.
using TLiteralQuote = std::function<QString(const QString&)>;

namespace db {
class Connection;
}

/// The literal quoting of Session (which must outlive the result): the client library's
/// escaping for the session's character set and sql_mode. A character the set cannot hold
/// throws db::DatabaseError.
TLiteralQuote SessionLiteral(db::Connection& Session);

/// A separator passes when it is blank or every character is one byte on this system (ASCII:
/// the program's files and statements are UTF-8).
bool IsOneByteText(const QString& Text);

/// The checks of the unload tab, in order; the first failure.
TLoadCheck CheckUnload(const TUnloadRequest& Request);
/// The checks of the load tab, in order; the first failure.
TLoadCheck CheckLoad(const TLoadRequest& Request);

/// One warning (or note or error) the server keeps about the last statement of a session.
struct TServerWarning {
    QString Level;
    unsigned Code = 0;
    QString Message;
    /// The row of the data the server names it for (1 = the first row it read); 0 when it
    /// names none or the server does not say.
    qulonglong Row = 0;
};

/// Every warning the server keeps about Session's last statement (SHOW WARNINGS), each with
/// the row it concerns: from the server's diagnostics where it gives them (MariaDB 10.7 and
/// later), else from the message ("at row 3", "Row 2 …"). The session's diagnostics stay.
QList<TServerWarning> ReadServerWarnings(db::Connection& Session);

/// The 1-based line of Data (a data file's bytes) on which each of its first Rows records
/// begins, the records cut as the server cuts them for Request: after the lines it skips, a
/// record ends at a line feed that stands neither inside a quoted field (CSV with a quote) nor
/// after the escape character, so a record whose field holds a line break spans several lines.
/// Empty when Request cuts records otherwise (a line prefix or a line delimiter of its own).
/// Charset is the set the server reads the file in (LoadCharset()): a character of a multibyte
/// set is taken whole, so a byte of one (cp932's 0x5C trail byte) is neither an escape nor a
/// separator.
QList<qulonglong> RecordLines(const QByteArray& Data, const TLoadRequest& Request, qulonglong Rows,
                              const QString& Charset = QString());
/// The character set the server reads Request's file in: the one it names, else the session's
/// database's. Empty when the server does not say.
QString LoadCharset(db::Connection& Session, const TLoadRequest& Request);

/// The bytes of a file on the server's file system as the server reads it (LOAD_FILE); empty
/// when the server does not give it (no FILE privilege, outside secure_file_priv, larger than
/// max_allowed_packet, missing). Runs on Session; opens no transaction.
std::optional<QByteArray> ReadServerFile(db::Connection& Session, const QString& Path);

/// What the log shows after a load: the server's account of the rows (Info, as the client
/// library gives it: "Records: 7  Deleted: 0  Skipped: 1  Warnings: 6") and each warning with
/// the line of the data file its row begins on (RecordLines, from RecordLines()); a row beyond
/// them (the file could not be read, or records are not lines) is named as a record.
/// WarningCount beyond the warnings kept is said too.
QStringList LoadReportLines(const QString& Info, unsigned WarningCount, const QList<TServerWarning>& Warnings,
                            const QList<qulonglong>& RecordLines);

/// The unload statements as a statement list (each statement's lines, then a ";" line). The
/// query form's file name is made unique among the files this computer sees in the folder.
QStringList BuildUnloadSQL(const TUnloadRequest& Request, const TLiteralQuote& Literal);
/// The load statement as a statement list.
QStringList BuildLoadSQL(const TLoadRequest& Request, const TLiteralQuote& Literal);
