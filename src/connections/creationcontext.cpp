#include "connections/creationcontext.h"

#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/textcodec.h"

#include <memory>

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

TCreationContext CreationContextOfShowCreate(const QString& Kind, const QStringList& Row)
{
    TCreationContext context;
    if (Row.isEmpty())
        return context;
    if (Kind.compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0) {
        context.CharacterSetClient = Row.value(2);
        context.CollationConnection = Row.value(3);
    } else {
        context.HasSqlMode = true;
        context.SqlMode = Row.value(1);
        context.CharacterSetClient = Row.value(3);
        context.CollationConnection = Row.value(4);
    }
    return context;
}

void RunUnderContext(db::Connection& Connection, const TCreationContext& Context, const std::function<void()>& Work)
{
    if (Context.IsNull()) {
        Work();
        return;
    }
    QString mode, client, collation, results;
    bool resultsNull = false;
    {
        const std::unique_ptr<db::DataSet> ds = Connection.openDataSet(
            QStringLiteral("select @@session.sql_mode, @@session.character_set_client, @@session.collation_connection, "
                           "@@session.character_set_results"));
        ds->fetchAll();
        if (ds->recordCount() > 0) {
            mode = ds->value(0, 0).toString();
            client = ds->value(0, 1).toString();
            collation = ds->value(0, 2).toString();
            resultsNull = ds->isNull(0, 3);
            results = ds->value(0, 3).toString();
        }
    }
    const QString ownSet = Connection.codec().name();
    // The text must reach the server in the set it records; a set the client library cannot
    // speak keeps the session's, and only the collation of the literals follows the object.
    const bool setClient = !Context.CharacterSetClient.isEmpty()
                           && Context.CharacterSetClient.compare(client, Qt::CaseInsensitive) != 0
                           && db::detail::TextCodec::isKnown(Context.CharacterSetClient);
    const bool setCollation = !Context.CollationConnection.isEmpty()
                              && (setClient || Context.CollationConnection.compare(collation, Qt::CaseInsensitive) != 0);
    const bool setMode = Context.HasSqlMode && Context.SqlMode != mode;
    bool clientSet = false, collationSet = false, modeSet = false;
    const auto putBack = [&] {
        if (clientSet) {
            Connection.setCharacterSet(ownSet);
            if (resultsNull)
                Connection.execute(QStringLiteral("set session character_set_results = NULL"));
            else if (results.compare(ownSet, Qt::CaseInsensitive) != 0)
                Connection.execute(QStringLiteral("set session character_set_results = ") + QuoteString(results, false));
        }
        if (collationSet || clientSet)
            Connection.execute(QStringLiteral("set session collation_connection = ") + QuoteString(collation, false));
        if (modeSet)
            Connection.execute(QStringLiteral("set session sql_mode = ") + QuoteString(mode, false));
    };
    try {
        if (setMode) {
            Connection.execute(QStringLiteral("set session sql_mode = ") + QuoteString(Context.SqlMode, false));
            modeSet = true;
        }
        if (setClient) {
            clientSet = true;
            Connection.setCharacterSet(Context.CharacterSetClient);
        }
        if (setCollation) {
            collationSet = true;
            Connection.execute(QStringLiteral("set session collation_connection = ")
                               + QuoteString(Context.CollationConnection, false));
        }
        Work();
    } catch (...) {
        try {
            if (Connection.isOpen())
                putBack();
        } catch (...) {
        }
        throw;
    }
    putBack();
}

const TCreationContext* TCreationContexts::Find(int ObjectType, const QString& Schema, const QString& Name)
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
    QHash<QString, TCreationContext> read;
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
            TCreationContext c;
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

QString TextInCreationContext(const QString& Text, const TCreationContext& Context, bool Compound, const QString& FileCharset)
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
