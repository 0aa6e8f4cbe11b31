#pragma once

#include "core/vldoc.h"

#include <QList>
#include <QString>
#include <QStringList>

// User-defined commands: one program document per command in the data folder's USERCMD
// folder, named after the command. Interface thread only.

/// The content of a command document. The command's name is its file name; Name is the `NAME`
/// attribute, which no reader uses.
struct TUserCommand {
    int Seq = 0;
    QString Name;
    /// The hot-key word: virtual-key code plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 none.
    int ShortCut = 0;
    bool Dialog = false;
    bool SQLWindow = false;
    bool Error = false;
    QString SQL;
};

/// A command as the lists show it: file name without extension and its `SEQ`.
struct TUserCommandEntry {
    QString Name;
    int Seq = 0;
};

/// Reads the command's document. Throws EFileError, EVLDocFormat, EVLDocVersion (LoadVLDoc).
/// Without a `USERCMD` element every field keeps its default.
TUserCommand ReadUserCommand(const QString& Name, TVLDocMissingVersion Missing);
/// Writes the command under FileName (SEQ, NAME, SHORTCUT, DIALOG, SQLWINDOW, ERROR, SQL in this
/// order). Throws EFileError (WriteVLDoc).
void WriteUserCommand(const QString& FileName, const TUserCommand& Command);
/// The integer of an attribute: 0 when missing or not a number.
int UserCommandInt(const QString& Text);

/// Every command file with its `SEQ`; a file that cannot be read or fails the check gives 0, or,
/// with Unreadable, is left out and named there ("name.cmd: why"), as is an entry of a command's
/// name that is no file. Sorted by SortUserCommands.
QList<TUserCommandEntry> ListUserCommands(TVLDocMissingVersion Missing, QStringList* Unreadable = nullptr);
/// Name order (letter case ignored, the locale's order), then the exchange sort by `SEQ`: for
/// each i, each later j is swapped with i when its number is smaller. Equal numbers need not
/// stay in name order: the result is what that procedure gives.
void SortUserCommands(QList<TUserCommandEntry>& Entries);
