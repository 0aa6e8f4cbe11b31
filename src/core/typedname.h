#pragma once

#include <QString>

// A name the user types for a new object or column is sent to the server as typed: blanks
// before or after it, or a character that shows as nothing or turns the text around it (a
// zero-width or bidirectional control), make a name that reads as another. Such a name is asked
// about once before anything is sent; names read from the server are never asked about.

/// The name without the blanks at its ends and without any invisible control (IsInvisibleControl).
QString UndisguisedName(const QString& Name);

/// The question for a name UndisguisedName changes, Kind naming what the name is ("列名",
/// "テーブル名"); the name is shown with its controls made visible. Empty when there is nothing
/// to ask.
QString TypedNameQuestion(const QString& Kind, const QString& Name);

/// Asks TypedNameQuestion when there is something to ask (Yes / No / Cancel). Yes: Name becomes
/// UndisguisedName(Name); No: Name stays exactly as typed. False on Cancel: nothing may be sent.
/// A name of nothing but blanks and such controls is no name: it becomes empty unasked, for the
/// caller's own check of a missing name.
bool ConfirmTypedName(const QString& Kind, QString& Name);
