#include "db/textcodec.h"

namespace db::detail {

static const char* converterName(const QString& cs)
{
    static const struct {
        const char* server;
        const char* qt;
    } map[] = {
        {"latin1", "windows-1252"},  // the server's latin1 is code page 1252
        {"cp932", "windows-31j"},      {"sjis", "Shift_JIS"},       {"ujis", "EUC-JP"},
        {"eucjpms", "EUC-JP"},         {"big5", "Big5"},            {"gbk", "GBK"},
        {"gb2312", "GB2312"},          {"gb18030", "GB18030"},      {"euckr", "EUC-KR"},
        {"cp1250", "windows-1250"},    {"cp1251", "windows-1251"},  {"cp1256", "windows-1256"},
        {"cp1257", "windows-1257"},    {"latin2", "ISO-8859-2"},    {"latin5", "ISO-8859-9"},
        {"latin7", "ISO-8859-13"},     {"greek", "ISO-8859-7"},     {"hebrew", "ISO-8859-8"},
        {"koi8r", "KOI8-R"},           {"koi8u", "KOI8-U"},         {"cp850", "IBM850"},
        {"cp852", "IBM852"},           {"cp866", "IBM866"},         {"tis620", "TIS-620"},
        {"macroman", "macintosh"},     {"macce", "x-mac-centraleurroman"},
        {"armscii8", "ARMSCII-8"},     {"hp8", "hp-roman8"},
    };
    for (const auto& m : map) {
        if (cs.compare(QLatin1String(m.server), Qt::CaseInsensitive) == 0)
            return m.qt;
    }
    return nullptr;
}

TextCodec::TextCodec(const QString& characterSet)
{
    const QString cs = characterSet.trimmed().toLower();
    if (cs.isEmpty() || cs.startsWith(QLatin1String("utf8")) || cs == QLatin1String("ascii")
        || cs == QLatin1String("binary"))
        return;
    const char* name = converterName(cs);
    const QByteArray fallback = cs.toLatin1();
    QStringEncoder enc(name ? name : fallback.constData(), QStringConverter::Flag::Stateless);
    QStringDecoder dec(name ? name : fallback.constData(), QStringConverter::Flag::Stateless);
    if (!enc.isValid() || !dec.isValid())
        return;
    m_utf8 = false;
    m_encoder = std::move(enc);
    m_decoder = std::move(dec);
}

QByteArray TextCodec::encode(QStringView text) const
{
    if (m_utf8)
        return text.toUtf8();
    return m_encoder.encode(text);
}

QString TextCodec::decode(const char* data, qsizetype size) const
{
    if (m_utf8)
        return QString::fromUtf8(data, size);
    return m_decoder.decode(QByteArrayView(data, size));
}

}  // namespace db::detail
