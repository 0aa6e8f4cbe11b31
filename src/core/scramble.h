#pragma once

#include <QByteArray>
#include <QString>

// The scrambled form that files of the program carry for a password. It only keeps a password
// from being readable at a glance; it is not encryption.

/// The scrambled form of `Text`: 2n + 4 symbols for n bytes after padding to at least 64;
/// empty for an empty text. Two calls give different texts in general.
QByteArray ScramblePassword(const QByteArray& Text);
/// The bytes a scrambled text carries, without leading or trailing blanks and control
/// characters; empty for an empty or too short text. Never fails.
QByteArray UnscramblePassword(const QByteArray& Text);

/// The same on passwords as text: converted to the Japanese Windows code page (CP932) for
/// scrambling and back after unscrambling; characters it cannot represent are lost.
QString ScramblePassword(const QString& Text);
QString UnscramblePassword(const QString& Text);
