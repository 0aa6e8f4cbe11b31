#include "connections/creationcontext.h"

#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"

#include <QStringList>

namespace {

QString ContextKey(int ObjectType, const QString& Schema, const QString& Name)
{
    return QString::number(ObjectType) + u'\x1f' + Schema + u'\x1f' + Name;
}

bool IsAscii(const QString& Text)
{
    for (const QChar c : Text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

bool HasSupplementary(const QString& Text)
{
    for (const QChar c : Text)
        if (c.isSurrogate())
            return true;
    return false;
}

QString Statement(const QString& Text)
{
    return Text + QStringLiteral("\r\n;\r\n");
}

}  // namespace

const TRecordedContext* TCreationContexts::Find(int ObjectType, const QString& Schema, const QString& Name)
{
    if (!FRead.contains(Schema))
        Read(Schema);
    const auto it = FContexts.constFind(ContextKey(ObjectType, Schema, Name));
    return it == FContexts.cend() ? nullptr : &*it;
}

void TCreationContexts::Read(const QString& Schema)
{
    db::Connection& con = *FConnection;
    const QByteArray schema = con.quoteText(Schema);
    const struct {
        QByteArray Sql;
        bool Routine;
        bool HasSqlMode;
    } queries[] = {
        {"select routine_type, routine_name, sql_mode, character_set_client, collation_connection from "
         "information_schema.routines where routine_schema = " + schema,
         true, true},
        {"select 'TRIGGER', trigger_name, sql_mode, character_set_client, collation_connection from "
         "information_schema.triggers where trigger_schema = " + schema,
         false, true},
        {"select 'VIEW', table_name, '', character_set_client, collation_connection from "
         "information_schema.views where table_schema = " + schema,
         false, false},
    };
    QHash<QString, TRecordedContext> read;
    for (const auto& q : queries) {
        db::FetchOptions options;
        options.ownRead = true;
        const std::unique_ptr<db::DataSet> rows = con.openDataSetRaw(q.Sql, options);
        rows->fetchAll();
        for (qsizetype r = 0; r < rows->recordCount(); ++r) {
            const QString kind = rows->value(r, 0).toString();
            const int type = kind == QLatin1String("PROCEDURE") ? otProcedure
                             : kind == QLatin1String("FUNCTION") ? otFunction
                             : kind == QLatin1String("TRIGGER")  ? otTrigger
                             : kind == QLatin1String("VIEW")     ? otView
                                                                 : 0;
            if (type == 0)
                continue;
            TRecordedContext c;
            c.HasSqlMode = q.HasSqlMode;
            c.SqlMode = rows->value(r, 2).toString();
            c.CharacterSetClient = rows->value(r, 3).toString();
            c.CollationConnection = rows->value(r, 4).toString();
            read.insert(ContextKey(type, Schema, rows->value(r, 1).toString()), c);
        }
    }
    FContexts.insert(read);
    FRead.insert(Schema);
}

bool ClientCharsetReadsText(const QString& Charset, const QString& FileCharset, const QString& Text)
{
    const QString cs = Charset.toLower();
    // Every character set a client may use reads ASCII as ASCII.
    if (IsAscii(Text))
        return !cs.isEmpty();
    const QString file = FileCharset.toLower();
    if (file == QLatin1String("utf8mb4"))
        return cs == QLatin1String("utf8mb4")
               || ((cs == QLatin1String("utf8mb3") || cs == QLatin1String("utf8")) && !HasSupplementary(Text));
    return cs == file;
}

QString TextWithOwnDelimiter(const QString& Text)
{
    QString body = Text;
    // The writer's own end of the statement, a ";" line, gives way to the delimiter.
    while (body.endsWith(u'\n') || body.endsWith(u'\r') || body.endsWith(u' ') || body.endsWith(u'\t'))
        body.chop(1);
    const qsizetype lineStart = body.lastIndexOf(u'\n') + 1;
    if (body.mid(lineStart).trimmed() == QLatin1String(";")) {
        body.truncate(lineStart);
        while (body.endsWith(u'\n') || body.endsWith(u'\r'))
            body.chop(1);
    }
    static const char* const candidates[] = {"$$", "//", ";;", "$$$"};
    QString delimiter;
    for (const char* c : candidates)
        if (!body.contains(QLatin1String(c))) {
            delimiter = QLatin1String(c);
            break;
        }
    for (int n = 1; delimiter.isEmpty(); ++n)
        if (const QString c = QStringLiteral("$$%1$$").arg(n); !body.contains(c))
            delimiter = c;
    return QStringLiteral("delimiter ") + delimiter + QStringLiteral("\r\n") + body + QStringLiteral("\r\n") + delimiter
           + QStringLiteral("\r\ndelimiter ;\r\n");
}

QString TextInCreationContext(const QString& Text, const TRecordedContext& Context, bool Compound, const QString& FileCharset)
{
    const bool client = ClientCharsetReadsText(Context.CharacterSetClient, FileCharset, Text);
    const bool collation = !Context.CollationConnection.isEmpty();
    QString out;
    if (client)
        out += Statement(QStringLiteral("set @saved_cs_client = @@character_set_client"));
    if (collation)
        out += Statement(QStringLiteral("set @saved_col_connection = @@collation_connection"));
    if (Context.HasSqlMode)
        out += Statement(QStringLiteral("set @saved_sql_mode = @@sql_mode"));
    if (client)
        out += Statement(QStringLiteral("set character_set_client = ") + QuoteString(Context.CharacterSetClient, false));
    if (collation)
        out += Statement(QStringLiteral("set collation_connection = ") + QuoteString(Context.CollationConnection, false));
    // Last: the mode may change how what follows is read (ANSI_QUOTES, ORACLE).
    if (Context.HasSqlMode)
        out += Statement(QStringLiteral("set sql_mode = ") + QuoteString(Context.SqlMode, false));
    out += Compound ? TextWithOwnDelimiter(Text) : Text;
    if (Context.HasSqlMode)
        out += Statement(QStringLiteral("set sql_mode = @saved_sql_mode"));
    if (client)
        out += Statement(QStringLiteral("set character_set_client = @saved_cs_client"));
    if (collation)
        out += Statement(QStringLiteral("set collation_connection = @saved_col_connection"));
    return out;
}
