#include "platform/xlsxref.h"

#include <cctype>

namespace platform::xlsxref {

std::string columnName(int Column)
{
    std::string name;
    for (int c = Column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), char('A' + (c - 1) % 26));
    return name;
}

std::string cellName(int Row, int Column)
{
    return columnName(Column) + std::to_string(Row + 1);
}

static bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
static bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
static bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool parseCell(std::string_view Text, int* Row, int* Column)
{
    size_t i = 0;
    long col = 0;
    while (i < Text.size() && isAlpha(Text[i]) && i < 3)
        col = col * 26 + (std::toupper(static_cast<unsigned char>(Text[i++])) - 'A' + 1);
    const size_t digits = i;
    long row = 0;
    while (i < Text.size() && isDigit(Text[i]) && i - digits < 8)
        row = row * 10 + (Text[i++] - '0');
    if (digits == 0 || i == digits || i != Text.size() || col > MaxColumns || row < 1 || row > MaxRows)
        return false;
    *Row = int(row - 1);
    *Column = int(col - 1);
    return true;
}

bool parseRange(std::string_view Text, int* Top, int* Left, int* Bottom, int* Right)
{
    const size_t colon = Text.find(':');
    if (colon == std::string_view::npos) {
        if (!parseCell(Text, Top, Left))
            return false;
        *Bottom = *Top;
        *Right = *Left;
        return true;
    }
    return parseCell(Text.substr(0, colon), Top, Left) && parseCell(Text.substr(colon + 1), Bottom, Right);
}

namespace {

// One part of a reference: an optional "$", then letters (a column) or digits (a row).
struct TPart {
    size_t Begin = 0;
    size_t End = 0;
    bool Absolute = false;
    long Value = 0;  // 0-based
};

// A column (Column) or a row part starting at i.
bool readPart(const std::string& F, size_t i, bool Column, TPart* Part)
{
    Part->Begin = i;
    Part->Absolute = i < F.size() && F[i] == '$';
    if (Part->Absolute)
        ++i;
    const size_t most = Column ? 3 : 7;
    long v = 0;
    size_t n = 0;
    while (i < F.size() && (Column ? isUpper(F[i]) : isDigit(F[i])) && n <= most) {
        v = Column ? v * 26 + (F[i] - 'A' + 1) : v * 10 + (F[i] - '0');
        ++i;
        ++n;
    }
    if (n == 0 || n > most || (Column ? v > MaxColumns : (v < 1 || v > MaxRows)))
        return false;
    Part->Value = v - 1;
    Part->End = i;
    return true;
}

bool readColumn(const std::string& F, size_t i, TPart* Part) { return readPart(F, i, true, Part); }
bool readRow(const std::string& F, size_t i, TPart* Part) { return readPart(F, i, false, Part); }

bool nameChar(char c)
{
    return isAlpha(c) || isDigit(c) || c == '_' || c == '.' || c == '\\' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string shiftFormula(const std::string& F, int DeltaRows, int DeltaColumns)
{
    std::string out;
    out.reserve(F.size() + 8);
    size_t i = 0;
    auto shifted = [&](const TPart& P, bool Column, bool* Off) {
        long v = P.Value + (P.Absolute ? 0 : (Column ? DeltaColumns : DeltaRows));
        if (v < 0 || v >= (Column ? MaxColumns : MaxRows))
            *Off = true;
        std::string s = P.Absolute ? "$" : "";
        return s + (Column ? columnName(int(v)) : std::to_string(v + 1));
    };
    while (i < F.size()) {
        const char c = F[i];
        if (c == '"' || c == '\'') {
            // A string literal or a quoted sheet name goes through as it is.
            const size_t start = i++;
            while (i < F.size()) {
                if (F[i] == c) {
                    if (i + 1 < F.size() && F[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append(F, start, i - start);
            continue;
        }
        if (c == '[') {
            // Structured references and external book numbers are not cell references.
            const size_t end = F.find(']', i);
            const size_t stop = end == std::string::npos ? F.size() : end + 1;
            out.append(F, i, stop - i);
            i = stop;
            continue;
        }
        const bool boundary = i == 0 || !nameChar(F[i - 1]);
        if (boundary && (c == '$' || isUpper(c) || isDigit(c))) {
            TPart col, row, col2, row2;
            // A cell (A1), a column range (A:B) or a row range (1:2).
            if (readColumn(F, i, &col) && readRow(F, col.End, &row)) {
                const size_t end = row.End;
                if (end >= F.size() || (!nameChar(F[end]) && F[end] != '(' && F[end] != '!')) {
                    bool off = false;
                    const std::string text = shifted(col, true, &off) + shifted(row, false, &off);
                    out += off ? "#REF!" : text;
                    i = end;
                    continue;
                }
            }
            if (readColumn(F, i, &col) && col.End < F.size() && F[col.End] == ':'
                && readColumn(F, col.End + 1, &col2)
                && (col2.End >= F.size() || (!nameChar(F[col2.End]) && F[col2.End] != '('))) {
                bool off = false;
                const std::string text = shifted(col, true, &off) + ':' + shifted(col2, true, &off);
                out += off ? "#REF!" : text;
                i = col2.End;
                continue;
            }
            if (readRow(F, i, &row) && row.End < F.size() && F[row.End] == ':' && readRow(F, row.End + 1, &row2)
                && (row2.End >= F.size() || !nameChar(F[row2.End]))) {
                bool off = false;
                const std::string text = shifted(row, false, &off) + ':' + shifted(row2, false, &off);
                out += off ? "#REF!" : text;
                i = row2.End;
                continue;
            }
        }
        // Any other word (a function, a name, a number) goes through whole.
        if (nameChar(c)) {
            const size_t start = i;
            while (i < F.size() && nameChar(F[i]))
                ++i;
            out.append(F, start, i - start);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString quotedSheetName(const QString& Sheet)
{
    bool plain = !Sheet.isEmpty() && (Sheet[0].isLetter() || Sheet[0] == u'_');
    for (const QChar c : Sheet)
        plain = plain && c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    // A name that reads as a cell ("AB12") or a boolean needs quotes too.
    int r = 0, k = 0;
    const QByteArray latin = Sheet.toLatin1();
    if (plain && (parseCell(std::string_view(latin.constData(), size_t(latin.size())), &r, &k)
                  || Sheet.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                  || Sheet.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0))
        plain = false;
    if (plain)
        return Sheet;
    QString quoted = Sheet;
    quoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + quoted + u'\'';
}

QString renameSheetInFormula(const QString& F, const QString& OldName, const QString& Replacement)
{
    QString out;
    qsizetype i = 0;
    auto isName = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\'; };
    while (i < F.size()) {
        const QChar c = F[i];
        if (c == u'"') {
            const qsizetype start = i++;
            while (i < F.size() && !(F[i] == u'"' && (i + 1 >= F.size() || F[i + 1] != u'"')))
                i += F[i] == u'"' ? 2 : 1;
            ++i;
            out += F.mid(start, i - start);
            continue;
        }
        qsizetype end = i;
        QString name;
        if (c == u'\'') {
            ++end;
            while (end < F.size()) {
                if (F[end] == u'\'') {
                    if (end + 1 < F.size() && F[end + 1] == u'\'') {
                        name += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                name += F[end++];
            }
            ++end;  // the closing quote
        } else if (isName(c) && (i == 0 || !isName(F[i - 1]))) {
            while (end < F.size() && isName(F[end]))
                ++end;
            name = F.mid(i, end - i);
        }
        if (end > i) {
            if (end < F.size() && F[end] == u'!' && name.compare(OldName, Qt::CaseInsensitive) == 0)
                out += Replacement;
            else
                out += F.mid(i, end - i);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace platform::xlsxref
