#include "sqlexec/scriptrunner.h"

#include "core/vlfileutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/scriptsplitter.h"
#include "db/statementkind.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace {

// Blanks only, as trimmed() would leave nothing: without the copy trimmed() makes of a script
// that ends in a line break.
bool IsBlank(QStringView Text)
{
    for (const QChar c : Text)
        if (!c.isSpace())
            return false;
    return true;
}

}  // namespace

const QString TScriptRunner::DelimiterCommandError =
    QStringLiteral("DELIMITER の後に区切り文字を指定して下さい。（バックスラッシュは使えません）");

TScriptFileState LoadScriptFile(const QString& Path, const TvlTextEncoding& Encoding, QString& Text)
{
    Text.clear();
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return TScriptFileState::sfUnreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return TScriptFileState::sfUnreadable;
    const QString text = Encoding.Decode(bytes);
    // A replacement character that the file does not spell itself comes from the decoder.
    if (text.contains(QChar(0xFFFD)) && Encoding.Encode(text) != bytes)
        return TScriptFileState::sfUnreadable;
    Text = text;
    // Editors on other systems often save UTF-8 with a byte-order mark; sent along, it would
    // make the first statement a syntax error.
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    return IsBlank(Text) ? TScriptFileState::sfEmpty : TScriptFileState::sfOk;
}

QString TScriptRunner::EchoText(const QString& Statement)
{
    if (Statement.size() <= 80)
        return Statement;
    return Statement.left(80) + QStringLiteral(" ...");
}

bool TScriptRunner::IsDropOfMissingObject(const QString& Statement, unsigned ErrorNumber)
{
    // Unknown database, table or view, column or key, routine, trigger, event, sequence.
    static constexpr unsigned missing[] = {1008, 1051, 1091, 1305, 1360, 1539, 4091};
    if (std::find(std::begin(missing), std::end(missing), ErrorNumber) == std::end(missing))
        return false;
    return db::classifyStatement(Statement) == db::StatementKind::Drop;
}

TScriptRunResult TScriptRunner::Run(const QString& Script)
{
    TScriptRunResult result;
    FAbort = false;
    const auto spool = [this](TScriptSpoolKind Kind, const QString& Text) {
        if (OnSpool)
            OnSpool(Kind, Text);
    };
    const qsizetype length = Script.size();
    if (OnProgress)
        OnProgress(0);
    if (!FConnection) {
        ++result.ErrorCount;
        spool(TScriptSpoolKind::skError, QStringLiteral("ERROR: 接続がありません。"));
        return result;
    }
    db::ScriptSplitter splitter(Script);
    splitter.setBackslashEscapes(FConnection->backslashEscapes());
    // Comments stay in what is sent (a routine's body keeps them), a comment at the end of a
    // statement's line with that statement, as the client sends them with --comments.
    splitter.setTrailingComments(true);
    db::ScriptStatement step;
    QElapsedTimer clock;
    while (!FAbort && splitter.next(step)) {
        if (step.commandError) {
            ++result.ErrorCount;
            spool(TScriptSpoolKind::skError, QStringLiteral("ERROR: ") + DelimiterCommandError);
            if (FBreakOnError)
                break;
            continue;
        }
        if (!step.delimiterCommand && !IsBlank(step.text)) {
            spool(TScriptSpoolKind::skEcho, EchoText(step.text));
            clock.start();
            bool failed = false;
            try {
                const db::ExecResult r = FConnection->execute(
                    step.trailingComment.isEmpty() ? step.text : step.text + step.trailingComment);
                spool(TScriptSpoolKind::skFeedback,
                      QStringLiteral("OK, %1 rows affected [%2 ms]").arg(r.affectedRows).arg(clock.elapsed()));
            } catch (const db::DatabaseError& e) {
                if (IsDropOfMissingObject(step.text, e.errorNumber())) {
                    spool(TScriptSpoolKind::skFeedback,
                          QStringLiteral("OK, object not found [%1 ms]").arg(clock.elapsed()));
                } else {
                    failed = true;
                    spool(TScriptSpoolKind::skError, QStringLiteral("ERROR: ") + e.message());
                }
            }
            // A statement may have switched NO_BACKSLASH_ESCAPES (a dump sets sql_mode before each
            // trigger and routine): the quotes after it read as the server now reads them.
            splitter.setBackslashEscapes(FConnection->backslashEscapes());
    // Comments stay in what is sent (a routine's body keeps them), a comment at the end of a
    // statement's line with that statement, as the client sends them with --comments.
    splitter.setTrailingComments(true);
            if (failed)
                ++result.ErrorCount;
            else
                ++result.SuccessCount;
            if (OnProgress)
                OnProgress(length ? int(splitter.position() * 1000 / length) : 1000);
            if (failed && FBreakOnError)
                break;
        }
    }
    // A stop seen in the last progress report of the script is no stop of it.
    result.Aborted = FAbort && splitter.next(step);
    if (!result.Aborted && OnProgress)
        OnProgress(1000);
    return result;
}
