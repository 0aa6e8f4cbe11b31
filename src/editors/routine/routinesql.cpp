/*
 * Reads stored procedures and functions from the server's catalog and turns them into SQL text:
 * CREATE scripts, grants, and the statements that run a routine. ReadRoutineSource gathers a
 * routine's columns, from a live batch if one holds it and otherwise by its own queries, and
 * BuildRoutineCreateScript joins them into lines. The head (parameters and return type) is taken
 * from SHOW CREATE where it can be read; the parameter catalog is the fallback. Batches form a
 * stack through one file-wide pointer, so they must be destroyed in the reverse order of their
 * creation. The remaining functions write or edit text for a new routine, a rename or a run.
 */
#include "editors/routine/routinesql.h"

#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/databaseerror.h"
#include "editors/common/catalogrows.h"
#include "editors/common/replacedefinition.h"
#include "editors/common/servertext.h"

#include <memory>

namespace {

// The innermost live batch; each batch keeps the one it was opened inside.
TRoutineSourceBatch* g_batch = nullptr;

// Routine names compare without case on the server; schema names do not.
QString BatchKey(const QString& Schema, const QString& Name, const QString& TypeName)
{
    // The separator keeps neighbouring parts apart: schema "ab" with name "c" and schema "a" with
    // name "bc" get different keys. Folding the type as well lets a key built from a catalog row
    // match one built from ObjectTypeName.
    return Schema + u'\x1f' + Name.toLower() + u'\x1f' + TypeName.toUpper();
}

// Identifiers cannot be bound as parameters, so both names are quoted into the text. Callers read
// the result by position: column 1 is the SQL mode, column 2 the CREATE text, column 5 the
// database collation the routine was made under.
QString ShowCreateRoutine(const QString& Schema, const QString& Name, const QString& TypeName)
{
    return QStringLiteral("show create ") + TypeName.toLower() + u' ' + QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(Name);
}

// The head of the server's own text; nothing when the server shows none (an account that may
// not see the body) or refuses the statement (a routine dropped meanwhile): the CREATE text is
// then built from the catalog's columns.
// Parameters (a head's, as written) with " CHARACTER SET cs COLLATE co" after each parameter
// written without a character set or collation whose name Resolved (lower case) gives them.
QString ParametersWithCharacterSets(const QString& Parameters, const QHash<QString, std::pair<QString, QString>>& Resolved,
                                    const QString& SqlMode)
{
    // The word offsets refer to Parameters as passed in, which stays unchanged while the copy in
    // out grows.
    const std::vector<TSqlWord> w = SqlWords(Parameters, SqlModeLexOptions(SqlMode));
    QString out = Parameters;
    // Total length inserted so far, which turns an offset in Parameters into one in out. For "a
    // char(5), b text" with a 42-character clause for each, the first goes in at 9 and the second
    // at 17 + 42 = 59.
    qsizetype shift = 0;
    size_t from = 0;
    int depth = 0;
    // Runs one step past the last word, because the last parameter has no comma after it to close
    // it.
    for (size_t i = 0; i <= w.size(); ++i) {
        if (i < w.size() && w[i].Kind == TSqlWord::Symbol) {
            // Only a comma outside parentheses ends a parameter; the one in decimal(10,2) is met
            // at depth 1 and skipped.
            depth += w[i].Text == QLatin1String("(") ? 1 : w[i].Text == QLatin1String(")") ? -1 : 0;
            if (!(depth == 0 && w[i].Text == QLatin1String(",")))
                continue;
        } else if (i < w.size()) {
            continue;
        }
        // Words [from, i) are one parameter: its mode, name and type, in either order of mode and name.
        QString name;
        bool written = false;
        for (size_t k = from; k < i; ++k) {
            const TSqlWord& word = w[k];
            // The first word that is neither a symbol nor a mode is taken as the name, so "in p
            // int" and "p in int" both give p.
            if (name.isEmpty() && word.Kind != TSqlWord::Symbol && !word.Is("in") && !word.Is("out") && !word.Is("inout"))
                name = word.Text;
            // A set or collation of its own, a default, or a type taken from elsewhere (%TYPE).
            written = written || word.Is("character") || word.Is("charset") || word.Is("collate") || word.Is("binary")
                      || word.Is("ascii") || word.Is("unicode") || word.Is("byte") || word.Is("default")
                      || (word.Kind == TSqlWord::Symbol && word.Text == QLatin1String("%"));
        }
        const auto it = Resolved.constFind(name.toLower());
        // The test i > from rules out an empty piece, such as an empty parameter list, where w[i -
        // 1] would not belong to the parameter. Parameters without a character set, such as an
        // int, are not in Resolved and stay as written.
        if (i > from && !written && it != Resolved.constEnd()) {
            const QString clause = QStringLiteral(" CHARACTER SET ") + it->first + QStringLiteral(" COLLATE ") + it->second;
            out.insert(w[i - 1].End + shift, clause);
            shift += clause.size();
        }
        // Skips the comma itself, so that the next parameter begins at its own first word.
        from = i + 1;
    }
    return out;
}

// Fetches the routine's CREATE text and cuts the head out of it. An empty result means that the
// caller has to fall back on the parameter catalog; only a lost or closed connection is thrown on.
std::optional<TRoutineSource::THead> ReadServerHead(db::Connection& Connection, const QString& Schema,
                                                    const QString& Name, const QString& TypeName)
{
    try {
        const std::vector<QStringList> rows = ReadWholeCatalogRows(Connection, ShowCreateRoutine(Schema, Name, TypeName));
        if (rows.empty())
            return std::nullopt;
        // The text is split into words under the SQL mode stored with the routine, not the
        // session's, since the mode decides, for example, whether double quotes enclose a name or
        // a string.
        std::optional<TRoutineSource::THead> head = ReadRoutineHead(rows.front().value(2), rows.front().value(1));
        // A parameter written without a character set has the one of the database's default when
        // the routine was made: once that default changed, the text is written with the set the
        // server resolved, so that the routine compiled again keeps it.
        const QString madeUnder = rows.front().value(5);
        if (head && !madeUnder.isEmpty() && !head->Parameters.trimmed().isEmpty()) {
            const std::vector<QStringList> now = ReadWholeCatalogRows(
                Connection, QStringLiteral("select default_collation_name from information_schema.schemata where schema_name = :S"),
                {Schema});
            // Example: made under latin1_swedish_ci in a database that now defaults to
            // utf8mb4_bin, "p varchar(20)" becomes "p varchar(20) CHARACTER SET latin1 COLLATE
            // latin1_swedish_ci". With an unchanged default the parameters stay exactly as the
            // server wrote them.
            if (!now.empty() && now.front().value(0) != madeUnder) {
                QHash<QString, std::pair<QString, QString>> resolved;
                // A function's return value also has a row in this catalog table, with a null
                // name; the condition on parameter_name leaves it out.
                for (const QStringList& p : ReadWholeCatalogRows(
                         Connection,
                         QStringLiteral("select parameter_name, character_set_name, collation_name from information_schema.parameters "
                                        "where specific_schema = :SPECIFIC_SCHEMA and specific_name = :SPECIFIC_NAME "
                                        "and routine_type = :ROUTINE_TYPE and parameter_name is not null "
                                        "and character_set_name is not null"),
                         {Schema, Name, TypeName}))
                    resolved.insert(p.value(0).toLower(), {p.value(1), p.value(2)});
                head->Parameters = ParametersWithCharacterSets(head->Parameters, resolved, rows.front().value(1));
            }
        }
        return head;
    } catch (const db::DatabaseError& e) {
        // Without this a broken connection would look like a routine whose head is hidden, and the
        // caller would go on querying it.
        if (e.isConnectionLost() || !Connection.isOpen())
            throw;
        return std::nullopt;
    }
}

}  // namespace

// Cuts the head out of a CREATE text by word positions, so comments and spacing inside the
// parameter list survive as written. Gives nothing if the text creates something other than a
// function or procedure, if the parameter list is not closed, or if a function has no return type
// after it.
std::optional<TRoutineSource::THead> ReadRoutineHead(const QString& Text, const QString& SqlMode)
{
    const db::detail::LexOptions options = SqlModeLexOptions(SqlMode);
    const TCreatedObject created = FindCreatedObject(Text, options);
    const bool function = created.Kind == QLatin1String("FUNCTION");
    if (!function && created.Kind != QLatin1String("PROCEDURE"))
        return std::nullopt;
    const std::vector<TSqlWord> w = SqlWords(Text, options);
    const auto symbol = [&](size_t k, char c) { return k < w.size() && w[k].Kind == TSqlWord::Symbol && w[k].Text == QChar::fromLatin1(c); };
    TRoutineSource::THead head;
    size_t i = 0;
    // AGGREGATE can only stand before the name, so just the words up to the name are searched.
    for (; i < w.size() && w[i].Start < created.NameStart; ++i)
        head.Aggregate = head.Aggregate || w[i].Is("aggregate");
    // A qualified name is several words (schema, dot, name); all of them are passed over to reach
    // the opening parenthesis.
    while (i < w.size() && w[i].Start < created.NameEnd)
        ++i;
    if (!symbol(i, '('))
        return std::nullopt;
    const size_t open = i;
    // Finds the parenthesis that matches the first one. In "(a decimal(10,2))" the depth goes 1,
    // 2, 1, 0, and the loop stops at the last one with i on it.
    for (int depth = 0; i < w.size(); ++i) {
        if (symbol(i, '('))
            ++depth;
        else if (symbol(i, ')') && --depth == 0)
            break;
    }
    if (i >= w.size())
        return std::nullopt;
    // The outer parentheses are left out; BuildRoutineCreateScript writes its own around this
    // text.
    head.Parameters = Text.mid(w[open].End, w[i].Start - w[open].End);
    if (!function)
        return head;
    ++i;
    // Requires a word after RETURNS too, so that w[first] below exists.
    if (i + 1 >= w.size() || !(w[i].Is("returns") || w[i].Is("return")))
        return std::nullopt;
    head.ReturnsWord = w[i].Text.toLower();
    // The type ends with its line: the server writes each characteristic, and the body, on a
    // line of its own (a line break inside an ENUM's quoted value is part of a word).
    const size_t first = i + 1;
    size_t last = first;
    // Example: from "RETURNS varchar(20) CHARSET utf8mb4", a line break and "DETERMINISTIC", the
    // type kept is "varchar(20) CHARSET utf8mb4".
    while (last + 1 < w.size() && !Text.mid(w[last].End, w[last + 1].Start - w[last].End).contains(u'\n'))
        ++last;
    head.Returns = Text.mid(w[first].Start, w[last].End - w[first].Start);
    return head;
}

// Reads many routines with a few queries per schema and then makes itself the batch that
// ReadRoutineSource asks first. What it holds is the state at construction; a routine changed
// later is still answered with the old text while the batch lives.
TRoutineSourceBatch::TRoutineSourceBatch(db::Connection& Connection, const std::vector<TRoutineKey>& Routines)
    : FConnection(&Connection), FOuter(g_batch)
{
    QHash<QString, QStringList> names;  // per schema, in order
    QStringList schemas;
    for (const TRoutineKey& r : Routines) {
        if (!names.contains(r.Schema))
            schemas << r.Schema;
        // A name asked for both as a procedure and as a function is listed once; the query does
        // not filter on type, so it returns both.
        if (!names[r.Schema].contains(r.Name))
            names[r.Schema] << r.Name;
    }
    for (const QString& schema : schemas) {
        const QStringList& list = names[schema];
        QStringList marks;
        for (qsizetype i = 0; i < list.size(); ++i)
            marks << QStringLiteral(":N%1").arg(i);
        const QString in = marks.join(u',');
        // Values follow the order of the placeholders: the schema, then :N0, :N1 and so on. Both
        // IN queries below have this shape and share the list.
        const QStringList params = QStringList{schema} + list;
        std::vector<std::pair<QString, QString>> read;  // name and type of each routine found
        for (const QStringList& r : ReadWholeCatalogRows(
                 Connection,
                 QStringLiteral("select routine_name, routine_type, dtd_identifier, routine_definition, routine_comment, "
                                "external_language, is_deterministic, sql_data_access, security_type, definer, sql_mode "
                                "from information_schema.routines where routine_schema = :ROUTINE_SCHEMA "
                                "and routine_name in (")
                     + in + u')',
                 params)) {
            TRoutineSource src;
            src.Returns = r.value(2);
            src.Definition = r.value(3);
            src.Comment = r.value(4);
            src.Language = r.value(5);
            src.Deterministic = r.value(6);
            src.DataAccess = r.value(7);
            src.Security = r.value(8);
            src.Definer = r.value(9);
            src.SqlMode = r.value(10);
            // Taken from the connection, not from the routine's SqlMode: it decides how the
            // comment is quoted when the script is built.
            src.BackslashEscapes = Connection.backslashEscapes();
            FRoutines.insert(BatchKey(schema, r.value(0), r.value(1)), src);
            read.push_back({r.value(0), r.value(1)});
        }
        // The server's own heads, each routine's SHOW CREATE sent together.
        QList<TCatalogRead> shows;
        // The statements come from the same function that ReadServerHead uses, so the text
        // announced here and the text it asks for are identical.
        for (const auto& [name, type] : read)
            shows.append(TCatalogRead{TCatalogQuery{ShowCreateRoutine(schema, name, type), {}}, {}});
        bool headless = false;
        {
            // Has to stay alive while the loop below reads the heads, hence the block around both.
            const TCatalogPrefetch together(Connection, shows);
            for (const auto& [name, type] : read) {
                TRoutineSource& src = FRoutines[BatchKey(schema, name, type)];
                src.ServerHead = ReadServerHead(Connection, schema, name, type);
                headless = headless || !src.ServerHead;
            }
        }
        // One routine without a head is enough to read the parameters of the whole schema list.
        // Routines that have a head receive Params too, but the script builder prefers the head.
        if (!headless)
            continue;
        for (const QStringList& p : ReadWholeCatalogRows(
                 Connection,
                 QStringLiteral("select specific_name, routine_type, parameter_mode, parameter_name, dtd_identifier "
                                "from information_schema.parameters where specific_schema = :SPECIFIC_SCHEMA "
                                "and specific_name in (")
                     + in + QStringLiteral(") order by specific_name, routine_type, ordinal_position"),
                 params)) {
            // A parameter row whose routine was not in the first result is dropped rather than
            // creating an entry with no other data.
            const auto it = FRoutines.find(BatchKey(schema, p.value(0), p.value(1)));
            if (it != FRoutines.end())
                it->Params.push_back(TRoutineParam{p.value(2), p.value(3), p.value(4)});
        }
    }
    // Done last: if a query above throws, the destructor does not run, and g_batch must not be
    // left pointing at an unfinished object.
    g_batch = this;
}

// Puts back the batch that was current before this one, which is right only if inner batches are
// already gone.
TRoutineSourceBatch::~TRoutineSourceBatch()
{
    g_batch = FOuter;
}

// A batch answers only for the very connection object it was read from, since another may lead to
// a different server. The pointer returned leads into the batch's own table and must not outlive
// it.
const TRoutineSource* TRoutineSourceBatch::Find(const db::Connection& Connection, const QString& Schema,
                                                const QString& Name, int ObjType) const
{
    if (&Connection != FConnection)
        return nullptr;
    const auto it = FRoutines.constFind(BatchKey(Schema, Name, ObjectTypeName(ObjType)));
    return it == FRoutines.constEnd() ? nullptr : &it.value();
}

// Returns a copy of the innermost batch's entry, or else reads the routine now. A routine missing
// from every batch is therefore still looked up, and an empty result means that the catalog does
// not show it.
std::optional<TRoutineSource> ReadRoutineSource(db::Connection& Connection, const QString& Schema,
                                                const QString& Name, int ObjType)
{
    for (const TRoutineSourceBatch* b = g_batch; b; b = b->Outer())
        if (const TRoutineSource* src = b->Find(Connection, Schema, Name, ObjType))
            return *src;
    const QStringList params = {Schema, Name, ObjectTypeName(ObjType)};
    const std::vector<QStringList> rows = ReadWholeCatalogRows(
        Connection,
        QStringLiteral("select dtd_identifier, routine_definition, routine_comment, external_language, "
                       "is_deterministic, sql_data_access, security_type, definer, sql_mode from information_schema.routines "
                       "where routine_schema = :ROUTINE_SCHEMA and routine_name = :ROUTINE_NAME "
                       "and routine_type = :ROUTINE_TYPE"),
        params);
    if (rows.empty())
        return std::nullopt;
    TRoutineSource src;
    const QStringList& r = rows.front();
    src.Returns = r.value(0);
    src.Definition = r.value(1);
    src.Comment = r.value(2);
    src.Language = r.value(3);
    src.Deterministic = r.value(4);
    src.DataAccess = r.value(5);
    src.Security = r.value(6);
    src.Definer = r.value(7);
    src.SqlMode = r.value(8);
    src.BackslashEscapes = Connection.backslashEscapes();
    src.ServerHead = ReadServerHead(Connection, Schema, Name, ObjectTypeName(ObjType));
    // With the server's head at hand the parameter query is saved, and Params stays empty.
    if (src.ServerHead)
        return src;
    for (const QStringList& p :
         ReadWholeCatalogRows(Connection,
                  QStringLiteral("select parameter_mode, parameter_name, dtd_identifier from information_schema.parameters "
                                 "where specific_schema = :SPECIFIC_SCHEMA and specific_name = :SPECIFIC_NAME "
                                 "and routine_type = :ROUTINE_TYPE order by ordinal_position"),
                  params))
        src.Params.push_back(TRoutineParam{p.value(0), p.value(1), p.value(2)});
    return src;
}

// Builds the CREATE text one clause per element, although an element such as the body may itself
// hold line breaks. The head is the server's where there is one and otherwise comes from Returns
// and Params. SchemaPrefix goes in as given, so it must bring its own quoting and dot, or be
// empty.
QStringList BuildRoutineCreateScript(const TRoutineSource& Source, int ObjType, const QString& SchemaPrefix,
                                     const QString& Name)
{
    const bool isProc = ObjType == otProcedure;
    // The host follows the last "@": a user name may hold one, a host name cannot.
    const qsizetype at = Source.Definer.lastIndexOf(u'@');
    // Example: "a@b@localhost" gives user "a@b" and host "localhost". Without an "@" the whole
    // value is the user.
    const QString user = at < 0 ? Source.Definer : Source.Definer.left(at);
    const QString host = at < 0 ? QString() : Source.Definer.mid(at + 1);

    QStringList params;
    // A function's return value arrives as a row without a name; it belongs in the returns clause,
    // not in the list.
    for (const TRoutineParam& p : Source.Params) {
        if (p.Name.isEmpty())
            continue;
        QString prefix;
        // Only procedures get a mode, because the server's syntax accepts none on a function's
        // parameters.
        if (isProc) {
            if (p.Mode == QLatin1String("INOUT"))
                prefix = QStringLiteral("inout ");
            else if (p.Mode == QLatin1String("IN"))
                prefix = QStringLiteral("in ");
            else if (p.Mode == QLatin1String("OUT"))
                prefix = QStringLiteral("out ");
        }
        // A parameter may be named like a keyword (order, key): unquoted it would not compile.
        params.append(prefix + QuoteIdentifierIfNeeded(p.Name) + u' ' + p.DataType);
    }
    const TRoutineSource::THead* server = Source.ServerHead ? &*Source.ServerHead : nullptr;

    QStringList lines;
    QString head = QStringLiteral("create definer = ") + QuoteIdentifierIfNeeded(user);
    // A host of "%" is left out, as the server assumes it for an account written without a host.
    if (at >= 0 && host != QLatin1String("%"))
        head += u'@' + QuoteIdentifierIfNeeded(host);
    head += u' ';
    if (server && server->Aggregate)
        head += QStringLiteral("aggregate ");
    head += ObjectTypeName(ObjType).toLower() + u' ' + SchemaPrefix + QuoteIdentifierIfNeeded(Name) + u'('
            + (server ? server->Parameters : params.join(u',')) + u')';
    lines.append(head);
    if (!isProc)
        lines.append(server ? server->ReturnsWord + u' ' + server->Returns : QStringLiteral("returns ") + Source.Returns);
    if (!Source.Comment.isEmpty())
        lines.append(QStringLiteral("comment ") + QuoteString(Source.Comment, Source.BackslashEscapes));
    const bool js = Source.Language == QLatin1String("JAVASCRIPT");
    lines.append(js ? QStringLiteral("language javascript") : QStringLiteral("language sql"));
    // Otherwise nothing is written, and the server's default, not deterministic, applies.
    if (Source.Deterministic == QLatin1String("YES"))
        lines.append(QStringLiteral("deterministic"));
    if (!Source.DataAccess.isEmpty())
        lines.append(Source.DataAccess.toLower());
    if (!Source.Security.isEmpty())
        lines.append(QStringLiteral("sql security ") + Source.Security.toLower());
    // A JavaScript body is stored without its delimiters, so they are written back around it; an
    // SQL body is a statement in its own right.
    if (js)
        lines << QStringLiteral("as") << QStringLiteral("$$") << Source.Definition << QStringLiteral("$$");
    else
        lines.append(Source.Definition);
    // The terminator has a line of its own, so a line comment that ends the body cannot swallow
    // it.
    lines.append(QStringLiteral(";"));
    return lines;
}

// Starting text for a new routine. The name is followed directly by "(", which ReplaceRoutineName
// relies on to find the place of a name or schema that is still empty.
QStringList RoutineTemplate(int ObjType, const QString& Schema, const QString& Name)
{
    const QString head = QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Name)
                         + QStringLiteral("() /* (引数, 引数...) */");
    if (ObjType == otProcedure)
        return {QStringLiteral("create procedure ") + head, QStringLiteral("begin"), QStringLiteral("end;")};
    return {QStringLiteral("create function ") + head, QStringLiteral("returns -- 戻り値のデータ型"),
            QStringLiteral("language sql"), QStringLiteral("deterministic"), QStringLiteral("contains sql"),
            QStringLiteral("begin"), QStringLiteral("end;")};
}

// Carries a changed schema or name over into the text being edited. Other is the part that did not
// change: the schema if IsName, else the name. Returns false if the old qualified form is not
// found, and then leaves Lines untouched.
bool ReplaceRoutineName(QStringList& Lines, bool IsName, const QString& OldValue, const QString& NewValue,
                        const QString& Other)
{
    const QString oldQ = QuoteIdentifierIfNeeded(OldValue);
    const QString newQ = QuoteIdentifierIfNeeded(NewValue);
    // The dot is part of the pattern, so a bare mention of the same word is not taken for the
    // qualified name. Changing add to put looks for ".add"; changing schema shop to store looks
    // for "shop.".
    QString from = IsName ? u'.' + oldQ : oldQ + u'.';
    QString to = IsName ? u'.' + newQ : newQ + u'.';
    if (OldValue.isEmpty()) {
        // Nothing (or an empty quoted name) stands there: only the whole qualified name, as the
        // template wrote it, says where.
        const QString otherQ = QuoteIdentifierIfNeeded(Other);
        // Example: for schema shop and a first name put, an empty name that is written as nothing
        // is found as "shop.(" and becomes "shop.put(".
        from = IsName ? otherQ + from + u'(' : from + otherQ + u'(';
        to = IsName ? otherQ + to + u'(' : to + otherQ + u'(';
    }
    bool found = false;
    for (QString& line : Lines) {
        if (!line.contains(from))
            continue;
        const qsizetype pos = line.indexOf(from, 0, Qt::CaseInsensitive);
        line.replace(pos, from.size(), to);
        found = true;
        break;
    }
    // Only a changed name can also stand after the closing END; a schema or a first name is
    // finished here.
    if (!found || !IsName || OldValue.isEmpty())
        return found;
    // Searches upwards for the name repeated at the end, as in "end add;". The name is tested
    // before END because such a line holds both, and the first line with END stops the search so
    // that the body above is left alone.
    for (qsizetype i = Lines.size() - 1; i >= 0; --i) {
        QString& line = Lines[i];
        if (line.contains(oldQ)) {
            const qsizetype pos = line.indexOf(oldQ, 0, Qt::CaseInsensitive);
            line.replace(pos, oldQ.size(), newQ);
            break;
        }
        if (line.contains(QLatin1String("END"), Qt::CaseInsensitive))
            break;
    }
    return true;
}

// Keeps the server's own text together with the context it was created in. Unlike ReadServerHead
// it lets database errors through, and if no row comes back the result is left at its defaults.
TRoutineRestore ReadRoutineRestore(db::Connection& Connection, const QString& Schema, const QString& Name, int ObjType)
{
    TRoutineRestore r;
    const std::vector<QStringList> rows = ReadWholeCatalogRows(Connection, ShowCreateRoutine(Schema, Name, ObjectTypeName(ObjType)));
    if (!rows.empty()) {
        const QStringList& row = rows.front();
        r.Text = row.value(2);
        r.Context = CreationContextOfShowCreate(ObjectTypeName(ObjType), row);
    }
    return r;
}

// Rebuilds one GRANT statement per account from the privilege table. Example: Proc_priv
// "Execute,Alter Routine,Grant" gives "grant execute, alter routine on procedure ..." ending in
// "with grant option".
QStringList ReadRoutineGrants(db::Connection& Connection, const QString& Schema, const QString& Name, int ObjType)
{
    QStringList grants;
    const QString kind = ObjectTypeName(ObjType);
    for (const QStringList& row : ReadCatalogRows(
             Connection,
             QStringLiteral("select User, Host, Proc_priv from mysql.procs_priv where Db = :DB and Routine_name = :NAME "
                            "and Routine_type = :TYPE"),
             {Schema, Name, kind})) {
        QStringList privileges;
        bool grantOption = false;
        for (const QString& p : row.value(2).split(u',', Qt::SkipEmptyParts)) {
            // The table lists the grant option among the privileges, but in a statement it is a
            // clause at the end.
            if (p.compare(QLatin1String("Grant"), Qt::CaseInsensitive) == 0)
                grantOption = true;
            else
                privileges << p.toLower();
        }
        // An account holding only the grant option has no privilege to name, and GRANT needs at
        // least one; usage stands for none.
        if (privileges.isEmpty())
            privileges << QStringLiteral("usage");
        grants << QStringLiteral("grant ") + privileges.join(QStringLiteral(", ")) + QStringLiteral(" on ") + kind.toLower()
                      + u' ' + RoutineObjectName(Schema, Name) + QStringLiteral(" to ") + QuoteString(row.value(0), Connection.backslashEscapes())
                      + u'@' + QuoteString(row.value(1), Connection.backslashEscapes()) + (grantOption ? QStringLiteral(" with grant option") : QString());
    }
    return grants;
}

// Each part is quoted separately, so the dot between them remains a separator even if a name
// contains one.
QString RoutineObjectName(const QString& Schema, const QString& Name)
{
    return QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Name);
}

// Returns the statements in the order they must run, all in one session, because user variables
// carry the values between them. For an IN and an OUT parameter of p: "set @1= :1", "call p  ( :0,
// @1  )", "select @1". ObjectName is inserted as it stands and must already be quoted.
QStringList BuildProcedureStatements(const QString& ObjectName, const std::vector<TExecParam>& Params)
{
    QStringList sets;
    QStringList reads;
    QString call = QStringLiteral("call ") + ObjectName;
    if (!Params.empty()) {
        QStringList args;
        for (size_t n = 0; n < Params.size(); ++n) {
            const bool out = Params[n].Image == imgParamOut || Params[n].Image == imgParamInOut;
            // The number is the position in Params, shared by placeholder and variable, so a value
            // can be traced back to its parameter even though the numbers in one statement may
            // have gaps.
            args.append((out ? QStringLiteral(" @") : QStringLiteral(" :")) + QString::number(n));
            if (out) {
                sets.append(QStringLiteral("set @%1= :%1").arg(n));
                reads.append(QStringLiteral("select @%1").arg(n));
            }
        }
        call += QStringLiteral("  (") + args.join(u',') + QStringLiteral("  )");
    }
    return sets + QStringList{call} + reads;
}

// The result entry is skipped but still counts in the numbering: with the result first and two
// arguments after it, the text is "select f(:1, :2)". Without arguments the parentheses stay, as a
// function call needs them.
QString BuildFunctionSelect(const QString& ObjectName, const std::vector<TExecParam>& Params)
{
    QStringList args;
    for (size_t n = 0; n < Params.size(); ++n)
        if (Params[n].Image != imgParamResult)
            args.append(u':' + QString::number(n));
    return QStringLiteral("select ") + ObjectName + u'(' + args.join(QStringLiteral(", ")) + u')';
}
