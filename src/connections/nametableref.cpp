/*
 * Splits a table name into schema and table and rebuilds it in backticks for SQL:
 * QuoteQualifiedName parses with ParseNameTable, which strips each part through Unquoted.
 */
#include "connections/nametableref.h"

#include "core/vlstrutil.h"

namespace {

// Part without its enclosing quote characters, an inner doubled quote reduced to one.
QString Unquoted(const QString& Part)
{
    const QString s = Part.trimmed();
    if (s.size() < 2)
        return s;
    const QChar q = s.front();
    if ((q != u'"' && q != u'`') || s.back() != q)
        return s;
    QString r;
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        r += s[i];
        // Skips the second of a doubled pair: "a""b" gives a"b.
        if (s[i] == q && i + 2 < s.size() && s[i + 1] == q)
            ++i;
    }
    return r;
}

}  // namespace

TNameTableRef ParseNameTable(const QString& Value)
{
    QChar open;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (!open.isNull()) {
            // A doubled quote closes and at once reopens the quoted run, so `a``.b`.t splits at
            // the second dot, into a`.b and t.
            if (c == open)
                open = QChar();
        } else if (c == u'"' || c == u'`') {
            open = c;
        } else if (c == u'.') {
            return {Unquoted(Value.left(i)), Unquoted(Value.mid(i + 1))};
        }
    }
    return {QString(), Unquoted(Value)};
}

QString QuoteQualifiedName(const QString& Value, const QString& LoginDatabase)
{
    const TNameTableRef ref = ParseNameTable(Value);
    return QuoteIdentifier(ref.Schema.isEmpty() ? LoginDatabase : ref.Schema) + u'.' + QuoteIdentifier(ref.Table);
}
