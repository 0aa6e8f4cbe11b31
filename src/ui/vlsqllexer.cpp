#include "ui/vlsqllexer.h"

#include <Qsci/qsciscintilla.h>

enum TScanState { ssPlain = 0, ssBlockComment = 1, ssString = 2 };

TvlSQLLexer::TvlSQLLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString TvlSQLLexer::description(int style) const
{
    switch (style) {
    case stDefault: return QStringLiteral("Default");
    case stComment: return QStringLiteral("Comment");
    case stString: return QStringLiteral("String");
    case stSymbol: return QStringLiteral("Symbol");
    case stNumber: return QStringLiteral("Number");
    case stReserve: return QStringLiteral("Reserved word");
    default: return {};
    }
}

void TvlSQLLexer::SetReserveWords(const QStringList& Words)
{
    FReserve.clear();
    FReserve.reserve(Words.size());
    for (const QString& w : Words)
        FReserve.insert(w.trimmed().toUpper().toUtf8());
}

// Bytes of a multibyte character count as word characters, so a Japanese name glued to a
// keyword ("select社員") is one word and not coloured.
static bool IsWordByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
        || c == '$' || c >= 0x80;
}

static bool IsSymbolByte(unsigned char c)
{
    return c < 0x80 && c > ' ' && !IsWordByte(c) && c != '\'' && c != '`';
}

int TvlSQLLexer::Scan(const QByteArray& Text, int State, QByteArray& Styles, std::vector<int>& LineStates) const
{
    const int n = int(Text.size());
    const char* t = Text.constData();
    Styles.resize(n);
    char* out = Styles.data();
    int i = 0;
    auto lineEnd = [&](int at) {
        const unsigned char c = t[at];
        return c == '\n' || (c == '\r' && (at + 1 >= n || t[at + 1] != '\n'));
    };
    while (i < n) {
        const unsigned char c = t[i];
        if (State == ssBlockComment) {
            out[i] = stComment;
            if (c == '*' && i + 1 < n && t[i + 1] == '/') {
                out[i + 1] = stComment;
                State = ssPlain;
                i += 2;
                continue;
            }
            if (lineEnd(i))
                LineStates.push_back(State);
            ++i;
            continue;
        }
        if (State == ssString) {
            out[i] = stString;
            if (c == '\\' && i + 1 < n && !lineEnd(i + 1) && t[i + 1] != '\r') {
                out[i + 1] = stString;
                i += 2;
                continue;
            }
            if (c == '\'')
                State = ssPlain;
            else if (lineEnd(i))
                LineStates.push_back(State);
            ++i;
            continue;
        }
        if (lineEnd(i)) {
            out[i] = stDefault;
            LineStates.push_back(State);
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < n && t[i + 1] == '-') {
            while (i < n && !lineEnd(i))
                out[i++] = stComment;
            continue;
        }
        if (c == '/' && i + 1 < n && t[i + 1] == '*') {
            out[i] = out[i + 1] = stComment;
            State = ssBlockComment;
            i += 2;
            continue;
        }
        if (c == '\'') {
            out[i++] = stString;
            State = ssString;
            continue;
        }
        if (c == '`') {
            // A quoted name: nothing inside it is a keyword, a quote or a comment.
            out[i++] = stDefault;
            while (i < n && t[i] != '`' && !lineEnd(i))
                out[i++] = stDefault;
            if (i < n && t[i] == '`')
                out[i++] = stDefault;
            continue;
        }
        if (IsWordByte(c)) {
            const int from = i;
            while (i < n && IsWordByte(static_cast<unsigned char>(t[i])))
                ++i;
            bool number = c >= '0' && c <= '9';
            // A decimal fraction continues the number: "3.14".
            if (number && i + 1 < n && t[i] == '.' && t[i + 1] >= '0' && t[i + 1] <= '9') {
                ++i;
                while (i < n && IsWordByte(static_cast<unsigned char>(t[i])))
                    ++i;
            }
            TStyle style = stDefault;
            if (number) {
                // Only plain decimals are numbers; digits glued to letters ("1e5", "0x1F",
                // "2nd") stay plain text.
                bool digits = true;
                for (int k = from; k < i; ++k)
                    if (!((t[k] >= '0' && t[k] <= '9') || t[k] == '.'))
                        digits = false;
                style = digits ? stNumber : stDefault;
            } else if (!FReserve.isEmpty()) {
                const QByteArray word = QByteArray(t + from, i - from).toUpper();
                if (FReserve.contains(word))
                    style = stReserve;
            }
            for (int k = from; k < i; ++k)
                out[k] = char(style);
            continue;
        }
        out[i++] = IsSymbolByte(c) ? stSymbol : stDefault;
    }
    return State;
}

void TvlSQLLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed || end <= start)
        return;
    // Restart at the line start: the state there is the previous line's end state.
    const int firstLine = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    const int from = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine));
    const int lastLine = int(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end));
    const int to = std::max(end, int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, lastLine)));
    const int docLength = int(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // Take the line end too, so the last line's state is recorded.
    const int upTo = std::min(docLength, to + 2);
    // Scintilla writes a terminating NUL after the range.
    QByteArray text(upTo - from + 1, Qt::Uninitialized);
    if (upTo > from)
        ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, upTo, text.data());
    text.chop(1);
    int state = firstLine > 0 ? int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, firstLine - 1)) : ssPlain;
    QByteArray styles;
    std::vector<int> lineStates;
    Scan(text, state, styles, lineStates);
    startStyling(from);
    int runStart = 0;
    for (int k = 1; k <= styles.size(); ++k) {
        if (k == styles.size() || styles[k] != styles[runStart]) {
            setStyling(k - runStart, styles[runStart]);
            runStart = k;
        }
    }
    for (size_t k = 0; k < lineStates.size(); ++k)
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, firstLine + int(k), lineStates[k]);
}
