#pragma once

#include <QStringList>
#include <QStringView>

/// Appends the built-in MySQL keyword list (758 upper-case words, ASCII order) to `list`;
/// neither clears nor sorts it.
void LoadMySQLKeywords(QStringList& list);

/// True when `word` is one of the built-in keywords, compared without regard to ASCII case.
bool IsMySQLKeyword(QStringView word);
