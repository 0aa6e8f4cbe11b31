#pragma once

#include "db/sqllexer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace db {

/// One ":NAME" marker in SQL text.
struct ParamMarker {
    QString name;          ///< upper-cased, or as written when quoted
    bool quoted = false;   ///< written as :`name` (or :"name" under ANSI_QUOTES)
    qsizetype start = 0;   ///< 0-based index of the ':' in the text
    qsizetype length = 0;  ///< from the ':' to the end of the name (closing quote included)
};

/// Finds parameter markers in SQL text. A marker is ':' followed by a name; quoted strings,
/// backtick names and comments are skipped, and ':=' (assignment) and '::' are no markers.
/// A name continues over ASCII letters and digits, '_', '$', '#', '.', Unicode letters
/// (kana and ideographs included) and the full-width digits U+FF10 to U+FF19; it is
/// upper-cased. At most 255 characters: a longer name raises DatabaseError 323.
class ParamScanner {
public:
    static QList<ParamMarker> scan(QStringView sql, const detail::LexOptions& options = {});
    /// One name per distinct parameter (compared without case), in order of first appearance.
    static QStringList distinctNames(const QList<ParamMarker>& markers);

    static constexpr int kMaxNameLength = 255;
};

}  // namespace db
