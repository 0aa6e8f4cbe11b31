/*
 * Converts user commands to and from document elements whose values are all text attributes, and
 * builds the ordered list of them. Reading and writing must agree on the seven attribute names, so
 * a rename on one side loses that value on the other. Listing loads every document just to get its
 * number, then sorts the result; nothing is cached between calls.
 */
#include "core/usercmd.h"

#include <QCollator>

#include <algorithm>

static const QString kKind = QStringLiteral("USERCMD");

int UserCommandInt(const QString& Text)
{
    return VLDocInt(Text);
}

TUserCommand ReadUserCommand(const QString& Name, TVLDocMissingVersion Missing)
{
    const std::optional<TVLDocElement> e = LoadVLDoc(TVLDocKind::UserCmd, Name, Missing);
    TUserCommand command;
    if (!e)
        return command;
    command.Seq = UserCommandInt(e->Attribute(QStringLiteral("SEQ")));
    command.Name = e->Attribute(QStringLiteral("NAME"));
    command.ShortCut = UserCommandInt(e->Attribute(QStringLiteral("SHORTCUT")));
    // Any non-zero number turns a flag on: "2" reads as true and is written back as "1".
    command.Dialog = UserCommandInt(e->Attribute(QStringLiteral("DIALOG"))) != 0;
    command.SQLWindow = UserCommandInt(e->Attribute(QStringLiteral("SQLWINDOW"))) != 0;
    command.Error = UserCommandInt(e->Attribute(QStringLiteral("ERROR"))) != 0;
    command.SQL = e->Attribute(QStringLiteral("SQL"));
    return command;
}

void WriteUserCommand(const QString& FileName, const TUserCommand& Command)
{
    const auto flag = [](bool On) { return On ? QStringLiteral("1") : QStringLiteral("0"); };
    TVLDocElement e{kKind, {}, {}};
    e.Attributes = {{QStringLiteral("SEQ"), QString::number(Command.Seq)},
                    {QStringLiteral("NAME"), Command.Name},
                    {QStringLiteral("SHORTCUT"), QString::number(Command.ShortCut)},
                    {QStringLiteral("DIALOG"), flag(Command.Dialog)},
                    {QStringLiteral("SQLWINDOW"), flag(Command.SQLWindow)},
                    {QStringLiteral("ERROR"), flag(Command.Error)},
                    {QStringLiteral("SQL"), Command.SQL}};
    WriteVLDoc(TVLDocKind::UserCmd, FileName, e);
}

QList<TUserCommandEntry> ListUserCommands(TVLDocMissingVersion Missing, QStringList* Unreadable)
{
    QList<TUserCommandEntry> entries;
    for (const QString& name : ListVLDocs(TVLDocKind::UserCmd, Unreadable)) {
        int seq = 0;
        // Covers this one read, so a bad document does not end the listing, while an exception
        // from ListVLDocs still reaches the caller. On a throw seq keeps its 0.
        try {
            seq = ReadUserCommand(name, Missing).Seq;
        } catch (const std::exception& e) {
            if (Unreadable) {
                *Unreadable << name + QStringLiteral(".cmd: ") + QString::fromStdString(e.what());
                continue;
            }
            // An unreadable document is still a command, listed with number 0.
        }
        entries.append({name, seq});
    }
    SortUserCommands(entries);
    return entries;
}

void SortUserCommands(QList<TUserCommandEntry>& Entries)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so names the collator finds equal, such as "Run" and "run", keep their incoming
    // order.
    std::stable_sort(Entries.begin(), Entries.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.Name, b.Name) < 0;
    });
    // Equal numbers can change places: A=3, B=3, C=1 swaps A with C and gives C, B, A. Replacing
    // this with a stable sort would give C, A, B, a different order.
    for (qsizetype i = 0; i + 1 < Entries.size(); ++i) {
        for (qsizetype j = i + 1; j < Entries.size(); ++j) {
            if (Entries[j].Seq < Entries[i].Seq)
                std::swap(Entries[i], Entries[j]);
        }
    }
}
