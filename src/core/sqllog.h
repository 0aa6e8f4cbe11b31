#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// The statement history and the favourites, kept as files in the folder of option TempDir:
// SQLLOG.IDX lists the history entries SQLLOG<n>.SQL newest first, SQLLOGF.IDX the favourites
// as "SQLLOGF<n>.SQL title". G_slSQLLogIdx and G_slSQLLogFIdx (core/vlsub.h) are the reference;
// the index files are only their saved form, rewritten and never merged.
//
// Files are UTF-8 with CR LF after every line; writers put a byte-order mark first unless told
// otherwise, readers take both. Names are looked up without regard to case (a folder copied
// from a case-blind system keeps working) but always written as spelled here.
//
// The entries hold whole statements, with the passwords they type masked; every file is made
// readable by its owner only (0600), and every folder created for them 0700.
// Interface thread only.

inline const QString C_SQLLogIdxName = QStringLiteral("SQLLOG.IDX");
inline const QString C_SQLLogFIdxName = QStringLiteral("SQLLOGF.IDX");
inline const QString C_SQLLogFavoriteTitle = QStringLiteral("お気に入りSQL");

/// The history folder with a trailing "/".
QString SQLLogFolder();
/// The path of Name in the history folder: an existing file whose name equals Name without
/// regard to case when there is one, otherwise the folder and Name as written.
QString SQLLogPath(const QString& Name);
/// Creates the history folder when missing, each new level 0700. Throws EFileError.
void ForceSQLLogFolder();

/// Reads a history file as UTF-8 (with or without byte-order mark). False when it cannot be read.
bool ReadSQLLogText(const QString& Name, QString& Text);
/// Its lines, CR LF or LF ends, without an empty line after the last line end.
bool ReadSQLLogLines(const QString& Name, QStringList& Lines);
/// Writes Lines, each followed by CR LF, as UTF-8 over any older file of that name, mode 0600.
/// Throws EFileError with the system's reason.
void WriteSQLLogLines(const QString& Name, const QStringList& Lines, bool ByteOrderMark = true);

/// Both lists from their index files, each on its own: a missing or unreadable file empties
/// only its own list.
void LoadSQLLogLists();
/// The lists to their index files (the folder created when missing). Throw EFileError.
void SaveSQLLogIdx();
void SaveSQLLogFIdx();

/// Text with every password it types replaced by '***', in whatever spelling the server reads
/// as one: after IDENTIFIED … BY / AS / USING (and the REPLACE of the current password), the
/// argument of PASSWORD() and OLD_PASSWORD(), after the word PASSWORD (IDENTIFIED BY PASSWORD,
/// server options), after "=" in SET PASSWORD and MASTER_PASSWORD / SOURCE_PASSWORD. A value of
/// literals alone keeps its literals' places, each masked; any other spelling (0x…, X'…', B'…',
/// CONCAT(…), an expression) is masked whole up to the next clause. Quotes and comments are read
/// as the server reads them (executable comments "/*! … */" count as text, and so does
/// "/* 80000 … */", the form MariaDB's logs give them, in a text without "/*!").
QString MaskSQLPasswords(const QString& Text);

/// A message of the server's that quotes a statement (a replica's last error, "… Query:
/// '<statement>'", the statement's own quotes not doubled) with the statement's passwords masked
/// as MaskSQLPasswords masks them; any other text as MaskSQLPasswords gives it.
QString MaskServerMessagePasswords(const QString& Message);

/// Records Lines as the newest history entry when SQLBuf > 0, each password literal masked
/// (MaskSQLPasswords): drops the oldest line when the
/// list is full, takes the smallest number 1..SQLBuf not in the list, writes that entry file
/// and the index. Returns the number taken, 0 when nothing was recorded. Throws EFileError.
int RecordSQLLog(const QStringList& Lines, bool ByteOrderMark = true);
/// The same for a text whose lines end with LF (the last one without it).
int RecordSQLLogText(const QString& Text, bool ByteOrderMark = true);
/// The same for an editor's text that NextPiece hands over in pieces, each cut just after an
/// LF (the last one anywhere) and at least Want characters long, until it answers false: a
/// text of megabytes is never held whole. A final LF ends the last line; the entry is what
/// RecordSQLLogText of the text without it writes.
int RecordSQLLogPieces(const std::function<bool(QString& Piece, qsizetype Want)>& NextPiece,
                       bool ByteOrderMark = true);

/// The file name of a favourites line: up to and including the first ".SQL".
QString SQLLogFavoriteFile(const QString& Line);
/// The title of a favourites line: what follows the file name and one character, trimmed.
QString SQLLogFavoriteTitle(const QString& Line);
/// The entry file of line Index of the history (Favorite false) or of the favourites.
QString SQLLogEntryFile(bool Favorite, int Index);

/// Copies history entry Index into a new favourite, first in G_slSQLLogFIdx, with the smallest
/// number whose file name occurs nowhere in the favourites, and writes SQLLOGF.IDX. Throws
/// EFileError; the list then keeps what was done before.
void RegisterSQLLogFavorite(int Index);
