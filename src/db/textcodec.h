#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace db::detail {

/// Converts between QString and the bytes of a connection character set (the server's name
/// for it). utf8mb4, utf8, utf8mb3, ascii and binary take the UTF-8 path; other sets go
/// through Qt's converters (ICU) under their usual names, and fall back to UTF-8 when Qt
/// does not know them. Not thread-safe.
class TextCodec {
public:
    explicit TextCodec(const QString& characterSet = QStringLiteral("utf8mb4"));

    QByteArray encode(QStringView text) const;
    QString decode(const char* data, qsizetype size) const;
    QString decode(const QByteArray& bytes) const { return decode(bytes.constData(), bytes.size()); }
    bool isUtf8() const { return m_utf8; }

private:
    bool m_utf8 = true;
    mutable QStringEncoder m_encoder;
    mutable QStringDecoder m_decoder;
};

}  // namespace db::detail
