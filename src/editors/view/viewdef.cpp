/*
 * Turns the parts of a view's definition into the lines of an editable CREATE statement and
 * adjusts names in such text. BuildViewCreateText puts the statement together clause by clause and
 * calls ViewColumnListLines when a column list is wanted. ViewTemplate gives the starting text of
 * a new view, while ReplaceViewName and ViewDefinitionWithoutSchema change qualified names in
 * existing text. The functions work on their arguments alone and share no state, so they can be
 * called in any order.
 */
#include "editors/view/viewdef.h"

#include "core/vlstrutil.h"

#include <algorithm>

QStringList ViewColumnListLines(const QStringList& Columns)
{
    QStringList lines;
    // No columns means no list at all, not an empty pair of brackets; the last step also needs at
    // least one name in the buffer.
    if (Columns.isEmpty())
        return lines;
    QString buffer = QStringLiteral("    (");
    for (qsizetype i = 0; i < Columns.size(); ++i) {
        buffer += QuoteIdentifierIfNeeded(Columns[i]) + u',';
        // The name that crosses the limit stays on the long line; the last one never breaks.
        if (buffer.size() > 70 && i + 1 < Columns.size()) {
            // With 9-character names that need no quotes, the buffer grows from 5 by 10 a name: 65
            // after six, 75 after the seventh, which ends the line.
            lines.append(buffer);
            buffer = QStringLiteral("    ");
        }
    }
    // The buffer ends in a comma here, because a line is broken only when another name follows.
    // That comma becomes the bracket: "    (a,b," turns into "    (a,b)".
    buffer[buffer.size() - 1] = u')';
    lines.append(buffer);
    return lines;
}

// Columns may be null, which leaves the column list out. QualifiedName goes in as given, so the
// caller does the quoting.
QStringList BuildViewCreateText(const TViewSource& Source, const QString& QualifiedName, const QStringList* Columns,
                                const TFormatOption& Format)
{
    QStringList lines;
    lines.append(QStringLiteral("create or replace"));
    // UNDEFINED is what the server assumes without the clause, so it is left out, as is an empty
    // value.
    if (!Source.Algorithm.isEmpty() && Source.Algorithm.compare(QLatin1String("UNDEFINED"), Qt::CaseInsensitive) != 0)
        lines.append(QStringLiteral("algorithm = ") + Source.Algorithm.toLower());
    const QStringList parts = Source.Definer.split(u'@');
    const QString user = parts.value(0);
    const QString host = parts.value(1);
    QString definer = QStringLiteral("definer =  ") + QuoteIdentifierIfNeeded(user);
    // An account without a host means host "%", so "bob@%" is written as bob alone.
    if (host != QLatin1String("%"))
        definer += u'@' + QuoteIdentifierIfNeeded(host);
    lines.append(definer);
    lines.append(QStringLiteral("sql security ") + Source.SecurityType);
    lines.append(QStringLiteral("view ") + QualifiedName);
    if (Columns)
        lines.append(ViewColumnListLines(*Columns));
    lines.append(QStringLiteral("as"));
    TFormatOption lower = Format;
    lower.ReserveTrans = 1;
    QString body = FormatSQL(Source.Definition, lower);
    // Line ends are unified first, so the trimming below needs to look for one character only and
    // no line keeps a carriage return.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Trailing breaks would put empty lines between the query and its check option.
    while (body.endsWith(u'\n'))
        body.chop(1);
    lines.append(body.split(u'\n'));
    // Any other value, such as NONE, writes no clause.
    if (Source.CheckOption == QLatin1String("CASCADED") || Source.CheckOption == QLatin1String("LOCAL"))
        lines.append(QStringLiteral("with ") + Source.CheckOption.toLower() + QStringLiteral(" check option"));
    // The definition is one entry ending in a line break: rendered, an empty line precedes ";".
    lines.append(QString());
    lines.append(QStringLiteral(";"));
    return lines;
}

QStringList ViewTemplate(const QString& QualifiedName)
{
    return {QStringLiteral("create view ") + QualifiedName + QStringLiteral(" as"), QStringLiteral("select")};
}

// Changes one occurrence at most and returns whether it found one. IsName selects the part after
// the dot, otherwise the schema before it.
bool ReplaceViewName(QStringList& Lines, bool IsName, const QString& OldValue, const QString& NewValue)
{
    const QString oldQ = QuoteIdentifierIfNeeded(OldValue);
    const QString newQ = QuoteIdentifierIfNeeded(NewValue);
    // The dot is part of the search text, so an unqualified name is left alone: renaming v1 to v2
    // looks for ".v1" and writes ".v2".
    const QString from = IsName ? u'.' + oldQ : oldQ + u'.';
    const QString to = IsName ? u'.' + newQ : newQ + u'.';
    for (QString& line : Lines) {
        if (!line.contains(from))
            continue;
        const qsizetype pos = line.indexOf(from, 0, Qt::CaseInsensitive);
        line.replace(pos, from.size(), to);
        return true;
    }
    return false;
}

// Drops the view's own schema where it qualifies a name: with schema shop, "`shop`.`t`.`id`"
// becomes "`t`.`id`". Other schemas stay.
QString ViewDefinitionWithoutSchema(const QString& Definition, const QString& Schema)
{
    // Backquotes are doubled as in the definition, so the quoted names can be compared as raw
    // text.
    const QString own = u'`' + QString(Schema).replace(QStringLiteral("`"), QStringLiteral("``")) + u'`';
    QString out;
    out.reserve(Definition.size());
    const qsizetype n = Definition.size();
    // Past the quote that closes the one at From: a doubled quote stands for itself, and in a
    // string (not a name) a backslash escapes the character after it.
    const auto closing = [&](qsizetype From, QChar Quote, bool Backslashes) {
        qsizetype j = From + 1;
        while (j < n) {
            if (Backslashes && Definition[j] == u'\\') {
                j += 2;
            } else if (Definition[j] == Quote) {
                if (j + 1 < n && Definition[j + 1] == Quote)
                    j += 2;
                else
                    break;
            } else {
                ++j;
            }
        }
        // An unclosed quote or a final backslash can carry j to the end or past it; the limit then
        // takes the rest of the text as quoted.
        return std::min(j + 1, n);
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = Definition[i];
        if (c == u'\'' || c == u'"') {
            // Strings are copied whole, so a schema name inside a literal is not touched.
            const qsizetype j = closing(i, c, true);
            out += QStringView(Definition).mid(i, j - i);
            i = j;
        } else if (c == u'`') {
            const qsizetype j = closing(i, c, false);
            const QStringView name = QStringView(Definition).mid(i, j - i);
            // The name is dropped together with its dot; without a dot right after it, it
            // qualifies nothing and is kept.
            if (name == own && j < n && Definition[j] == u'.')
                i = j + 1;
            else {
                out += name;
                i = j;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
