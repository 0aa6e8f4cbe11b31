#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

// The search options as the 16-bit mask the find and replace dialogs hand to the editor.
using TSearchOptions = int;
constexpr TSearchOptions sfrDown = 1 << 0;
constexpr TSearchOptions sfrMatchCase = 1 << 1;
constexpr TSearchOptions sfrWholeWord = 1 << 2;
constexpr TSearchOptions sfrNoMatchZenkaku = 1 << 3;
constexpr TSearchOptions sfrReplace = 1 << 4;
constexpr TSearchOptions sfrReplaceAll = 1 << 5;
constexpr TSearchOptions sfrReplaceConfirm = 1 << 6;
constexpr TSearchOptions sfrIncludeCRLF = 1 << 7;
constexpr TSearchOptions sfrIncludeSpace = 1 << 8;
constexpr TSearchOptions sfrWholeFile = 1 << 9;

/// An occurrence in a text: QString index and length.
struct TSearchHit {
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool operator==(const TSearchHit&) const = default;
};

/// The pattern that finds Value under Options: literal text, without regard to case unless
/// sfrMatchCase; with sfrWholeWord not inside a longer word (letters, digits and "_" of any
/// script); with sfrIncludeCRLF or sfrIncludeSpace each run of blanks, tabs and line breaks in
/// Value matches any run of them. Value must not be empty.
QRegularExpression SearchPattern(const QString& Value, TSearchOptions Options);

/// With sfrDown the first occurrence that starts at From or later; otherwise the last one that
/// ends at From or earlier. From is a QString index.
std::optional<TSearchHit> FindInText(const QString& Text, const QRegularExpression& Pattern, TSearchOptions Options,
                                     qsizetype From);

/// The UTF-8 length of a piece of text (the editor's positions count bytes).
qsizetype Utf8Length(QStringView Text);
