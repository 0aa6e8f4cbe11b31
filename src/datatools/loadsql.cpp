#include "datatools/loadsql.h"

#include "core/vlfileutil.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/textcodec.h"
#include "ui/vlctrls.h"

#include <QRegularExpression>

namespace {

QString Table(const QString& Schema, const QString& Name)
{
    // The statement runs on a session whose current database may be any: the schema is always named.
    return QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Name);
}

QString ColumnList(const QStringList& Columns)
{
    QStringList quoted;
    for (const QString& c : Columns)
        quoted << QuoteIdentifierIfNeeded(c);
    return quoted.join(u',');
}

QStringList FieldLines(int Format, const QString& Delimiter, const QString& Quote, const QString& Escape,
                       const TLiteralQuote& Literal)
{
    QStringList lines;
    if (!IsBlankText(Delimiter))
        lines << QStringLiteral("terminated by ") + Literal(Delimiter);
    if (Format == 1 && !IsBlankText(Quote))
        lines << QStringLiteral("optionally enclosed by ") + Literal(Quote);
    if (Format == 1 && !IsBlankText(Escape))
        lines << QStringLiteral("escaped by ") + Literal(Escape);
    if (!lines.isEmpty())
        lines.prepend(QStringLiteral("fields "));
    return lines;
}

TLoadCheck Separators(const QString& Delimiter, const QString& LineDelimiter, int Format, const QString& Quote,
                      const QString& Escape, const char* Suffix)
{
    const QString suffix = QLatin1String(Suffix);
    if (!IsOneByteText(Delimiter))
        return {QStringLiteral("列の区切り文字は1バイト文字を入力して下さい。"), QStringLiteral("txtDelimiter") + suffix};
    if (!IsOneByteText(LineDelimiter))
        return {QStringLiteral("行の区切り文字は1バイト文字を入力して下さい。"), QStringLiteral("txtLineDelimiter") + suffix};
    if (Format == 1 && !IsOneByteText(Quote))
        return {QStringLiteral("引用符用文字は1バイト文字を入力して下さい。"), QStringLiteral("txtQuote") + suffix};
    if (Format == 1 && !IsOneByteText(Escape))
        return {QStringLiteral("引用符の前の文字は1バイト文字を入力して下さい。"), QStringLiteral("txtEscape") + suffix};
    return {};
}

}  // namespace

TLiteralQuote SessionLiteral(db::Connection& Session)
{
    // Escaped in the session's character set and read back: the escaping adds only backslashes
    // or quotes before whole characters, so the statement encodes to exactly these bytes again.
    return [&Session](const QString& Value) {
        return u'\'' + Session.decode(Session.escape(Session.encode(Value))) + u'\'';
    };
}

bool IsOneByteText(const QString& Text)
{
    if (IsBlankText(Text))
        return true;
    for (const QChar c : Text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

TLoadCheck CheckUnload(const TUnloadRequest& R)
{
    if (IsBlankText(R.Folder))
        return {QStringLiteral("保存先ディレクトリ名を入力して下さい。"), QStringLiteral("txtSaveDir")};
    if (R.Output == 0 && R.Tables.isEmpty())
        return {QStringLiteral("オブジェクトを選択して下さい。"), QStringLiteral("lstAllTo")};
    if (R.Output == 1) {
        if (R.Schema.isEmpty())
            return {QStringLiteral("スキーマを選択して下さい。"), QStringLiteral("cmbSchemaTo")};
        if (R.Table.isEmpty())
            return {QStringLiteral("テーブルを選択して下さい。"), QStringLiteral("cmbTableTo")};
        if (R.Columns.isEmpty())
            return {QStringLiteral("カラムを選択して下さい。"), QStringLiteral("lstAllTo")};
    }
    if (R.Output == 2 && R.Query.trimmed().isEmpty())
        return {QStringLiteral("クエリを入力して下さい。"), QStringLiteral("txtQuery")};
    return Separators(R.Delimiter, R.LineDelimiter, R.Format, R.Quote, R.Escape, "To");
}

TLoadCheck CheckLoad(const TLoadRequest& R)
{
    if (IsBlankText(R.DataFile))
        return {QStringLiteral("データファイルを選択して下さい。"), QStringLiteral("txtDataFile")};
    if (R.Schema.isEmpty())
        return {QStringLiteral("スキーマを選択して下さい。"), QStringLiteral("cmbSchemaFrom")};
    if (R.Table.isEmpty())
        return {QStringLiteral("テーブルを選択して下さい。"), QStringLiteral("cmbTableFrom")};
    if (R.Input == 1 && R.Columns.isEmpty())
        return {QStringLiteral("カラムを選択して下さい。"), QStringLiteral("lstAllFrom")};
    return Separators(R.Delimiter, R.LineDelimiter, R.Format, R.Quote, R.Escape, "From");
}

QStringList BuildUnloadSQL(const TUnloadRequest& R, const TLiteralQuote& Literal)
{
    QString folder = R.Folder;
    folder.replace(u'\\', u'/');
    const QString extension = R.Format == 1 ? QStringLiteral(".csv") : QStringLiteral(".txt");
    QStringList options = FieldLines(R.Format, R.Delimiter, R.Quote, R.Escape, Literal);
    if (!IsBlankText(R.LineDelimiter))
        options << QStringLiteral("lines terminated by  ") + Literal(R.LineDelimiter);
    const auto outfile = [&](const QString& Path) { return QStringLiteral("into outfile ") + Literal(Path); };

    QStringList sql;
    switch (R.Output) {
    case 0:
        for (const auto& [schema, table] : R.Tables)
            sql << QStringLiteral("select * from ") + Table(schema, table)
                << outfile(folder + schema + u'.' + table + extension) << options << QStringLiteral(";");
        break;
    case 1:
        sql << QStringLiteral("select ") + ColumnList(R.Columns) + QStringLiteral(" from ") + Table(R.Schema, R.Table)
            << outfile(folder + R.Schema + u'.' + R.Table + extension) << options << QStringLiteral(";");
        break;
    default:
        sql << R.Query.split(u'\n') << outfile(UniqueFileName(folder + QStringLiteral("query") + extension)) << options
            << QStringLiteral(";");
        break;
    }
    return sql;
}

QStringList BuildLoadSQL(const TLoadRequest& R, const TLiteralQuote& Literal)
{
    QString path = R.DataFile;
    path.replace(u'\\', u'/');
    QStringList sql;
    sql << QStringLiteral("load data infile ") + Literal(path)
        << (R.Replace ? QStringLiteral("replace") : QStringLiteral("ignore"))
        << QStringLiteral("into table ") + Table(R.Schema, R.Table);
    if (!R.Partition.isEmpty()) {
        QStringList names;
        for (const QString& name : R.Partition.split(u','))
            if (!name.trimmed().isEmpty())
                names << QuoteIdentifierIfNeeded(name.trimmed());
        sql << QStringLiteral("partition (") + names.join(u',') + u')';
    }
    if (!R.Encoding.isEmpty())
        sql << QStringLiteral("character set ") + QuoteIdentifierIfNeeded(R.Encoding);
    sql << FieldLines(R.Format, R.Delimiter, R.Quote, R.Escape, Literal);
    if (!IsBlankText(R.LineDelimiter) || !IsBlankText(R.Starting)) {
        sql << QStringLiteral("lines ");
        if (!IsBlankText(R.LineDelimiter))
            sql << QStringLiteral("terminated by ") + Literal(R.LineDelimiter);
        if (!IsBlankText(R.Starting))
            sql << QStringLiteral("starting by  ") + Literal(R.Starting);
    }
    if (!IsBlankText(R.LineIgnore))
        sql << QStringLiteral("ignore ") + QString::number(R.LineIgnore.trimmed().toInt()) + QStringLiteral(" lines");
    sql << (R.Input == 1 ? u'(' + ColumnList(R.Columns) + u')' : QString()) << QStringLiteral(";");
    return sql;
}

QList<TServerWarning> ReadServerWarnings(db::Connection& Session)
{
    QList<TServerWarning> warnings;
    {
        const std::unique_ptr<db::DataSet> rows = Session.openDataSet(QStringLiteral("SHOW WARNINGS"));
        for (qsizetype r = 0; r < rows->recordCount(); ++r)
            warnings.append({rows->value(r, 0).toString(), rows->value(r, 1).toUInt(), rows->value(r, 2).toString()});
    }
    if (warnings.isEmpty())
        return warnings;
    // The diagnostics name each condition's row; reading them leaves them as they are. They go
    // a hundred conditions at a time without waiting for each answer.
    bool numbered = true;
    constexpr qsizetype chunk = 100;
    for (qsizetype from = 0; numbered && from < warnings.size(); from += chunk) {
        QList<QByteArray> statements;
        for (qsizetype i = from; i < std::min(warnings.size(), from + chunk); ++i)
            statements << "GET DIAGNOSTICS CONDITION " + QByteArray::number(i + 1) + " @vlm_warning_row = ROW_NUMBER"
                       << "SELECT @vlm_warning_row";
        const std::vector<db::Connection::Answer> answers = Session.pipeline(statements);
        for (std::size_t k = 0; numbered && k < answers.size(); ++k) {
            const db::Connection::Answer& a = answers[k];
            numbered = !a.error;
            if (numbered && a.rows && a.rows->recordCount() > 0 && !a.rows->isNull(0, 0))
                warnings[from + qsizetype(k / 2)].Row = a.rows->value(0, 0).toULongLong();
        }
    }
    Session.execute(QStringLiteral("SET @vlm_warning_row = NULL"));
    if (numbered)
        return warnings;
    for (TServerWarning& w : warnings)
        w.Row = 0;
    // A server without row numbers in its diagnostics writes them into the messages.
    static const QRegularExpression row(QStringLiteral("(?:\\bat row |^Row )(\\d+)\\b"));
    for (TServerWarning& w : warnings) {
        const QRegularExpressionMatch m = row.match(w.Message);
        if (m.hasMatch())
            w.Row = m.captured(1).toULongLong();
    }
    return warnings;
}

QString LoadCharset(db::Connection& Session, const TLoadRequest& R)
{
    if (!R.Encoding.trimmed().isEmpty())
        return R.Encoding.trimmed();
    const std::unique_ptr<db::DataSet> rows = Session.openDataSet(QStringLiteral("SELECT @@character_set_database"));
    return rows->recordCount() > 0 ? rows->value(0, 0).toString() : QString();
}

QList<qulonglong> RecordLines(const QByteArray& Data, const TLoadRequest& R, qulonglong Rows, const QString& Charset)
{
    QList<qulonglong> out;
    if (!IsBlankText(R.LineDelimiter) || !IsBlankText(R.Starting))
        return out;
    // The separators as the statement gives them to the server; a blank one is the server's
    // default (a tab between fields, a backslash escape, no quote).
    const QByteArray field = IsBlankText(R.Delimiter) ? QByteArray("\t") : R.Delimiter.toUtf8();
    const int quote = R.Format == 1 && !IsBlankText(R.Quote) ? uchar(R.Quote.toUtf8().at(0)) : -1;
    const int escape = R.Format == 1 && !IsBlankText(R.Escape) ? uchar(R.Escape.toUtf8().at(0)) : '\\';
    const qsizetype n = Data.size();
    const char* d = Data.constData();
    qsizetype pos = 0;
    qulonglong line = 1;
    // The server reads the file a character at a time in its set: the bytes of a multibyte
    // character are none of the separators, however they look.
    const db::detail::TextCodec::MultibyteLength multibyte =
        Charset.isEmpty() ? nullptr : db::detail::TextCodec::multibyteLengthOf(Charset);
    const auto character = [&](qsizetype at) -> qsizetype {
        const unsigned length = multibyte && uchar(d[at]) >= 0x80 ? multibyte(d + at, d + n) : 0;
        return length > 1 ? qsizetype(length) : 1;
    };
    // An escaped byte is taken whatever it is; a line feed among them is still a line of the file.
    const auto escaped = [&] {
        if (pos < n) {
            if (d[pos] == '\n')
                ++line;
            ++pos;
        }
    };
    // The lines the server skips end at a line feed that is not escaped; quotes do not count there.
    const int skip = IsBlankText(R.LineIgnore) ? 0 : R.LineIgnore.trimmed().toInt();
    for (int k = 0; k < skip && pos < n; ++k) {
        while (pos < n) {
            if (const qsizetype length = character(pos); length > 1) {
                pos += length;
                continue;
            }
            const uchar c = uchar(d[pos++]);
            if (c == escape) {
                escaped();
            } else if (c == '\n') {
                ++line;
                break;
            }
        }
    }
    const auto fieldEndsAt = [&](qsizetype at) { return Data.mid(at, field.size()) == field; };
    while (pos < n && qulonglong(out.size()) < Rows) {
        out << line;
        bool recordEnded = false;
        while (!recordEnded && pos < n) {
            if (quote >= 0 && uchar(d[pos]) == quote) {
                // A quoted field: a line feed inside it is part of it; the quote ends the field
                // only before a field or line end, a doubled one stands for itself.
                ++pos;
                bool fieldEnded = false;
                while (!fieldEnded && pos < n) {
                    if (const qsizetype length = character(pos); length > 1) {
                        pos += length;
                        continue;
                    }
                    const uchar c = uchar(d[pos++]);
                    if (c == escape) {
                        escaped();
                    } else if (c == quote) {
                        if (pos < n && uchar(d[pos]) == quote) {
                            ++pos;
                        } else if (pos >= n) {
                            fieldEnded = recordEnded = true;
                        } else if (d[pos] == '\n') {
                            ++pos;
                            ++line;
                            fieldEnded = recordEnded = true;
                        } else if (fieldEndsAt(pos)) {
                            pos += field.size();
                            fieldEnded = true;
                        }
                    } else if (c == '\n') {
                        ++line;
                    }
                }
                continue;
            }
            // A field as it stands: up to the field or line end.
            while (pos < n) {
                const uchar c = uchar(d[pos]);
                if (const qsizetype length = character(pos); length > 1) {
                    pos += length;
                } else if (c == escape) {
                    ++pos;
                    escaped();
                } else if (c == '\n') {
                    ++pos;
                    ++line;
                    recordEnded = true;
                    break;
                } else if (fieldEndsAt(pos)) {
                    pos += field.size();
                    break;
                } else {
                    ++pos;
                }
            }
        }
    }
    return out;
}

std::optional<QByteArray> ReadServerFile(db::Connection& Session, const QString& Path)
{
    const std::unique_ptr<db::DataSet> rows =
        Session.openDataSet(QStringLiteral("SELECT LOAD_FILE(") + SessionLiteral(Session)(Path) + u')');
    if (rows->recordCount() == 0 || rows->isNull(0, 0))
        return std::nullopt;
    return rows->bytes(0, 0);
}

QStringList LoadReportLines(const QString& Info, unsigned WarningCount, const QList<TServerWarning>& Warnings,
                            const QList<qulonglong>& RecordLines)
{
    QStringList lines{QStringLiteral("《読込結果》")};
    static const QRegularExpression counts(
        QStringLiteral("Records:\\s*(\\d+)\\s+Deleted:\\s*(\\d+)\\s+Skipped:\\s*(\\d+)"));
    const QRegularExpressionMatch m = counts.match(Info);
    if (m.hasMatch()) {
        const qulonglong records = m.captured(1).toULongLong();
        const qulonglong deleted = m.captured(2).toULongLong();
        const qulonglong skipped = m.captured(3).toULongLong();
        lines << QStringLiteral("読み込んだ行: %1 行（追加 %2 行、置き換え %3 行、重複でスキップ %4 行）")
                     .arg(records)
                     .arg(records - std::min(records, skipped + deleted))
                     .arg(deleted)
                     .arg(skipped);
    } else if (!Info.isEmpty()) {
        lines << Info;
    }
    lines << QStringLiteral("警告: %1 件").arg(WarningCount);
    for (const TServerWarning& w : Warnings) {
        QString where = QStringLiteral("行番号なし");
        if (w.Row > 0)
            where = w.Row <= qulonglong(RecordLines.size()) ? QStringLiteral("%1 行目").arg(RecordLines[qsizetype(w.Row - 1)])
                                                           : QStringLiteral("%1 件目のレコード").arg(w.Row);
        lines << QStringLiteral("  %1: %2 %3 %4").arg(where, w.Level).arg(w.Code).arg(w.Message);
    }
    if (unsigned(Warnings.size()) < WarningCount)
        lines << QStringLiteral("  （ほか %1 件の警告はサーバーに残っていません）").arg(WarningCount - unsigned(Warnings.size()));
    lines << QString();
    return lines;
}
