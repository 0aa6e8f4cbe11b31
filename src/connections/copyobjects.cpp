#include "connections/copyobjects.h"

#include "core/vlconst.h"
#include "core/vlstrutil.h"

QList<TCopyObjectList> G_CopyObjectList;

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Where Name (as written in a script: bare, or in backticks) stands in Line from From on as a
// whole name: neither continued by name characters nor, when quoted, part of a longer quoted
// name (`a``b` holds `b` only as its tail). -1 when nowhere.
qsizetype FindName(const QString& Line, const QString& Name, qsizetype From = 0,
                   Qt::CaseSensitivity Cs = Qt::CaseSensitive)
{
    if (Name.isEmpty())
        return -1;
    for (qsizetype at = Line.indexOf(Name, From, Cs); at >= 0; at = Line.indexOf(Name, at + 1, Cs)) {
        const QChar before = at > 0 ? Line[at - 1] : QChar();
        const qsizetype end = at + Name.size();
        const QChar after = end < Line.size() ? Line[end] : QChar();
        const bool quoted = Name.startsWith(u'`');
        if (quoted ? before == u'`' || after == u'`' : IsNameChar(before) || IsNameChar(after) || before == u'`')
            continue;
        return at;
    }
    return -1;
}

// Where Text starts in Line as a whole: after the line's start or a blank, and followed by its
// end, a blank or one of Followers.
qsizetype FindPhrase(const QString& Line, const QString& Text, const QString& Followers)
{
    for (qsizetype at = Line.indexOf(Text); at >= 0; at = Line.indexOf(Text, at + 1)) {
        if (at > 0 && !Line[at - 1].isSpace())
            continue;
        const qsizetype end = at + Text.size();
        if (end == Line.size() || Line[end].isSpace() || Followers.contains(Line[end]))
            return at;
    }
    return -1;
}

QString Qualified(const QString& Database, const QString& Name)
{
    return QuoteIdentifierIfNeeded(Database) + u'.' + QuoteIdentifierIfNeeded(Name);
}

// The header of a routine or trigger names it as schema.name: that name becomes the copy's.
// Returns the header's line; -1 when there is none.
qsizetype RenameHeader(QStringList& Lines, const TCopyRename& R)
{
    const QString old = Qualified(R.OldDatabase, R.OldName);
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const qsizetype at = FindPhrase(Lines[i], old, QStringLiteral("("));
        if (at < 0)
            continue;
        Lines[i].replace(at, old.size(), Qualified(R.NewDatabase, R.NewName));
        return i;
    }
    return -1;
}

// A trigger stands in its table's schema: the "on" line after its header names the same-named
// table of the target database. False when the script has no such line.
bool MoveTriggerTable(QStringList& Lines, qsizetype Header, const TCopyRename& R)
{
    const QString on = QStringLiteral("on ");
    for (qsizetype i = Header + 1; i < Lines.size(); ++i) {
        if (!Lines[i].startsWith(on))
            continue;
        const QString old = on + QuoteIdentifierIfNeeded(R.OldDatabase) + u'.';
        if (!Lines[i].startsWith(old))
            return false;
        Lines[i].replace(0, old.size(), on + QuoteIdentifierIfNeeded(R.NewDatabase) + u'.');
        return true;
    }
    return false;
}

// True when the name at At is the label after END, which must stay its block's label.
bool IsEndLabel(const QString& Line, qsizetype At)
{
    const QString before = Line.left(At).trimmed();
    return before.endsWith(QLatin1String("END"), Qt::CaseInsensitive)
           && (before.size() == 3 || !IsNameChar(before[before.size() - 4]));
}

// A routine's closing lines, up to the last that holds END, may repeat its name: the first one
// found from the end is renamed, letter case ignored. The header and its parameters are not
// among them, nor a block label of the same name (END must repeat its block's label).
void RenameAtEnd(QStringList& Lines, qsizetype Header, const TCopyRename& R)
{
    // A body without END (a function that only returns) names its parameters, not itself.
    qsizetype last = Lines.size() - 1;
    while (last > Header && !Lines[last].toUpper().contains(QLatin1String("END")))
        --last;
    if (last <= Header)
        return;
    const QString quoted = QuoteIdentifierIfNeeded(R.OldName);
    for (qsizetype i = Lines.size() - 1; i >= last; --i) {
        QString& line = Lines[i];
        for (const QString& name : {quoted, R.OldName}) {
            qsizetype at = FindName(line, name, 0, Qt::CaseInsensitive);
            while (at >= 0 && IsEndLabel(line, at))
                at = FindName(line, name, at + 1, Qt::CaseInsensitive);
            if (at >= 0) {
                line.replace(at, name.size(), QuoteIdentifierIfNeeded(R.NewName));
                return;
            }
        }
    }
}

// "create … index N" takes the index's new name, and the "on" line after it the copy's table.
// One name per line: a new name may be another index's old one.
void RenameIndexes(QStringList& Lines, const TCopyRename& R)
{
    const QString onOld = QStringLiteral("on ") + Qualified(R.OldDatabase, R.OldName);
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        for (qsizetype k = 0; k < R.OldIndexNames.size() && k < R.NewIndexNames.size(); ++k) {
            const QString old = QStringLiteral("index ") + QuoteIdentifierIfNeeded(R.OldIndexNames[k]);
            const qsizetype at = FindPhrase(Lines[i], old, QStringLiteral("("));
            if (at < 0)
                continue;
            Lines[i].replace(at, old.size(), QStringLiteral("index ") + QuoteIdentifierIfNeeded(R.NewIndexNames[k]));
            if (i + 1 < Lines.size() && FindPhrase(Lines[i + 1], onOld, QString()) == 0)
                Lines[i + 1] = QStringLiteral("on ") + Qualified(R.NewDatabase, R.NewName);
            break;
        }
    }
}

// A unique key is its table's constraint, scripted after the table as "alter table schema.table
// add constraint" then "unique name …": it goes onto the copy under the name answered for it.
void RenameUniqueKeys(QStringList& Lines, const TCopyRename& R)
{
    const QString tail = QStringLiteral(" add constraint ");
    const QString head = (QStringLiteral("alter table ") + Qualified(R.OldDatabase, R.OldName) + tail).trimmed();
    for (qsizetype i = 0; i + 1 < Lines.size(); ++i) {
        if (Lines[i].trimmed() != head)
            continue;
        for (qsizetype k = 0; k < R.OldIndexNames.size() && k < R.NewIndexNames.size(); ++k) {
            const QString unique = QStringLiteral("unique ");
            const QString name = unique + QuoteIdentifierIfNeeded(R.OldIndexNames[k]);
            if (FindPhrase(Lines[i + 1], name, QString()) != 0)
                continue;
            Lines[i] = QStringLiteral("alter table ") + Qualified(R.NewDatabase, R.NewName) + tail;
            Lines[i + 1].replace(0, name.size(), unique + QuoteIdentifierIfNeeded(R.NewIndexNames[k]));
            break;
        }
    }
}

// "alter table schema.table add constraint" then "name check (…)": the copy goes onto the
// same-named table of the target database under its new name.
bool RenameCheckConstraint(QStringList& Lines, const TCopyRename& R)
{
    const QString tail = QStringLiteral(" add constraint ");
    const QString head = QStringLiteral("alter table ") + Qualified(R.OldDatabase, R.TableName) + tail;
    const QString name = QuoteIdentifierIfNeeded(R.OldName) + QStringLiteral(" check ");
    if (Lines.size() < 2 || Lines[0].trimmed() != head.trimmed() || !Lines[1].startsWith(name))
        return false;
    Lines[0] = QStringLiteral("alter table ") + Qualified(R.NewDatabase, R.TableName) + tail;
    Lines[1].replace(0, name.size(), QuoteIdentifierIfNeeded(R.NewName) + QStringLiteral(" check "));
    return true;
}

}  // namespace

bool RewriteCopyScript(QStringList& Lines, const TCopyRename& R)
{
    switch (R.ObjectType) {
    case otProcedure:
    case otFunction: {
        const qsizetype header = RenameHeader(Lines, R);
        if (header < 0)
            return false;
        RenameAtEnd(Lines, header, R);
        return true;
    }
    case otTrigger: {
        const qsizetype header = RenameHeader(Lines, R);
        return header >= 0 && MoveTriggerTable(Lines, header, R);
    }
    case otConstraint:
        return RenameCheckConstraint(Lines, R);
    case otTable:
        RenameIndexes(Lines, R);
        RenameUniqueKeys(Lines, R);
        if (R.IncludeData)
            Lines << QStringLiteral("insert into ") + Qualified(R.NewDatabase, R.NewName) + QStringLiteral(" select * from ")
                         + Qualified(R.OldDatabase, R.OldName)
                  << QStringLiteral(";") << QStringLiteral("commit") << QStringLiteral(";");
        return true;
    default:
        // Views receive the copy's schema and name from their script writer.
        return true;
    }
}
