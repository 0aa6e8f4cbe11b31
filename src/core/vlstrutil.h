#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// Text, identifier and number helpers shared by the DDL generators, data frames and object
// windows. None of them keeps state or raises on ordinary input. Positions are 1-based and
// lengths count UTF-16 code units, as in the SQL text routines.

/// Characters From to To of S, both included. From below 1 counts as 1.
QString CopyRange(const QString& S, int From, int To);
/// 1-based position of SubStr in S at or after Offset; 0 when none or S is shorter than Offset.
int PosFrom(const QByteArray& SubStr, const QByteArray& S, int Offset);
/// S without TAB, LF, CR and blanks at both ends; other control characters stay.
QString TrimWhite(const QString& S);
/// S trimmed of everything up to and including the blank at both ends, then its last
/// character dropped once when it is Ch.
QString TrimTrailingChar(const QString& S, QChar Ch);
bool IsInStringArray(const QString& S, const QStringList& Items);
/// Exact: as IsInStringArray; otherwise true when a non-empty item occurs inside S.
bool IsInStringArrayEx(const QString& S, const QStringList& Items, bool Exact);

/// An SQL string literal: S between single quotes with single quotes and backslashes doubled,
/// so the literal reads back as S under the server's default sql_mode. Text sent through a live
/// connection should rather be bound or escaped by the client library.
QString QuoteString(const QString& S);
/// The same for a session that reads backslashes as BackslashEscapes says: under
/// NO_BACKSLASH_ESCAPES (false) a backslash is an ordinary character and stays single. DDL
/// writers take the flag from their session (db::Connection::backslashEscapes, the status the
/// client library's escaping reads), so a definition written back is the one read.
QString QuoteString(const QString& S, bool BackslashEscapes);
/// Name between backticks (inner backticks doubled) unless it is a plain lower-case ASCII
/// identifier that the server reads back as the same name under every connection character
/// set and that no MySQL or MariaDB version reserves; otherwise Name unchanged. Always quotes
/// with the option UseUpperName on. Name is taken as a bare name: a leading backtick is
/// part of it.
QString QuoteIdentifierIfNeeded(const QString& Name);
/// Name between backticks with inner backticks doubled, whatever it holds.
QString QuoteIdentifier(const QString& Name);
/// Undoes the backtick quoting: the text up to the matching closing backtick with doubled
/// backticks made single; a name without a leading backtick comes back unchanged.
QString UnquoteIdentifier(const QString& Name);
/// An account written as 'user'@'host' turned into `user`@`host`, each part quoted on its own;
/// any other text unchanged.
QString BacktickUserHost(const QString& S);

/// Width in half-width units: 1 per printable ASCII or half-width katakana code unit, 2 for
/// every other code unit.
int DisplayWidth(const QString& S);
/// Upper-case hex of the UTF-16LE bytes of S, cut or zero-padded to Limit bytes when Limit >= 0.
QString StrToHexBytes(const QString& S, int Limit);

double VarToFloatDef(const QVariant& V, double Default);
qint64 VarToIntDef(const QVariant& V, qint64 Default);
QDateTime VarToDateTimeDef(const QVariant& V, const QDateTime& Default);

/// ASCII, blank and half-width katakana (voiced forms joined) to their full-width forms.
QString ToFullWidth(const QString& S);
/// The reverse; a voiced katakana becomes a katakana followed by its separate sound mark.
QString ToHalfWidth(const QString& S);

/// Whether C reads as nothing or as something else: a default-ignorable code point (zero-width
/// characters and joiners, the Hangul fillers, variation selectors, tags), a format character
/// (the soft hyphen, the bidirectional controls) or a line or paragraph separator — by
/// Unicode's properties, every plane. A name holding one reads as another name.
bool IsInvisibleControl(char32_t C);
/// Whether Text holds such a character (a pair of surrogates read as the one it makes).
bool HasInvisibleControl(QStringView Text);
/// Text with each such character written as "<U+202E>" (upper-case hexadecimal, at least four
/// digits), as editors and terminals show them: for showing a server's names, never for
/// sending them back.
QString VisibleControls(const QString& Text);
/// Text without any such character.
QString WithoutInvisibleControls(const QString& Text);
/// The reverse of VisibleControls: each "<U+XXXX>" written as VisibleControls writes it, for a
/// character it writes so, becomes that character; any other text stays as it is.
QString InvisibleControlsFromCodes(const QString& Shown);
/// The name a box means that was given Real and shows VisibleControls(Real), now holding Shown:
/// Real while the box is untouched; after an edit of a box that showed codes, the edited text
/// with those codes read back as their characters (never the codes as letters of a new name);
/// otherwise Shown as typed.
QString NameBehindShown(const QString& Shown, const QString& Real);

/// With the script-output option NullLine on, deletes every empty line.
void RemoveEmptyLines(QStringList& Lines);
/// Removes leading and trailing blank and REM/REMARK lines; when the text then starts or ends
/// with a select, every TAB becomes a blank.
void StripRemarkLines(QStringList& Lines);

/// Object type code of a type name ("TABLE" = 46), case-insensitive; -1 when unknown.
int ObjectTypeCode(const QString& TypeName);
/// Type name of an object type code; empty when unknown.
QString ObjectTypeName(int Code);

/// S grouped with the locale's separators when it is a plain decimal number, else S.
QString FormatNumberString(const QString& S);
/// A plain decimal number ([-+]digits[.digits]) with thousands separators and every digit of
/// its fraction (trailing zeros too: 12.0000 stays so, as the server wrote it); text that is no
/// such number comes back unchanged.
QString FormatNumberText(const QString& N);
