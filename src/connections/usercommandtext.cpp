/*
 * Replaces the "&" placeholders of a user command with an object's name and list details, each
 * written to suit the spot where it lands. SubstituteCommand walks the text once from left to
 * right and tracks whether it stands in code, in quotes or in a comment. At each "&" Placeholder
 * finds the value and its length, and ForPlace quotes the value for the current state. The value
 * goes straight to the output and is not scanned, so a quote or "&" inside it affects neither the
 * state nor later replacements.
 */
#include "connections/usercommandtext.h"

bool IsPerObjectCommand(const QString& Text)
{
    // Any "&" counts, even one that SubstituteCommand leaves as it stands, as in "a && b".
    return Text.contains(QLatin1Char('&'));
}

namespace {

enum class TPlace { Code, Single, Double, Backtick, LineComment, BlockComment };

bool IsIdentifierChar(QChar C, bool NonAscii)
{
    if (C.unicode() < 128)
        return (C >= QLatin1Char('a') && C <= QLatin1Char('z')) || (C >= QLatin1Char('A') && C <= QLatin1Char('Z'))
               || (C >= QLatin1Char('0') && C <= QLatin1Char('9')) || C == QLatin1Char('_') || C == QLatin1Char('$');
    // A character beyond the 16-bit range arrives as two surrogates, which are not letters on
    // their own, so they are let through here.
    return NonAscii && (C.isLetterOrNumber() || C.isMark() || C.isSurrogate());
}

QString Doubled(QString Value, QChar Quote)
{
    return Value.replace(Quote, QString(2, Quote));
}

QString ForPlace(const QString& Value, TPlace Place, const TCommandQuoting& Quoting)
{
    switch (Place) {
    case TPlace::Single:
        return Quoting.EscapeLiteral ? Quoting.EscapeLiteral(Value) : Doubled(Value, QLatin1Char('\''));
    case TPlace::Double: {
        QString v = Doubled(Value, QLatin1Char('"'));
        // With backslash escapes on, a value ending in a backslash would otherwise swallow the
        // closing quote.
        return Quoting.BackslashEscapes ? v.replace(QLatin1Char('\\'), QLatin1String("\\\\")) : v;
    }
    case TPlace::Backtick:
        return Doubled(Value, QLatin1Char('`'));
    case TPlace::LineComment:
    case TPlace::BlockComment: {
        QString v = Value;
        // A line break would end a line comment and turn the rest of the value into code.
        v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return v.replace(QLatin1String("*/"), QLatin1String("* /"));
    }
    case TPlace::Code:
        break;
    }
    // One character outside the identifier set puts the whole value in backticks: my-table becomes
    // `my-table`, while my_table stays bare.
    for (QChar c : Value) {
        if (!IsIdentifierChar(c, Quoting.NonAsciiBare))
            return QLatin1Char('`') + Doubled(Value, QLatin1Char('`')) + QLatin1Char('`');
    }
    return Value;
}

// The value of the placeholder at Text[At] ("&"), with its length; length 0 when none stands
// there.
qsizetype Placeholder(const QString& Text, qsizetype At, const QString& Name, const QStringList& SubItems,
                      QString& Value)
{
    const QStringView rest = QStringView(Text).mid(At + 1);
    const struct {
        const char* Word;
        QString Value;
    } words[] = {{"NAME", Name}, {"OWNER", SubItems.value(0)}, {"TYPE", SubItems.value(1)}};
    for (const auto& w : words) {
        const QLatin1String word(w.Word);
        // Only the beginning has to match, so "&NAMES" gives the name followed by "S".
        if (rest.startsWith(word, Qt::CaseInsensitive)) {
            Value = w.Value;
            return 1 + word.size();
        }
    }
    if (rest.startsWith(QLatin1Char('0'))) {
        Value = Name;
        return 2;
    }
    // The longest run of digits whose number names a sub-item; the last sub-item has none.
    const qsizetype highest = SubItems.size() - 1;
    qsizetype best = 0;
    qsizetype number = 0;
    // With three sub-items highest is 2: for "&12" the 1 sets best to 1, then 12 is too high and
    // ends the loop, so the first sub-item is used and the 2 stays as text. Stopping there also
    // keeps a long run of digits from overflowing number.
    for (qsizetype i = 0; i < rest.size() && rest[i].isDigit() && rest[i].unicode() < 128; ++i) {
        number = number * 10 + (rest[i].unicode() - '0');
        if (number > highest)
            break;
        if (number >= 1)
            best = i + 1;
    }
    if (best == 0)
        return 0;
    Value = SubItems.value(rest.left(best).toInt() - 1);
    return 1 + best;
}

}  // namespace

QString SubstituteCommand(const QString& Text, const QString& Name, const QStringList& SubItems,
                          const TCommandQuoting& Quoting)
{
    QString out;
    out.reserve(Text.size() + 64);
    TPlace place = TPlace::Code;
    // Inside /*! … */ or /*+ … */ the server reads the text as code.
    bool executableComment = false;
    const qsizetype n = Text.size();
    // Past the end this gives a null character, so the look-ahead below needs no bounds checks.
    const auto at = [&](qsizetype i) { return i < n ? Text[i] : QChar(); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = Text[i];
        if (c == QLatin1Char('&')) {
            QString value;
            // Length 0 means no placeholder, and the "&" is then copied like any other character.
            if (const qsizetype length = Placeholder(Text, i, Name, SubItems, value)) {
                out += ForPlace(value, place, Quoting);
                i += length;
                continue;
            }
        }
        // Pairs are taken as two so that their second character is not read again as a quote or
        // comment sign.
        qsizetype take = 1;
        switch (place) {
        case TPlace::Code:
            if (c == QLatin1Char('\''))
                place = TPlace::Single;
            else if (c == QLatin1Char('"'))
                place = TPlace::Double;
            else if (c == QLatin1Char('`'))
                place = TPlace::Backtick;
            else if (c == QLatin1Char('#'))
                place = TPlace::LineComment;
            else if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')
                     && (i + 2 >= n || at(i + 2).isSpace() || at(i + 2).category() == QChar::Other_Control))
                place = TPlace::LineComment;
            else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                take = 2;
                // An executable comment stays in the Code state, so names in it are quoted as
                // identifiers; a further comment opened inside it is a plain one.
                if (!executableComment && (at(i + 2) == QLatin1Char('!') || at(i + 2) == QLatin1Char('+')))
                    executableComment = true;
                else
                    place = TPlace::BlockComment;
            } else if (executableComment && c == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                take = 2;
                executableComment = false;
            }
            break;
        case TPlace::Single:
        case TPlace::Double:
        case TPlace::Backtick: {
            const QChar quote = place == TPlace::Single ? QLatin1Char('\'')
                                : place == TPlace::Double ? QLatin1Char('"')
                                                          : QLatin1Char('`');
            // The escaped character is copied unseen, so \' does not close the literal and an "&"
            // after a backslash is not replaced.
            if (c == QLatin1Char('\\') && place != TPlace::Backtick && Quoting.BackslashEscapes && i + 1 < n)
                take = 2;
            else if (c == quote && at(i + 1) == quote)
                take = 2;
            else if (c == quote)
                place = TPlace::Code;
            break;
        }
        case TPlace::LineComment:
            if (c == QLatin1Char('\n'))
                place = TPlace::Code;
            break;
        case TPlace::BlockComment:
            if (c == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                take = 2;
                place = TPlace::Code;
            }
            break;
        }
        out += QStringView(Text).mid(i, take);
        i += take;
    }
    return out;
}
