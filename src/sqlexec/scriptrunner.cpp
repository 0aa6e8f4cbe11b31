#include "sqlexec/scriptrunner.h"

#include "core/vlfileutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/scriptsplitter.h"
#include "db/statementkind.h"
#include "db/textcodec.h"
#include "ui/vlgridcopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// Blanks only, as the client reads a file that holds nothing to send.
bool IsBlank(QByteArrayView Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes = Bytes.sliced(3);
    return std::all_of(Bytes.begin(), Bytes.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool IsUtf8(const QString& Charset)
{
    return Charset.trimmed().startsWith(QLatin1String("utf8"), Qt::CaseInsensitive);
}

bool ReadBytes(const QString& Path, QByteArray& Bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A script is read whole and then walked through line by line: in 4 KiB pages the walks
    // over a large one cost the run more than cutting it does (a dump's 40 MB took the runner
    // 0.5 s of page walks against 0.05 s in 2 MiB pages). Its memory is asked for in large
    // pages before the first byte lands in it.
    Bytes.clear();
    if (const qint64 size = file.size(); size > 0) {
        Bytes.resize(size);
        PreferHugePages(Bytes.data(), size_t(size));
        qint64 got = 0;
        for (qint64 n = 0; got < size && (n = file.read(Bytes.data() + got, size - got)) > 0;)
            got += n;
        Bytes.resize(got);
    }
    // A file that grew meanwhile, or a device that tells no size.
    Bytes += file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The session character set a file in the option's encoding is sent in: the client's own name
// for the Japanese code page; UTF-8 for the rest.
QString CharsetOf(const TvlTextEncoding& Encoding)
{
    return Encoding.Code() == 0 ? QStringLiteral("cp932") : QStringLiteral("utf8mb4");
}

// The file a "source" command names: as written when it has a folder of its own, otherwise
// beside the script that names it; "~/" is the home folder, as the client reads it.
QString SourcePath(const QString& Name, const QString& Folder)
{
    if (Name.startsWith(QLatin1String("~/")))
        return QDir::homePath() + Name.mid(1);
    return QFileInfo(Name).isAbsolute() ? Name : QDir(Folder).filePath(Name);
}

// The session as a run found it. A script's settings (its foreign key checks off, its
// sql_mode) would stay with the session, which every window of the connection writes on, also
// after a run that stopped before the script put them back: what the server reports the script
// changed is set back to what it was, and the database it used is used again.
class TSessionKeep {
public:
    explicit TSessionKeep(db::Connection& Conn) : FConn(Conn)
    {
        FDatabase = Conn.currentDatabase();
        db::FetchOptions options;
        options.ownRead = true;
        const std::unique_ptr<db::DataSet> rows =
            Conn.openDataSetRaw("select lower(variable_name), variable_value from information_schema.session_variables", options);
        rows->fetchAll();
        for (qsizetype r = 0; r < rows->recordCount(); ++r)
            FValues.insert(rows->value(r, 0).toString(), rows->isNull(r, 1) ? QString() : rows->value(r, 1).toString());
        // A server that cannot name what changed leaves nothing to put back.
        if (!FValues.contains(QStringLiteral("session_track_system_variables")))
            return;
        try {
            Conn.execute(QStringLiteral("set session session_track_system_variables = '*'"));
        } catch (const db::DatabaseError&) {
            if (!Conn.isOpen())
                throw;
            return;
        }
        Conn.gatherChangedVariables(true);
        FGathering = true;
    }

    /// The names of what the run changed; gathering ends.
    void EndRun()
    {
        if (!FGathering)
            return;
        FChanged = FConn.changedVariables();
        FConn.gatherChangedVariables(false);
    }

    /// Puts the session back; what could not be put back, one message each.
    QStringList Restore()
    {
        QStringList failed;
        if (!FGathering || !FConn.isOpen())
            return failed;
        static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        const QString tracking = QStringLiteral("session_track_system_variables");
        for (const QString& name : FChanged) {
            const auto it = FValues.constFind(name);
            if (name == tracking || it == FValues.cend())
                continue;
            // Autocommit set back would commit what the run left pending, which the runner
            // reports instead.
            if (name == QLatin1String("autocommit") && FConn.inTransaction())
                continue;
            QByteArray value;
            if (name == QLatin1String("timestamp"))
                value = "default";  // the clock's own, which the value read before was
            else if (it->isNull())
                value = "NULL";
            else if (number.match(*it).hasMatch())
                value = it->toLatin1();
            else
                value = FConn.quoteText(*it);
            try {
                FConn.executeRaw("set session " + FConn.quoteName(name) + " = " + value);
            } catch (const db::DatabaseError& e) {
                failed << name + QStringLiteral(": ") + e.message();
            }
        }
        try {
            FConn.executeRaw("set session session_track_system_variables = " + FConn.quoteText(FValues.value(tracking)));
            if (!FDatabase.isEmpty() && FConn.currentDatabase() != FDatabase)
                FConn.executeRaw("use " + FConn.quoteName(FDatabase));
        } catch (const db::DatabaseError& e) {
            failed << e.message();
        }
        return failed;
    }

private:
    db::Connection& FConn;
    QString FDatabase;
    QHash<QString, QString> FValues;
    QSet<QString> FChanged;
    bool FGathering = false;
};

}  // namespace

const QString TScriptRunner::DelimiterCommandError =
    QStringLiteral("DELIMITER の後に区切り文字を指定して下さい。（バックスラッシュは使えません）");

TScriptFileState LoadScriptFile(const QString& Path, const TvlTextEncoding& Encoding, TScriptFile& File)
{
    File = TScriptFile();
    QByteArray bytes;
    if (!ReadBytes(Path, bytes))
        return TScriptFileState::sfUnreadable;
    File.Charset = CharsetOf(Encoding);
    if (Encoding.Code() == 0 || Encoding.Code() == 2) {
        File.Bytes = bytes;
    } else {
        // No client character set reads these bytes: the text goes as UTF-8. A decoding that
        // had to invent a character says the file is in another encoding.
        const QString text = Encoding.Decode(bytes);
        if (text.contains(QChar(0xFFFD)) && Encoding.Encode(text) != bytes)
            return TScriptFileState::sfUnreadable;
        File.Bytes = text.toUtf8();
    }
    return IsBlank(File.Bytes) ? TScriptFileState::sfEmpty : TScriptFileState::sfOk;
}

bool ReadScriptText(const QString& Path, const TvlTextEncoding& Encoding, QString& Text)
{
    Text.clear();
    QByteArray bytes;
    if (!ReadBytes(Path, bytes))
        return false;
    Text = Encoding.Decode(bytes);
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    return true;
}

bool ReadScriptHead(const QString& Path, const TvlTextEncoding& Encoding, qint64 HeadBytes, QString& Text, bool* Cut)
{
    Text.clear();
    *Cut = false;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An even count: a UTF-16 file is cut between its characters' units.
    const QByteArray bytes = file.read(HeadBytes & ~qint64(1));
    if (file.error() != QFileDevice::NoError)
        return false;
    *Cut = !file.atEnd();
    Text = Encoding.Decode(bytes);
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    if (*Cut) {
        // The bytes end inside a line, maybe inside a character, which decodes as a substitute.
        const qsizetype lineEnd = Text.lastIndexOf(QLatin1Char('\n'));
        if (lineEnd >= 0) {
            Text.truncate(lineEnd + 1);
        } else {
            while (Text.endsWith(QChar(0xFFFD)))
                Text.chop(1);
        }
    }
    return true;
}

QString ClientCommandMessage(const db::ScriptStatement& Step)
{
    return ClientCommandMessage(Step.command, Step.commandError, Step.text);
}

QString ClientCommandMessage(db::ClientCommand Command, bool CommandError, const QString& Text)
{
    using db::ClientCommand;
    switch (Command) {
    case ClientCommand::Delimiter:
        return TScriptRunner::DelimiterCommandError;
    case ClientCommand::Use:
        return QStringLiteral("USE の後にデータベース名を指定して下さい。");
    case ClientCommand::Charset:
        return QStringLiteral("charset (\\C) の後に文字セット名を指定して下さい。");
    case ClientCommand::Source:
        if (CommandError)
            return QStringLiteral("source (\\.) の後にファイル名を指定して下さい。");
        break;
    case ClientCommand::Unknown:
        return QStringLiteral("クライアントのコマンド「%1」はありません。（文にそのまま残ります）").arg(Text);
    case ClientCommand::NulByte:
        return QStringLiteral("スクリプトにバイト 0 (NUL) があります。この行から後は実行しません。");
    default:
        break;
    }
    return QStringLiteral("クライアントのコマンド「%1」(%2) はここでは実行しません。サーバーには送っていません。")
        .arg(Text, db::clientCommandName(Command));
}

QString TScriptRunner::EchoText(const QString& Statement)
{
    if (Statement.size() <= 80)
        return Statement;
    return Statement.left(80) + QStringLiteral(" ...");
}

bool TScriptRunner::IsDropOfMissingObject(const QString& Statement, const db::DatabaseError& Error)
{
    // Unknown database, table or view, column or key, routine, trigger, event, sequence.
    static constexpr unsigned missing[] = {1008, 1051, 1091, 1305, 1360, 1539, 4091};
    const unsigned ErrorNumber = Error.errorNumber();
    if (!db::DatabaseError::readsAsKnown(ErrorNumber, Error.serverFamily())
        || std::find(std::begin(missing), std::end(missing), ErrorNumber) == std::end(missing))
        return false;
    return db::classifyStatement(Statement) == db::StatementKind::Drop;
}

// One run: the files it reads (the script and those of its "source" commands) share the
// session, the counts and the delimiter.
struct TScriptRunner::Run_ {
    TScriptRunner& Runner;
    db::Connection& Conn;
    TScriptRunResult Result{};
    QByteArray Delimiter = ";";
    bool Stop = false;        // an error under break-on-error
    bool Unfinished = false;  // a stop left steps of the script unread

    void Spool(TScriptSpoolKind Kind, const QString& Text) const
    {
        if (Runner.OnSpool)
            Runner.OnSpool(Kind, Text);
    }
    void Error(const QString& Message, bool Refused = false)
    {
        ++Result.ErrorCount;
        if (Refused)
            ++Result.RefusedCount;
        Spool(TScriptSpoolKind::skError, QStringLiteral("ERROR: ") + Message);
        if (Runner.FBreakOnError)
            Stop = true;
    }
    // Text of the session's bytes for the log.
    QString Shown(const QByteArray& Bytes) const { return Conn.decode(Bytes); }
    QString Message(const db::ScriptBytesStatement& Step) const
    {
        return ClientCommandMessage(Step.command, Step.commandError, Shown(Step.text));
    }

    // The step about to be reported, in the file being read.
    QString FileName{};
    void Place(int Line0) { Runner.FPlace = {FileName, Line0 + 1}; }
    void Echo(const QString& Shown) { Spool(TScriptSpoolKind::skEcho, EchoText(Shown)); }
    // A client command that fails or is refused: its own text first, so that the error is
    // reported under it rather than under the statement before it.
    void CommandError(const db::ScriptBytesStatement& Step, const QString& Message, bool Refused = false)
    {
        Echo(Shown(Step.text));
        Error(Message, Refused);
    }

    // The echo of a statement of the script, from its first bytes only: a statement may hold
    // many megabytes, and the echo shows 80 characters (each at most 4 bytes).
    QString EchoOf(const QByteArray& Bytes) const
    {
        constexpr qsizetype head = 4 * 81;
        if (Bytes.size() <= head)
            return EchoText(Conn.decode(Bytes));
        return Conn.decode(Bytes.constData(), head).left(80) + QStringLiteral(" ...");
    }

    // Sends one statement of the script as its bytes.
    void Send(const QByteArray& Bytes)
    {
        Spool(TScriptSpoolKind::skEcho, EchoOf(Bytes));
        Execute(Bytes, {});
    }
    // Sends one statement, echoed as Shown.
    void Send(const QByteArray& Bytes, const QString& Shown)
    {
        Echo(Shown);
        Execute(Bytes, Shown);
    }
    void Execute(const QByteArray& Bytes, const QString& Shown)
    {
        QElapsedTimer clock;
        clock.start();
        try {
            const db::ExecResult r = Conn.executeRaw(Bytes);
            ++Result.SuccessCount;
            Spool(TScriptSpoolKind::skFeedback,
                  QStringLiteral("OK, %1 rows affected [%2 ms]").arg(r.affectedRows).arg(clock.elapsed()));
        } catch (const db::DatabaseError& e) {
            if (IsDropOfMissingObject(Shown.isNull() ? Conn.decode(Bytes) : Shown, e)) {
                ++Result.SuccessCount;
                Spool(TScriptSpoolKind::skFeedback, QStringLiteral("OK, object not found [%1 ms]").arg(clock.elapsed()));
            } else {
                Error(e.message());
            }
        }
    }

    void File(const QByteArray& Script, const QString& Folder, int Depth);
    // A client command of the script, carried out or refused.
    void Command(const db::ScriptBytesStatement& Step, db::ScriptBytesSplitter& Splitter, const QString& Folder,
                 int Depth, bool& Sandbox);
};

void TScriptRunner::Run_::File(const QByteArray& Script, const QString& Folder, int Depth)
{
    // The script's bytes are cut where they stand, each statement sent as soon as it is cut. A
    // large statement that goes as the file holds it (a dump's one-line INSERT) is sent from the
    // file's own bytes: copying it would cost the run as much again in memory, and its time before
    // the first byte is sent.
    db::ScriptBytesSplitter splitter{QByteArrayView(Script), db::detail::LexOptions()};
    splitter.shareStatementsOf(Script);
    splitter.setMultibyteLength(db::detail::TextCodec::multibyteLengthOf(Conn.params().characterSet));
    splitter.setUtf8(IsUtf8(Conn.params().characterSet));
    splitter.setHighBlanks(db::highBlanksOf(Conn.params().characterSet));
    // Comments stay in what is sent (a routine's body keeps them), a comment at the end of a
    // statement's line with that statement, as the client sends them with --comments.
    splitter.setTrailingComments(true);
    splitter.setDelimiter(Delimiter);
    bool sandbox = false;
    const qsizetype length = Script.size();
    db::ScriptBytesStatement step;
    while (!Runner.FAbort && !Stop) {
        splitter.setBackslashEscapes(Conn.backslashEscapes());
        splitter.setAnsiQuotes(Conn.ansiQuotes());
        if (!splitter.next(step))
            break;
        if (step.isCommand()) {
            Place(step.firstLine);
            Command(step, splitter, Folder, Depth, sandbox);
            Delimiter = splitter.delimiter();
            continue;
        }
        if (step.text.isEmpty())
            continue;
        Place(step.statementLine);
        // Handed over, not copied: a statement may hold many megabytes.
        QByteArray sent = std::move(step.text);
        step.text = QByteArray();
        if (!step.trailingComment.isEmpty())
            sent += step.trailingComment;
        Send(sent);
        if (Depth == 0 && Runner.OnProgress)
            Runner.OnProgress(length ? int(splitter.position() * 1000 / length) : 1000);
    }
    // A stop seen in the last progress report of the script is no stop of it.
    if (Depth == 0 && Runner.FAbort && !Stop)
        Unfinished = splitter.next(step);
    Delimiter = splitter.delimiter();
}

void TScriptRunner::Run_::Command(const db::ScriptBytesStatement& Step, db::ScriptBytesSplitter& Splitter,
                                  const QString& Folder, int Depth, bool& Sandbox)
{
    using db::ClientCommand;
    // In the sandbox mode the client itself refuses what would reach the file system or a
    // shell, as an error of the script: the runner counts it as the client does.
    if (Sandbox && (Step.command == ClientCommand::System || Step.command == ClientCommand::Tee))
        return CommandError(Step, QStringLiteral("sandbox モード (\\-) の後では %1 は使えません。").arg(db::clientCommandName(Step.command)));
    switch (Step.command) {
    case ClientCommand::Delimiter:
        if (Step.commandError)
            CommandError(Step, DelimiterCommandError);
        return;
    case ClientCommand::Go:
    case ClientCommand::Ego:
    case ClientCommand::Clear:
    case ClientCommand::Quit:
        // Carried out by the splitter: nothing to send, the statement emptied, the file's end.
        return;
    case ClientCommand::Sandbox:
        Sandbox = true;
        return;
    case ClientCommand::Use: {
        if (Step.commandError)
            return CommandError(Step, Message(Step));
        // The client selects the database by its name; the server's USE does the same.
        QByteArray quoted = Step.argument;
        quoted.replace('`', "``");
        Send("USE `" + quoted + '`', QStringLiteral("use ") + Shown(Step.argument));
        return;
    }
    case ClientCommand::Charset: {
        if (Step.commandError)
            return CommandError(Step, Message(Step));
        const QString name = QString::fromLatin1(Step.argument.trimmed());
        if (!db::detail::TextCodec::isKnown(name))
            return CommandError(Step, QStringLiteral("文字セット %1 はありません。").arg(name));
        Spool(TScriptSpoolKind::skEcho, QStringLiteral("charset ") + name);
        try {
            Conn.setCharacterSet(name);
            ++Result.SuccessCount;
            Spool(TScriptSpoolKind::skFeedback, QStringLiteral("OK, charset changed [0 ms]"));
        } catch (const db::DatabaseError& e) {
            Error(e.message());
        }
        Splitter.setMultibyteLength(db::detail::TextCodec::multibyteLengthOf(Conn.params().characterSet));
        Splitter.setUtf8(IsUtf8(Conn.params().characterSet));
        Splitter.setHighBlanks(db::highBlanksOf(Conn.params().characterSet));
        return;
    }
    case ClientCommand::Source: {
        if (Step.commandError)
            return CommandError(Step, Message(Step));
        if (Sandbox)
            return CommandError(Step, QStringLiteral("sandbox モード (\\-) の後ではファイルを読めません: %1").arg(Shown(Step.argument)));
        // The name is text of the script, in its bytes: the file system's names are UTF-8.
        const QString name = QFile::decodeName(Step.argument);
        // Opened as named (a trailing "/" makes it no file, as for the client).
        const QString path = SourcePath(name, Folder);
        if (Depth + 1 > MaxSourceDepth)
            return CommandError(Step, QStringLiteral("source (\\.) の入れ子が深すぎます (%1 段まで): %2").arg(MaxSourceDepth).arg(path));
        QByteArray bytes;
        if (!ReadBytes(path, bytes))
            return CommandError(Step, QStringLiteral("ファイル '%1' を開けません。").arg(path));
        // The client empties the statement it was reading, reads the file through, and goes on
        // with the delimiter the file left.
        Splitter.discardPending();
        Delimiter = Splitter.delimiter();
        const QString outer = FileName;
        FileName = path;
        File(bytes, QFileInfo(path).absolutePath(), Depth + 1);
        FileName = outer;
        Splitter.setDelimiter(Delimiter);
        return;
    }
    case ClientCommand::NulByte:
    case ClientCommand::Unknown:
        return CommandError(Step, Message(Step));
    default:
        return CommandError(Step, Message(Step), true);
    }
}

TScriptRunResult TScriptRunner::Run(const QString& Script)
{
    return Run(Script.toUtf8(), QStringLiteral("utf8mb4"), QDir::currentPath());
}

TScriptRunResult TScriptRunner::Run(const QByteArray& Script, const QString& Charset, const QString& Folder)
{
    FAbort = false;
    FPlace = TPlace();
    if (OnProgress)
        OnProgress(0);
    if (!FConnection) {
        TScriptRunResult result;
        ++result.ErrorCount;
        if (OnSpool)
            OnSpool(TScriptSpoolKind::skError, QStringLiteral("ERROR: 接続がありません。"));
        return result;
    }
    Run_ run{*this, *FConnection};
    // For the run the session reads the script's bytes in the script's character set, and takes
    // several statements in one text, as the client's session does (a text the client sends
    // holds several when the delimiter is not ";"); afterwards it is as the program keeps it.
    const QString own = FConnection->params().characterSet;
    bool multi = false;
    std::optional<TSessionKeep> keep;
    try {
        keep.emplace(*FConnection);
        if (own.compare(Charset, Qt::CaseInsensitive) != 0)
            FConnection->setCharacterSet(Charset);
        FConnection->setMultiStatements(true);
        multi = true;
        run.File(Script, Folder, 0);
    } catch (const db::DatabaseError& e) {
        // The session is lost, or does not take the script's set: nothing more can be sent.
        run.Error(e.message());
    }
    if (keep)
        keep->EndRun();
    try {
        if (multi && FConnection->isOpen())
            FConnection->setMultiStatements(false);
        if (FConnection->isOpen() && FConnection->params().characterSet.compare(own, Qt::CaseInsensitive) != 0)
            FConnection->setCharacterSet(own);
    } catch (const db::DatabaseError& e) {
        run.Error(e.message());
    }
    if (keep)
        for (const QString& failure : keep->Restore())
            run.Error(QStringLiteral("セッションの設定を戻せませんでした: ") + failure);
    TScriptRunResult result = run.Result;
    result.Aborted = run.Unfinished;
    if (!result.Aborted && OnProgress)
        OnProgress(1000);
    return result;
}
