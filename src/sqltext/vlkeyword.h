#pragma once

#include <QStringList>
#include <QStringView>

/// Appends the built-in MySQL keyword list (758 upper-case words, ASCII order) to `list`;
/// neither clears nor sorts it.
void LoadMySQLKeywords(QStringList& list);

/// True when `word` is one of the built-in keywords, compared without regard to ASCII case.
bool IsMySQLKeyword(QStringView word);

/// How a word stands to the built-in keywords: not one of them, one that a server may also take
/// as a name, or one that is reserved everywhere (IsReservedKeyword), in one look-up; `index`,
/// when given, receives the word's place in the list (-1 for none).
enum class TKeywordKind { None, Keyword, Reserved };
TKeywordKind MySQLKeywordKind(QStringView word, int* index = nullptr);

/// The number of built-in keywords (the places MySQLKeywordKind hands out).
int MySQLKeywordCount();

/// True for the built-in keywords that no MySQL-family server the program serves (MySQL 5.7,
/// MySQL 8, MariaDB) accepts as an unquoted name: SELECT, FROM, KEY, … but not LOG, USER,
/// STATUS, END or TEXT. ASCII case is ignored; a word with other letters is never one.
bool IsReservedKeyword(QStringView word);
