/*
 * Turns an index definition into SQL text and reads one back from the server. The three statement
 * builders take a TIndexDef; create and change share KindWord and BodyLines, so both spell the
 * same index alike. In the other direction ReadIndexDefinition runs the pair of queries from
 * IndexDefinitionQueries, settles the kind from their rows, then passes the server's own create
 * table text to IndexShownOptions for the options those rows lack. IndexDefinitionAsEdited reduces
 * a definition to what the server's version and type allow. Only ReadIndexDefinition touches the
 * connection; the rest works from its arguments alone.
 */
#include "editors/index/indexdefinition.h"

#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/databaseerror.h"
#include "editors/common/catalogrows.h"
#include "editors/common/replacedefinition.h"
#include "editors/common/servertext.h"

#include <QRegularExpression>

#include <memory>

namespace {

// The returned word carries its own trailing space, so callers can put "index " straight after it.
// Unique counts for normal and functional indexes only; on a fulltext or spatial one it is
// ignored.
QString KindWord(const TIndexDef& Def)
{
    switch (Def.Kind) {
    case ikFulltext: return QStringLiteral("fulltext ");
    case ikSpatial: return QStringLiteral("spatial ");
    default: return Def.Unique ? QStringLiteral("unique ") : QString();
    }
}

// The lines after the table: key parts, storage type, comment and visibility.
QStringList BodyLines(const TIndexDef& Def, const TIndexServer& Server)
{
    QStringList lines;
    QStringList parts;
    switch (Def.Kind) {
    case ikNormal: {
        // A hash index, or a server whose DescParts() is false, gets its parts without "desc",
        // even when a part has Desc set.
        const bool desc = !Def.Hash && Server.DescParts();
        for (const TIndexPart& p : Def.Parts)
            parts.append(IndexPartText(p, desc));
        lines.append(QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')'));
        if (Def.WriteStorage)
            lines.append(Def.Hash ? QStringLiteral("using hash") : QStringLiteral("using btree"));
        break;
    }
    case ikFunctional:
        lines.append(QLatin1Char('(') + JoinIndexExpressions(Def.Expressions) + QLatin1Char(')'));
        break;
    case ikFulltext:
    case ikSpatial:
        for (const TIndexPart& p : Def.Parts)
            parts.append(IndexPartText(p, false));
        lines.append(QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')'));
        break;
    }
    if (Def.KeyBlockSize > 0)
        lines.append(QStringLiteral("key_block_size=") + QString::number(Def.KeyBlockSize));
    if (!Def.Comment.isEmpty())
        lines.append(QStringLiteral("comment ") + QuoteString(Def.Comment, Server.BackslashEscapes));
    const QString visibility = IndexVisibilityOption(Server.VisibilityForm(), Def.Visible);
    if (!visibility.isEmpty())
        lines.append(visibility);
    // These options are already SQL text, taken over as the server wrote them, so they are added
    // without quoting.
    if (!Def.OtherOptions.isEmpty())
        lines.append(Def.OtherOptions);
    return lines;
}

}  // namespace

// A SubPart of 0 means the whole column and writes no length. Column c with SubPart 10 and Desc
// gives c(10) desc when WithDesc is set, and c(10) when it is not.
QString IndexPartText(const TIndexPart& Part, bool WithDesc)
{
    QString text = QuoteIdentifierIfNeeded(Part.Column);
    if (Part.SubPart > 0)
        text += QLatin1Char('(') + QString::number(Part.SubPart) + QLatin1Char(')');
    if (WithDesc && Part.Desc)
        text += QStringLiteral(" desc");
    return text;
}

// Blank lines are dropped, and a comma is put between two lines only where the text so far does
// not end in one. The lines "(a + 1)", "" and "(b * 2)" give "(a + 1), (b * 2)"; had the first
// line been "(a + 1),", no second comma would follow it.
QString JoinIndexExpressions(const QStringList& Lines)
{
    QString text;
    for (const QString& line : Lines) {
        const QString part = TrimWhite(line);
        if (part.isEmpty())
            continue;
        if (!text.isEmpty() && !text.endsWith(QLatin1Char(',')))
            text += QStringLiteral(", ");
        text += part;
    }
    return text;
}

// SchemaPrefix goes in front of the table name unchanged, so it must bring its own quoting and
// dot, or be empty.
QStringList BuildIndexCreateScript(const TIndexDef& Def, const QString& SchemaPrefix, const TIndexServer& Server)
{
    QStringList lines;
    lines.append(QStringLiteral("create ") + KindWord(Def) + QStringLiteral("index ") + QuoteIdentifierIfNeeded(Def.Name));
    lines.append(QStringLiteral("on ") + SchemaPrefix + QuoteIdentifierIfNeeded(Def.Table));
    lines += BodyLines(Def, Server);
    lines.append(QStringLiteral(";"));
    return lines;
}

// Unlike the create and change scripts, this one has no closing ";" line.
QStringList BuildIndexDropScript(const TIndexDef& Def, const QString& SchemaPrefix)
{
    return {QStringLiteral("drop index ") + QuoteIdentifierIfNeeded(Def.Name) + QStringLiteral(" on ") + SchemaPrefix
            + QuoteIdentifierIfNeeded(Def.Table)};
}

// Old supplies the name to drop and the visibility to compare; the table and the added index come
// from Def. Renaming i1 to i2 therefore gives "drop index i1," followed by "add index i2" within
// one alter table.
QStringList BuildIndexChangeScript(const TIndexDef& Old, const TIndexDef& Def, const QString& SchemaPrefix,
                                   const TIndexServer& Server)
{
    const QString table = QStringLiteral("alter table ") + SchemaPrefix + QuoteIdentifierIfNeeded(Def.Table);
    // MariaDB takes the drop and add of an index that differs in nothing but being ignored for no
    // change at all: that flag goes by a statement of its own.
    const bool ignored = Server.VisibilityForm() == TIndexVisibility::Ignored && Old.Visible != Def.Visible;
    const QStringList flag = {table,
                              QStringLiteral("alter index ") + QuoteIdentifierIfNeeded(Def.Name) + u' '
                                  + AlterIndexVisibility(TIndexVisibility::Ignored, Def.Visible),
                              QStringLiteral(";")};
    // Old with only the new visibility put in: if that equals Def, nothing else has changed and
    // the flag statement alone is enough. Any further difference goes on to the drop and add.
    TIndexDef flagged = Old;
    flagged.Visible = Def.Visible;
    if (ignored && flagged == Def)
        return flag;
    QStringList lines;
    lines.append(table);
    lines.append(QStringLiteral("drop index ") + QuoteIdentifierIfNeeded(Old.Name) + QLatin1Char(','));
    lines.append(QStringLiteral("add ") + KindWord(Def) + QStringLiteral("index ") + QuoteIdentifierIfNeeded(Def.Name));
    lines += BodyLines(Def, Server);
    lines.append(QStringLiteral(";"));
    // The flag statement names the index by Def.Name, which after a rename exists only once the
    // alter table above has run, so it has to come last.
    if (ignored)
        lines += flag;
    return lines;
}

// TiDB is tested first, so there the engine name has no say. The name is compared trimmed and in
// upper case: " memory " gives Either. UniqueHash matters only for engines not named here.
TIndexStorage IndexStorageFor(const QString& Engine, bool TiDB, bool UniqueHash)
{
    const QString engine = Engine.trimmed().toUpper();
    if (TiDB)
        return TIndexStorage::BtreeOnly;
    if (engine == QLatin1String("MEMORY") || engine == QLatin1String("HEAP"))
        return TIndexStorage::Either;
    if (engine == QLatin1String("NDB") || engine == QLatin1String("NDBCLUSTER"))
        return TIndexStorage::HashOnly;
    return UniqueHash ? TIndexStorage::Either : TIndexStorage::BtreeOnly;
}

// Looks for the key's line in the text of SHOW CREATE TABLE, which puts each key on a line of its
// own, and reads what follows the key parts. Returns nothing when no line matches or the
// parentheses do not close on that line. Names other than PRIMARY must match exactly, case
// included.
std::optional<TIndexShownOptions> IndexShownOptions(const QString& CreateTable, const QString& Name,
                                                   bool BackslashEscapes)
{
    // Names in backticks, or in double quotes under ANSI_QUOTES; strings as the session reads them.
    db::detail::LexOptions options;
    options.ansiQuotes = true;
    options.backslashEscapes = BackslashEscapes;
    const auto symbol = [](const std::vector<TSqlWord>& w, size_t k, const char* c) {
        return k < w.size() && w[k].Kind == TSqlWord::Symbol && w[k].Text == QLatin1String(c);
    };
    for (const QString& line : CreateTable.split(QLatin1Char('\n'))) {
        const std::vector<TSqlWord> w = SqlWords(line, options);
        size_t i = 0;
        if (w.size() > 2 && w[0].Is("primary") && w[1].Is("key")) {
            // The primary key is written without its name.
            if (Name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) != 0)
                continue;
            i = 2;
        } else {
            if (i < w.size() && (w[i].Is("unique") || w[i].Is("fulltext") || w[i].Is("spatial")))
                ++i;
            if (!(i < w.size() && (w[i].Is("key") || w[i].Is("index"))))
                continue;
            ++i;
            if (!(i < w.size() && (w[i].Kind == TSqlWord::Name || w[i].Kind == TSqlWord::Word) && w[i].Text == Name))
                continue;
            ++i;
        }
        // The key parts end at the parenthesis that closes the first one.
        if (!symbol(w, i, "("))
            continue;
        // Counting depth steps over prefix lengths and expressions: in (`a`(10), `b`) the count
        // goes 1, 2, 1, 0, and the loop stops with i on the last parenthesis, not past it.
        int depth = 0;
        for (; i < w.size(); ++i) {
            if (symbol(w, i, "("))
                ++depth;
            else if (symbol(w, i, ")") && --depth == 0)
                break;
        }
        if (i >= w.size())
            return std::nullopt;
        // MySQL writes some options in comments only its own servers run: their text counts.
        static const QRegularExpression executable(QStringLiteral("/\\*M?!\\d*\\s?(.*?)\\*/"));
        QString rest = line.mid(w[i].End);
        rest.replace(executable, QStringLiteral("\\1"));
        const std::vector<TSqlWord> o = SqlWords(rest, options);
        TIndexShownOptions shown;
        QStringList other, allButStorage;
        // Each pass takes one whole option and moves k past it. USING BTREE COMMENT 'x' WITH
        // PARSER p sets Storage, puts "WITH PARSER p" in Other and "COMMENT 'x' WITH PARSER p" in
        // AllButStorage.
        for (size_t k = 0; k < o.size();) {
            if (symbol(o, k, ",")) {
                ++k;
                continue;
            }
            const size_t from = k;
            bool known = true;
            if (o[k].Is("using")) {
                shown.Storage = true;
                k += 2;
            } else if (o[k].Is("comment")) {
                k += symbol(o, k + 1, "=") ? 3 : 2;
            } else if (o[k].Is("ignored") || o[k].Is("visible") || o[k].Is("invisible")) {
                ++k;
            } else if (o[k].Is("not") && k + 1 < o.size() && o[k + 1].Is("ignored")) {
                k += 2;
            } else if (o[k].Is("key_block_size")) {
                k += symbol(o, k + 1, "=") ? 2 : 1;
                if (k < o.size())
                    shown.KeyBlockSize = o[k++].Text.toInt();
            } else {
                // WITH PARSER name, or an attribute's name = value: kept as written.
                known = false;
                k += o[k].Is("with") || symbol(o, k + 1, "=") ? 3 : 1;
            }
            // An option cut short at the end of the line can push k past the last word; the limit
            // keeps o[k - 1] valid.
            k = std::min(k, o.size());
            const QString unit = rest.mid(o[from].Start, o[k - 1].End - o[from].Start);
            if (!known)
                other << unit;
            if (!o[from].Is("using"))
                allButStorage << unit;
        }
        shown.Other = other.join(u' ');
        shown.AllButStorage = allButStorage.join(u' ');
        return shown;
    }
    return std::nullopt;
}

// ReadIndexDefinition reads the columns by position, so their order is part of the contract. That
// is why "null" stands in where the server has no expression column: sub_part stays at position 3.
TIndexQueries IndexDefinitionQueries(const TIndexServer& Server)
{
    const bool v8 = Server.DBVer > 799;
    const bool expr = v8 && Server.HasExpression();
    const QString where = QStringLiteral(
        " from information_schema.statistics where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME "
        "and index_name = :INDEX_NAME");
    TIndexQueries q;
    q.Head = QStringLiteral("select index_type, non_unique, ") + IndexVisibleColumn(Server.VisibilityForm())
             + QStringLiteral(", index_comment") + where;
    q.Parts = QStringLiteral("select column_name, collation, ") + (expr ? QStringLiteral("expression") : QStringLiteral("null"))
              + QStringLiteral(", sub_part") + where + QStringLiteral(" order by seq_in_index");
    return q;
}

// A kind that the server's version or type does not offer becomes normal: TiDB keeps normal only,
// and functional needs a DBVer above 799.
TIndexDef IndexDefinitionAsEdited(const TIndexDef& Def, const TIndexServer& Server)
{
    TIndexDef d = Def;
    const bool listed = d.Kind == ikNormal || (!Server.TiDB && (d.Kind != ikFunctional || Server.DBVer > 799));
    if (!listed)
        d.Kind = ikNormal;
    // Tested after the kind is settled, so an index just turned into a normal one keeps its
    // Unique.
    d.Unique = d.Unique && (d.Kind == ikNormal || d.Kind == ikFunctional);
    d.Visible = Server.VisibilityForm() != TIndexVisibility::None && d.Visible;
    if (d.Kind == ikFunctional) {
        // Joining and splitting again gives one line per entry however the text was grouped: one
        // entry "a\nb" becomes "a" and "b", and an empty list becomes a single empty line.
        d.Expressions = d.Expressions.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
        for (QString& line : d.Expressions)
            line.remove(QLatin1Char('\r'));
    }
    return d;
}

// Returns nothing when the catalog has no row for the index. Database errors from the two catalog
// queries go to the caller.
std::optional<TIndexDef> ReadIndexDefinition(db::Connection& Connection, const QString& Schema, const QString& Table,
                                             const QString& Name, const TIndexServer& Server)
{
    const TIndexQueries queries = IndexDefinitionQueries(Server);
    const QStringList params = {Schema, Table, Name};
    // The catalog holds a row for each key part, with the index-wide values repeated, so the first
    // row is enough.
    const std::vector<QStringList> head = ReadWholeCatalogRows(Connection, queries.Head, params);
    if (head.empty())
        return std::nullopt;
    TIndexDef def;
    def.Schema = Schema;
    def.Table = Table;
    def.Name = Name;
    const QString type = head[0].value(0);
    const std::vector<QStringList> rows = ReadWholeCatalogRows(Connection, queries.Parts, params);
    // index_type has no value for a functional index; one part with an expression and no column
    // name is what marks it.
    bool functional = false;
    for (const QStringList& r : rows)
        functional = functional || (r.value(0).isEmpty() && !r.value(2).isEmpty());
    if (type == QLatin1String("FULLTEXT"))
        def.Kind = ikFulltext;
    else if (type == QLatin1String("SPATIAL"))
        def.Kind = ikSpatial;
    else if (functional)
        def.Kind = ikFunctional;
    def.Hash = def.Kind == ikNormal && type != QLatin1String("BTREE");
    def.Unique = head[0].value(1) == QLatin1String("0");
    def.Visible = head[0].value(2) == QLatin1String("YES");
    def.Comment = head[0].value(3);
    if (def.Kind == ikFunctional) {
        QStringList parts;
        for (const QStringList& r : rows) {
            // A functional index may mix plain columns with expressions. Only the column names are
            // quoted here; expressions are taken as the catalog gives them.
            QString part = r.value(0).isEmpty() ? r.value(2) : QuoteIdentifierIfNeeded(r.value(0));
            if (r.value(1) == QLatin1String("D"))
                part += QStringLiteral(" desc");
            parts.append(part);
        }
        def.Expressions = {parts.join(QStringLiteral(", "))};
    } else {
        // MariaDB reports a sub_part (32) for a spatial column, which takes no prefix.
        for (const QStringList& r : rows)
            def.Parts.push_back({r.value(0), def.Kind == ikSpatial ? 0 : r.value(3).toInt(),
                                 r.value(1) == QLatin1String("D")});
    }
    // Without the server's text (a table the account may not show) the storage type is written
    // and the options the catalog lacks are not known.
    try {
        const std::vector<QStringList> create = ReadWholeCatalogRows(
            Connection, QStringLiteral("show create table ") + QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(Table));
        if (!create.empty())
            if (const std::optional<TIndexShownOptions> shown =
                    IndexShownOptions(create.front().value(1), Name, Server.BackslashEscapes)) {
                // Only a normal index has a storage type to write.
                def.WriteStorage = shown->Storage || def.Kind != ikNormal;
                def.KeyBlockSize = shown->KeyBlockSize;
                def.OtherOptions = shown->Other;
            }
    } catch (const db::DatabaseError& e) {
        // A lost connection must reach the caller. Other database errors are dropped here, and the
        // definition is returned with what the catalog rows gave.
        if (e.isConnectionLost() || !Connection.isOpen())
            throw;
    }
    return def;
}
