#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <functional>

/// Cuts a program's output into lines as it arrives: bytes are decoded in the locale's encoding,
/// a line ends in LF or CR LF, and Finish passes a last unterminated line.
class TOutputLines {
public:
    explicit TOutputLines(std::function<void(const QString&)> AddLine) : FAddLine(std::move(AddLine)) {}

    void Feed(const QByteArray& Bytes)
    {
        FPending += FDecoder.decode(Bytes);
        qsizetype nl;
        while ((nl = FPending.indexOf(u'\n')) >= 0) {
            QString line = FPending.left(nl);
            if (line.endsWith(u'\r'))
                line.chop(1);
            FPending.remove(0, nl + 1);
            FAddLine(line);
        }
    }
    void Finish()
    {
        if (FPending.endsWith(u'\r'))
            FPending.chop(1);
        if (!FPending.isEmpty())
            FAddLine(FPending);
        FPending.clear();
    }

private:
    std::function<void(const QString&)> FAddLine;
    QStringDecoder FDecoder{QStringDecoder::System};
    QString FPending;
};
