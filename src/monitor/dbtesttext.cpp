/*
 * Turns text into load-test commands and back: a grid cell into the statement to send, a script or
 * trace into a statement list, a command list into a script, and a test's figures into the
 * summary. The splitting goes through SplitLines, which takes CR LF, LF or CR, and CRLF joins the
 * lines again, so mixed line breaks come out uniform. The functions share nothing but constants
 * and report no errors; input without statements gives an empty list.
 */
#include "monitor/dbtesttext.h"

#include "core/vlfileutil.h"

#include <QRegularExpression>
#include <QStringDecoder>

static const QString CRLF = QStringLiteral("\r\n");

static QStringList SplitLines(const QString& Text)
{
    // CR LF stands first in the pattern so that it counts as one break; with a lone CR tried
    // first, "a\r\nb" would get an empty line in the middle.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = Text.split(lineBreak);
    // A final line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString DBTestCommandText(const QString& Cell)
{
    // Empty text gives no lines and stays empty. In the two rounds "select 1;" loses its ";",
    // "select 1;" followed by a line ";" loses both, and ";;;" keeps one.
    QString text = SplitLines(Cell).join(CRLF);
    // Each round sees the text with a line break after its last line, as a line list gives it.
    for (int i = 0; i < 2; ++i)
        if ((text + CRLF).endsWith(QStringLiteral(";\r\n")))
            text = SplitLines(text.chopped(1)).join(CRLF);
    return text;
}

QStringList ReadDBTestScript(const QString& Text)
{
    QStringList statements;
    QStringList lines;
    // Ends the statement collected so far. Blank ones are dropped, so two ";" lines in a row or a
    // ";" at the end of the text add nothing.
    const auto flush = [&] {
        const QString statement = lines.join(CRLF);
        if (!statement.trimmed().isEmpty())
            statements << statement;
        lines.clear();
    };
    for (const QString& line : SplitLines(Text)) {
        if (line.trimmed() == QLatin1String(";"))
            flush();
        else
            lines << line;
    }
    flush();
    return statements;
}

QStringList ReadDBTestTrace(const QString& Text)
{
    const QStringList lines = SplitLines(Text);
    QStringList statements;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != QLatin1String("=====================")
            || !lines[i + 1].startsWith(QLatin1String("PARSING IN CURSOR ")))
            continue;
        QStringList body;
        qsizetype j = i + 2;
        for (; j < lines.size() && lines[j] != QLatin1String("END OF STMT"); ++j)
            body << lines[j];
        statements << body.join(CRLF);
        // Goes on behind the block, so a separator line inside a statement starts no new one.
        // Without an end line j is lines.size() and the loop ends.
        i = j;
    }
    return statements;
}

QString DecodeDBTestTrace(const QByteArray& Bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error at once instead of a
    // wait for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(Bytes);
    if (!utf8.hasError())
        return text;
    return TvlTextEncoding(0).Decode(Bytes);
}

QString DBTestScriptText(const QStringList& Commands)
{
    QString out;
    for (const QString& command : Commands) {
        QString text = command.trimmed();
        if (text.endsWith(u';'))
            text.chop(1);
        // A lone ";" would be read back by ReadDBTestScript as an end mark, not as a command.
        if (text.isEmpty() || text == QLatin1String(";"))
            continue;
        out += text + CRLF + u';' + CRLF;
    }
    return out;
}

QString DBTestSummaryText(const TDBTestSummary& S)
{
    QStringList lines;
    // Tested before Measuring, so a test cancelled while its sessions were still being made shows
    // the cancel line.
    if (S.Finished) {
        lines << (S.Cancelled ? QStringLiteral("負荷テストを中断しました。") : QStringLiteral("負荷テストが完了しました。"));
    } else if (!S.Measuring) {
        return QStringLiteral("セッション作成中…");
    } else {
        lines << QStringLiteral("負荷テスト実行中...");
    }
    const QString rule = QStringLiteral("----------------------------");
    lines << rule;
    lines << QStringLiteral("経過時間         : ") + QString::number(S.ElapsedSeconds < 0 ? 0 : S.ElapsedSeconds)
                 + QStringLiteral("秒");
    lines << QStringLiteral("接続セッション数 : ") + S.Sessions;
    lines << QStringLiteral("  うち処理完了数 : ") + QString::number(S.Done);
    // Sessions killed or cut off are no finished work.
    if (S.Failed > 0)
        lines << QStringLiteral("  うち失敗数     : ") + QString::number(S.Failed) + QStringLiteral(" (接続できなかった、または接続が切れたセッション)");
    if (S.DBAMode)
        lines << QStringLiteral("ロック待ち時間 : ") + QString::number(S.LockWaitMs) + QStringLiteral("ミリ秒");
    lines << rule;
    return lines.join(u'\n');
}
