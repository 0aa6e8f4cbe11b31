#include "editors/common/servertext.h"

#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/scriptsplitter.h"
#include "editors/common/catalogrows.h"
#include "connections/creationcontext.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>
#include <optional>

// Runs Step, then PutBack, also when Step throws: Step's error is the one that goes on.
template <typename Step, typename PutBack>
static void RunThenPutBack(const Step& step, const PutBack& putBack)
{
    try {
        step();
    } catch (...) {
        try {
            putBack();
        } catch (...) {
        }
        throw;
    }
    putBack();
}

namespace {

// Runs Read under a session whose results come whole: under a character set that cannot hold
// every character, the server's own UTF-8 (character_set_results = binary, put back afterwards).
template <typename Read>
void ReadWhole(db::Connection& Connection, const Read& read)
{
    // utf8mb4 holds every character: nothing to guard.
    if (Connection.codec().name() == QLatin1String("utf8mb4")) {
        read();
        return;
    }
    QString results;
    {
        const std::unique_ptr<db::DataSet> ds = Connection.openDataSet(QStringLiteral("select @@character_set_results"));
        ds->fetchAll();
        results = ds->recordCount() > 0 && !ds->isNull(0, 0) ? ds->value(0, 0).toString() : QString();
    }
    Connection.execute(QStringLiteral("set character_set_results = binary"));
    const auto putBack = [&] {
        Connection.execute(QStringLiteral("set character_set_results = ")
                           + (results.isEmpty() ? QStringLiteral("null") : QuoteIdentifier(results)));
    };
    RunThenPutBack(read, putBack);
}

// The rows as the server sends them, read whole.
std::vector<QStringList> ReadWholeFromServer(db::Connection& Connection, const QString& SQL, const QStringList& Params)
{
    std::vector<QStringList> rows;
    ReadWhole(Connection, [&] { rows = ReadCatalogRows(Connection, SQL, Params); });
    return rows;
}

// The innermost live prefetch; each keeps the one it was opened inside.
TCatalogPrefetch* g_prefetch = nullptr;

QString PrefetchKey(const QString& SQL, const QStringList& Values)
{
    return SQL + u'\x1f' + Values.join(u'\x1f');
}

}  // namespace

QString TCatalogPrefetch::SchemaWideQuery(const TCatalogQuery& Query)
{
    static const QRegularExpression select(QStringLiteral("^\\s*select\\s"), QRegularExpression::CaseInsensitiveOption);
    QString sql = Query.PerObject;
    const QRegularExpressionMatch head = select.match(sql);
    if (!head.hasMatch() || Query.KeyColumns.isEmpty())
        return QString();
    for (const QString& column : Query.KeyColumns) {
        const QRegularExpression compared(QStringLiteral("\\s+and\\s+") + QRegularExpression::escape(column)
                                              + QStringLiteral("\\s*=\\s*:\\w+"),
                                          QRegularExpression::CaseInsensitiveOption);
        // Each key must be compared once, with a parameter: anything else is not one object's read.
        auto matches = compared.globalMatch(sql);
        if (!matches.hasNext())
            return QString();
        const QRegularExpressionMatch m = matches.next();
        if (matches.hasNext())
            return QString();
        sql.remove(m.capturedStart(), m.capturedLength());
    }
    return sql.left(head.capturedEnd()) + Query.KeyColumns.join(QStringLiteral(", ")) + QStringLiteral(", ")
           + sql.mid(head.capturedEnd());
}

TCatalogPrefetch::TCatalogPrefetch(db::Connection& Connection, const QList<TCatalogQuery>& Queries,
                                   const QStringList& Schemas)
    : FConnection(&Connection), FOuter(g_prefetch)
{
    for (const TCatalogQuery& q : Queries) {
        const QString wide = SchemaWideQuery(q);
        if (wide.isEmpty())
            continue;
        const qsizetype keys = q.KeyColumns.size();
        for (const QString& schema : Schemas) {
            const QString readKey = PrefetchKey(q.PerObject, {schema});
            if (FRead.contains(readKey))
                continue;
            // Rows keep the order the server gave them: one object's rows stay in its own order.
            for (const QStringList& row : ReadWholeFromServer(Connection, wide, {schema})) {
                QStringList values{schema};
                values += row.mid(0, keys);
                FRows[PrefetchKey(q.PerObject, values)].push_back(row.mid(keys));
            }
            FRead.insert(readKey, keys);
        }
    }
    g_prefetch = this;
}

TCatalogPrefetch::~TCatalogPrefetch()
{
    // The holders of a run may go in any order: this one leaves the chain wherever it stands.
    for (TCatalogPrefetch** p = &g_prefetch; *p; p = &(*p)->FOuter)
        if (*p == this) {
            *p = FOuter;
            break;
        }
}

TCatalogPrefetch::TCatalogPrefetch(db::Connection& Connection, const QList<TCatalogRead>& Reads)
    : FConnection(&Connection), FOuter(g_prefetch)
{
    g_prefetch = this;
    // A constructor that throws runs no destructor: the chain must not keep this holder, which
    // the next one would read after it is gone (a session lost under the reads below).
    auto unchain = qScopeGuard([this] { g_prefetch = FOuter; });
    // A run that reads for many objects at once has read what it could; the window's own reads
    // go to the server as they come, and are remembered like any other.
    for (TCatalogPrefetch* p = FOuter; p; p = p->FOuter)
        if (p->FConnection == &Connection) {
            unchain.dismiss();
            return;
        }
    std::vector<const TCatalogRead*> sent;
    QList<QByteArray> statements;
    for (const TCatalogRead& r : Reads) {
        const QString sql = r.Query.KeyColumns.isEmpty() ? r.Query.PerObject : SchemaWideQuery(r.Query);
        if (sql.isEmpty())
            continue;
        sent.push_back(&r);
        statements << CatalogStatement(Connection, sql, r.Params);
    }
    // The call costs two exchanges more than its statements: fewer than three gain nothing.
    if (statements.size() < 3) {
        unchain.dismiss();
        return;
    }
    std::vector<std::unique_ptr<db::DataSet>> sets;
    std::optional<db::DatabaseError> failed;
    ReadWhole(Connection, [&] { sets = Connection.openBatchRaw(statements, &failed); });
    for (size_t i = 0; i < sets.size() && i < sent.size(); ++i) {
        const TCatalogRead& r = *sent[i];
        std::vector<QStringList> rows = CatalogRowsOf(*sets[i]);
        const qsizetype keys = r.Query.KeyColumns.size();
        if (keys == 0) {
            FMemo.insert(PrefetchKey(r.Query.PerObject, r.Params), std::move(rows));
            continue;
        }
        for (const QStringList& row : rows)
            FRows[PrefetchKey(r.Query.PerObject, r.Params + row.mid(0, keys))].push_back(row.mid(keys));
        FRead.insert(PrefetchKey(r.Query.PerObject, r.Params), keys);
    }
    unchain.dismiss();
}

const std::vector<QStringList>* TCatalogPrefetch::Find(const db::Connection& Connection, const QString& SQL,
                                                       const QStringList& Params) const
{
    static const std::vector<QStringList> none;
    if (&Connection != FConnection)
        return nullptr;
    const auto remembered = FMemo.constFind(PrefetchKey(SQL, Params));
    if (remembered != FMemo.constEnd())
        return &remembered.value();
    // Read for a whole schema (the first parameter) or within one object (the first few).
    for (qsizetype n = 1; n < Params.size(); ++n) {
        const auto read = FRead.constFind(PrefetchKey(SQL, Params.first(n)));
        if (read == FRead.constEnd() || read.value() != Params.size() - n)
            continue;
        const auto it = FRows.constFind(PrefetchKey(SQL, Params));
        return it == FRows.constEnd() ? &none : &it.value();
    }
    return nullptr;
}

std::vector<QStringList> ReadWholeCatalogRows(db::Connection& Connection, const QString& SQL,
                                              const QStringList& Params)
{
    TCatalogPrefetch* memo = nullptr;
    for (TCatalogPrefetch* p = g_prefetch; p; p = p->FOuter) {
        if (const std::vector<QStringList>* rows = p->Find(Connection, SQL, Params))
            return *rows;
        if (!memo && p->FConnection == &Connection)
            memo = p;
    }
    if (memo) {
        // The catalog stands still for the run: what one writer read, the next one reads too
        // (a table's CREATE text serves its storage frame and each of its indexes).
        std::vector<QStringList> rows = ReadWholeFromServer(Connection, SQL, Params);
        memo->FMemo.insert(PrefetchKey(SQL, Params), rows);
        return rows;
    }
    return ReadWholeFromServer(Connection, SQL, Params);
}


TCreationContext ReadCreationContext(db::Connection& Connection, const QString& Kind, const QString& Schema,
                                     const QString& Name)
{
    const std::vector<QStringList> rows = ReadWholeCatalogRows(
        Connection, QStringLiteral("show create ") + Kind.toLower() + u' ' + QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(Name));
    return CreationContextOfShowCreate(Kind, rows.empty() ? QStringList() : rows.front());
}

db::detail::LexOptions SessionLexOptions(db::Connection& Connection)
{
    db::detail::LexOptions options;
    if (Connection.isOpen())
        options.backslashEscapes = Connection.backslashEscapes();
    return options;
}

db::detail::LexOptions SqlModeLexOptions(const QString& SqlMode)
{
    const QStringList modes = SqlMode.toUpper().split(u',');
    db::detail::LexOptions options;
    options.backslashEscapes = !modes.contains(QLatin1String("NO_BACKSLASH_ESCAPES"));
    options.ansiQuotes = modes.contains(QLatin1String("ANSI_QUOTES")) || modes.contains(QLatin1String("ANSI"));
    return options;
}

QStringList TextStatements(const QString& Text, const db::detail::LexOptions& Options)
{
    // Split at LF only: a CR stays where it was, so a body read and sent back is unchanged.
    return db::splitStatementLines(Text.split(QLatin1Char('\n')), Options, true);
}

QStringList SessionStatements(db::Connection& Connection, const QString& Text)
{
    return TextStatements(Text, SessionLexOptions(Connection));
}

QString UncarriedTextMessage(db::Connection& Connection, const QString& Object, const QStringList& Statements)
{
    for (const QString& s : Statements) {
        if (!Connection.codec().canEncode(s))
            return QStringLiteral("%1 の定義には接続の文字セット %2 で表せない文字が含まれているため、"
                                  "コンパイルできません。\r\n"
                                  "文字が失われないよう、この文字を表せる文字セット (utf8mb4 など) で接続し直してください。")
                .arg(Object, Connection.codec().name());
    }
    return QString();
}

void RunCreateInSchema(db::Connection& Connection, const QString& Schema, const QString& SqlMode,
                       const QString& Text)
{
    RunInSchemaAndMode(Connection, Schema.isNull() ? QStringLiteral("") : Schema, SqlMode, Text);
}

void RunInSchemaAndMode(db::Connection& Connection, const QString& Schema, const QString& SqlMode, const QString& Text)
{
    TCreationContext context;
    context.SqlMode = SqlMode;
    context.HasSqlMode = !SqlMode.isNull();
    RunInSchemaAndContext(Connection, Schema, context, Text);
}

void RunInSchemaAndContext(db::Connection& Connection, const QString& Schema, const TCreationContext& Context,
                           const QString& Text)
{
    const auto run = [&] { RunUnderContext(Connection, Context, [&] { Connection.execute(Text); }); };
    if (Schema.isNull()) {
        run();
        return;
    }
    QString database;
    bool hadDatabase = false;
    {
        const std::unique_ptr<db::DataSet> ds = Connection.openDataSet(QStringLiteral("select database()"));
        ds->fetchAll();
        hadDatabase = ds->recordCount() > 0 && !ds->isNull(0, 0);
        database = hadDatabase ? ds->value(0, 0).toString() : QString();
    }
    if (hadDatabase && database == Schema) {
        run();
        return;
    }
    Connection.execute(QStringLiteral("use ") + QuoteIdentifier(Schema));
    // A session that had no default database keeps Schema: none can be set back.
    RunThenPutBack(run, [&] {
        if (hadDatabase)
            Connection.execute(QStringLiteral("use ") + QuoteIdentifier(database));
    });
}
