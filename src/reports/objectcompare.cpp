/*
 * Queries the catalog for the objects to compare, pairs two lists of such entries, and takes the
 * qualifiers of one database out of a script. The query is a union with one select per object
 * kind; pairing goes through a hash of match keys. The qualifier removal copies the script token
 * by token and leaves out what it recognizes. The three parts share no state.
 */
#include "reports/objectcompare.h"

#include "core/tabletypes.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "db/sqllexer.h"

#include <QHash>

namespace {

// The routine's parameters in their order: group_concat without an order may list them in any.
QString RoutineSelect(const QString& TypeName)
{
    // Modes, names and types are joined as three runs without separators: (in a int, out b int)
    // gives "INOUTabintint". A routine without parameters gives NULL, because group_concat over no
    // values does.
    const QString ordered = QStringLiteral(" order by ordinal_position separator '')");
    return QStringLiteral(", routine_name, routine_schema, (select concat(group_concat(parameter_mode") + ordered
           + QStringLiteral(", group_concat(parameter_name") + ordered + QStringLiteral(", group_concat(dtd_identifier")
           + ordered + QStringLiteral(") from information_schema.parameters where specific_name = a.routine_name "
                                      "and specific_schema = a.routine_schema ) from information_schema.routines a "
                                      "where routine_type = '")
           + TypeName + u'\'';
}

// One select of the union: Rest continues after the type word, and Condition is the filter
// appended when a database is given.
struct TKind {
    int Type;
    QString Rest;
    QString Condition;
};

QList<TKind> Kinds(bool MariaDB)
{
    // Each select yields four columns, as the union requires. The trigger select has no where of
    // its own, so its condition begins with "where" and the others with "and".
    return {
        {otTable,
         QStringLiteral(", table_name, table_schema, '' from information_schema.tables where table_type in (")
             + TableTypesSQL(MariaDB) + u')',
         QStringLiteral(" and table_schema = :DB")},
        {otIndex,
         QStringLiteral(", index_name, index_schema, table_name from information_schema.statistics where seq_in_index = 1"),
         QStringLiteral(" and index_schema = :DB")},
        {otView,
         QStringLiteral(", table_name, table_schema, '' from information_schema.tables where table_type = 'VIEW'"),
         QStringLiteral(" and table_schema = :DB")},
        {otProcedure, RoutineSelect(QStringLiteral("PROCEDURE")), QStringLiteral(" and routine_schema = :DB")},
        {otFunction, RoutineSelect(QStringLiteral("FUNCTION")), QStringLiteral(" and routine_schema = :DB")},
        {otTrigger,
         QStringLiteral(", trigger_name, trigger_schema, event_object_table from information_schema.triggers"),
         QStringLiteral(" where trigger_schema = :DB")},
    };
}

bool IsAllDigits(QStringView Word)
{
    for (QChar c : Word)
        if (!c.isDigit())
            return false;
    return true;
}

// True when an identifier (bare or in backticks) starts at Index.
bool IdentifierStartsAt(const QString& S, qsizetype Index)
{
    if (Index >= S.size())
        return false;
    return S[Index] == u'`' || db::detail::isWordChar(S[Index].unicode());
}

// The last character written that is not white space; a qualifier never follows a ".".
QChar LastSignificant(const QString& Out)
{
    for (qsizetype i = Out.size() - 1; i >= 0; --i)
        if (!Out[i].isSpace())
            return Out[i];
    // Nothing written yet gives the null character, which is not a ".", so a qualifier at the very
    // start is still recognized.
    return QChar();
}

}  // namespace

const QList<int>& CompObjectTypes()
{
    static const QList<int> types = {otTable, otIndex, otView, otProcedure, otFunction, otTrigger};
    return types;
}

QString BuildCatalogQuery(const QList<int>& Types, bool WithDatabase, bool MariaDB)
{
    QStringList lines;
    for (const TKind& kind : Kinds(MariaDB)) {
        if (!Types.isEmpty() && !Types.contains(kind.Type))
            continue;
        // The list is empty only before the first chosen kind, so "union all" stands between
        // selects and never in front.
        if (!lines.isEmpty())
            lines << QStringLiteral("union all");
        lines << QStringLiteral("select '") + ObjectTypeName(kind.Type) + u'\'' + kind.Rest;
        if (WithDatabase)
            lines << kind.Condition;
    }
    // The positions are type word, name and schema; the order applies to the whole union.
    lines << QStringLiteral("order by 1, 2, 3");
    return lines.join(u'\n');
}

QString CompMatchKey(const TCompEntry& Entry, bool SchemaFree)
{
    // A separator no catalog name holds keeps the fields apart.
    const QChar sep(0x1F);
    QString key = Entry.ObjectType + sep + Entry.ObjectName + sep + Entry.ParentObject;
    // Without the schema, table t of one database matches table t of another.
    if (!SchemaFree)
        key += sep + Entry.SchemaName;
    return key;
}

// Entries with equal keys pair one to one, from the last backwards. If a key stands at 0 and 2 in
// Side1 and at 1, 3 and 5 in Side2, the pairs are (2, 5) and (0, 3), and 1 goes to Only2. Pairs
// come in falling order of the Side1 index.
std::vector<TCompPair> PairCompEntries(const QList<TCompEntry>& Side1, const QList<TCompEntry>& Side2,
                                       bool SchemaFree, std::vector<int>* Only1, std::vector<int>* Only2)
{
    QHash<QString, std::vector<int>> side2;
    side2.reserve(Side2.size());
    for (int i = 0; i < Side2.size(); ++i)
        side2[CompMatchKey(Side2[i], SchemaFree)].push_back(i);
    std::vector<bool> paired1(Side1.size(), false);
    std::vector<bool> paired2(Side2.size(), false);
    std::vector<TCompPair> pairs;
    for (int i = int(Side1.size()) - 1; i >= 0; --i) {
        const auto found = side2.find(CompMatchKey(Side1[i], SchemaFree));
        // A key's list stays in the hash after its last index was taken, so an empty one also
        // means no partner.
        if (found == side2.end() || found->empty())
            continue;
        const int j = found->back();
        found->pop_back();
        paired1[i] = true;
        paired2[j] = true;
        pairs.push_back({i, j});
    }
    // A null list is skipped. Indexes are appended in rising order to whatever the list already
    // holds.
    for (int i = 0; Only1 && i < Side1.size(); ++i)
        if (!paired1[i])
            Only1->push_back(i);
    for (int j = 0; Only2 && j < Side2.size(); ++j)
        if (!paired2[j])
            Only2->push_back(j);
    return pairs;
}

// With database db1, "select `db1`.`t`, db1.u, 'db1.x'" becomes "select `t`, u, 'db1.x'".
QString RemoveSchemaQualifiers(const QString& Script, const QString& Database)
{
    if (Database.isEmpty())
        return Script;
    const auto isDatabase = [&Database](QStringView Name) {
        return Name.compare(Database, Qt::CaseInsensitive) == 0;
    };
    QString out;
    out.reserve(Script.size());
    const qsizetype n = Script.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Script[i];
        if (c == u'`') {
            const qsizetype end = db::detail::skipQuotedOrComment(Script, i);
            QString name = Script.mid(i + 1, end - i - 2);
            name.replace(QStringLiteral("``"), QStringLiteral("`"));
            // A lone backtick at the end of the script must not count as its own closing quote.
            // The name cut out above is used only when this holds.
            const bool closed = end > i + 1 && Script[end - 1] == u'`';
            // The output is checked for a preceding ".", because a name after one is a table or
            // column that happens to be called like the database: in t.db1.c, db1 stays.
            if (closed && end < n && Script[end] == u'.' && IdentifierStartsAt(Script, end + 1)
                && LastSignificant(out) != u'.' && isDatabase(name)) {
                i = end + 1;
                continue;
            }
            // The source text is copied, not the unquoted name, so doubled backticks survive.
            out += QStringView(Script).mid(i, end - i);
            i = end;
            continue;
        }
        // String literals and comments are copied whole; a database name inside them is content.
        if (const qsizetype end = db::detail::skipQuotedOrComment(Script, i); end > i) {
            out += QStringView(Script).mid(i, end - i);
            i = end;
            continue;
        }
        if (db::detail::isWordChar(c.unicode())) {
            qsizetype end = i;
            while (end < n && db::detail::isWordChar(Script[end].unicode()))
                ++end;
            const QStringView word = QStringView(Script).mid(i, end - i);
            // A word of digits is a number: the 1 of 1.5 stays even if the database is named 1.
            if (end < n && Script[end] == u'.' && IdentifierStartsAt(Script, end + 1) && !IsAllDigits(word)
                && LastSignificant(out) != u'.' && isDatabase(word)) {
                i = end + 1;
                continue;
            }
            out += word;
            i = end;
            continue;
        }
        // The "." that LastSignificant looks for reaches the output here, as do blanks and
        // operators.
        out += c;
        ++i;
    }
    return out;
}
