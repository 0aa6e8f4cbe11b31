#pragma once

// Names that differ only by the case of their letters, which a server keeping case
// (lower_case_table_names = 0) holds as different objects: for tests that every list offers
// each of them and every comparison tells them apart.

#include <QString>
#include <QStringList>

#include <random>

namespace testsupport {

/// Count different spellings of one drawn name of Length ASCII letters, all lower case in the
/// first and the others differing from it and from each other only by case.
/// Count must not pass 2^Length.
inline QStringList CaseSpellings(std::mt19937& Random, int Count, int Length = 6)
{
    QString base;
    for (int i = 0; i < Length; ++i)
        base += QChar(u'a' + int(Random() % 26));
    QStringList spellings{base};
    while (spellings.size() < Count) {
        QString s = base;
        for (QChar& c : s)
            if (Random() % 2)
                c = c.toUpper();
        if (!spellings.contains(s))
            spellings << s;
    }
    return spellings;
}

}  // namespace testsupport
