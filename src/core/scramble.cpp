#include "core/scramble.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

// Symbols 1 to 16. Values scrambled by one alphabet can be read back only with the same one.
static const char kAlphabet[] = "Gk3RwT7pXe9NbQ5v";
static_assert(sizeof(kAlphabet) == 17);

static constexpr int kMinLength = 64;

static char Symbol(int number)
{
    return kAlphabet[number - 1];
}

static int SymbolNumber(char c)
{
    for (int i = 0; i < 16; ++i)
        if (kAlphabet[i] == c)
            return i + 1;
    return 0;
}

QByteArray ScramblePassword(const QByteArray& Text)
{
    if (Text.isEmpty())
        return {};
    QByteArray padded = Text;
    if (padded.size() < kMinLength)
        padded.append(QByteArray(kMinLength - padded.size(), ' '));
    auto* rng = QRandomGenerator::global();
    const int k = static_cast<int>(rng->bounded(1, 17));
    const auto filler = [rng] { return Symbol(static_cast<int>(rng->bounded(1, 17))); };

    const qsizetype n = padded.size();
    // High halves run backwards in front of the key, low halves forwards behind the filler.
    QByteArray result(2 * n + 4, '\0');
    result[0] = filler();
    result[n + 1] = Symbol(k);
    result[n + 2] = filler();
    for (qsizetype i = 1; i <= n; ++i) {
        const int b = static_cast<unsigned char>(padded[i - 1]);
        result[n + 1 - i] = Symbol(((b / 16) + k + static_cast<int>(i % 16)) % 16 + 1);
        result[n + 2 + i] = Symbol(((b % 16) + k + static_cast<int>(i % 16)) % 16 + 1);
    }
    result[2 * n + 3] = filler();
    return result;
}

QByteArray UnscramblePassword(const QByteArray& Text)
{
    const qsizetype L = Text.size();
    if (L == 0)
        return {};
    const qsizetype m = L / 2;
    // Positions below are 1-based as in the scrambled layout.
    const auto at = [&Text](qsizetype pos) { return SymbolNumber(Text[pos - 1]); };
    const int p = at(m);
    QByteArray result;
    for (qsizetype i = 1; i <= m - 2; ++i) {
        if (m + i + 1 > L)
            break;
        const int a = at(m - i);
        const int c = at(m + i + 1);
        const int im = static_cast<int>(i % 16);
        const int h = (a - p - im + 4095) % 16;
        const int l = (c - p - im + 4095) % 16;
        result.append(static_cast<char>(16 * h + l));
    }
    qsizetype from = 0;
    qsizetype to = result.size();
    while (from < to && static_cast<unsigned char>(result[from]) <= ' ')
        ++from;
    while (to > from && static_cast<unsigned char>(result[to - 1]) <= ' ')
        --to;
    return result.mid(from, to - from);
}

static QByteArray ToCodePage(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    if (!encoder.isValid())
        return text.toLatin1();
    QByteArray bytes = encoder.encode(text);
    return bytes;
}

static QString FromCodePage(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-31j");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QString ScramblePassword(const QString& Text)
{
    return QString::fromLatin1(ScramblePassword(ToCodePage(Text)));
}

QString UnscramblePassword(const QString& Text)
{
    return FromCodePage(UnscramblePassword(Text.toLatin1()));
}
