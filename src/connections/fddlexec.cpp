#include "connections/fddlexec.h"

#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/sqllog.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/scriptsplitter.h"
#include "sqltext/vlsqllex.h"
#include "ui/vlforms.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

static const QString C_GUI_LOG = GuiKey(QStringLiteral("LOG"));
static constexpr int C_IMAGE_DDL = 11;
static constexpr int C_HELP_DDLEXEC = 50700;
static constexpr int C_FLUSH_INTERVAL_MS = 50;

// One window runs at a time (the main window is disabled while it is open), so the outcome of
// the last run can be kept program-wide for the callers that read it after WaitProc.
static QPointer<TfrmDDLExec> L_Current;
// A lock wait of the program is bounded and shown: seconds for one try, and the tries after it.
static int L_LockWaitSeconds = 10;
static int L_LockWaitRetries = 2;
static constexpr unsigned C_ER_LOCK_WAIT_TIMEOUT = 1205;
static int L_ErrorCount = 0;
static bool L_Stopped = false;
static QStringList L_Pending;

QStringList TakeStatement(QStringList& Lines, const db::detail::LexOptions& Options)
{
    const qsizetype end = db::statementLinesEnd(Lines, 0, Options);
    QStringList statement = Lines.mid(0, end);
    Lines.remove(0, std::min(end + 1, Lines.size()));
    bool blank = true;
    for (const QString& line : statement)
        blank = blank && line.trimmed().isEmpty();
    if (blank)
        statement.clear();
    return statement;
}

QStringList TakeStatement(QStringList& Lines)
{
    return TakeStatement(Lines, db::detail::LexOptions());
}

// A statement list as the statements of a session: quotes are read as its sql_mode reads them.
static QStringList SessionStatements(IConnectionWindow* Owner, const QStringList& Lines)
{
    db::detail::LexOptions options;
    if (Owner && Owner->dbsMain().isOpen())
        options.backslashEscapes = Owner->dbsMain().backslashEscapes();
    return db::splitStatementLines(Lines, options);
}

// Statements back in the list form callers hand over.
static QStringList AsStatementList(const QStringList& Statements)
{
    QStringList lines;
    for (const QString& s : Statements)
        lines << s << QStringLiteral(";");
    return lines;
}

TfrmDDLExec::TfrmDDLExec(IConnectionWindow* AOwner, const QStringList& ASQL, bool AOpenOrExecute, QWidget* parent)
    : QWidget(parent, Qt::Window), FOwner(AOwner), FSQL(SessionStatements(AOwner, ASQL)),
      FOpenOrExecute(AOpenOrExecute), FMain(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("スクリプト実行"));
    BuildUi();
    resize(560, 400);
    SetHelpContext(this, C_HELP_DDLEXEC);
    connect(btnOK, &QPushButton::clicked, this, [this] { Execute(); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

TfrmDDLExec::~TfrmDDLExec() = default;

void TfrmDDLExec::BuildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    VL_NAMED(txtLog, new TvlMemo(this));
    txtLog->setReadOnly(true);
    outer->addWidget(txtLog, 1);
    VL_NAMED(pnlBottom, new QWidget(this));
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 6, 0, 6);
    VL_NAMED(chkErrorStop, new QCheckBox(QStringLiteral("エラー発生時に処理を中断する"), pnlBottom));
    chkErrorStop->setChecked(true);
    VL_NAMED(btnOK, new QPushButton(QStringLiteral("継続(&U)"), pnlBottom));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("中止(&A)"), pnlBottom));
    bottom->addWidget(chkErrorStop);
    bottom->addStretch(1);
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setMinimumWidth(90);
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    outer->addWidget(pnlBottom);
}

void TfrmDDLExec::RestoreLayout()
{
    if (!RestoreFormBounds(this, C_GUI_LOG))
        PlaceFormOnDesktop(this, -1, -1);
}

void TfrmDDLExec::SaveLayout()
{
    SaveFormBounds(this, C_GUI_LOG);
}

void TfrmDDLExec::Log(const QStringList& Lines, bool HandleEvents, bool Force)
{
    for (const QString& line : Lines)
        FPending += line + QLatin1Char('\n');
    if (!HandleEvents)
        return;
    // Each append to the editor costs time in proportion to the log already there, and so
    // does each repaint: a run of many quick statements shows its log in steps of a few
    // hundredths of a second, which the eye cannot tell from one line at a time.
    if (!Force && FFlushClock.isValid() && FFlushClock.elapsed() < C_FLUSH_INTERVAL_MS)
        return;
    Flush();
    QCoreApplication::processEvents();
    FFlushClock.start();
}

void TfrmDDLExec::Flush()
{
    if (FPending.isEmpty())
        return;
    txtLog->setFocus();
    txtLog->append(FPending);
    FPending.clear();
    txtLog->setCursorPosition(std::max(0, txtLog->lines() - 1), 0);
}

QStringList TfrmDDLExec::PendingSQL() const
{
    return AsStatementList(FSQL);
}

QString TfrmDDLExec::DisplayedMessage(const QString& Message, const QString& Statement) const
{
    if (!FDisplay || FDisplay(Statement) == Statement)
        return Message;
    // A syntax error quotes the statement from where the parser stopped, secrets included.
    static const QRegularExpression quoted(QStringLiteral("(near ').*(' at line \\d+)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString shown = FDisplay(Message);
    shown.replace(quoted, QStringLiteral("\\1***\\2"));
    return shown;
}

QList<QStringList> TablesNamedIn(const QString& Statement, const QString& DefaultDb)
{
    const QStringView s(Statement);
    const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; };
    // The names in order, with whether a "." joins each to the one before.
    QStringList names;
    QList<bool> joined;
    bool dot = false;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'`' || nameChar(c)) {
            qsizetype end = i;
            QString name;
            if (c == u'`') {
                end = QuotedEnd(s, i);
                name = s.mid(i + 1, std::max<qsizetype>(0, end - i - 2)).toString().replace(QStringLiteral("``"), QStringLiteral("`"));
            } else {
                while (end < s.size() && nameChar(s[end]))
                    ++end;
                name = s.mid(i, end - i).toString();
            }
            names << name;
            joined << dot;
            dot = false;
            i = end;
        } else if (c == u'\'' || c == u'"') {
            i = QuotedEnd(s, i);
            dot = false;
        } else if (c == u'#' || IsDashCommentAt(s, i)) {
            while (i < s.size() && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*' && ExecutableCommentEnd(s, i) < 0) {
            const qsizetype end = Statement.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? s.size() : end + 2;
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            // Text the server runs: read on past its opening.
            i += 2;
            while (i < s.size() && (s[i] == u'!' || s[i] == u'M' || s[i].isDigit()))
                ++i;
        } else {
            if (!c.isSpace())
                dot = c == u'.';
            ++i;
        }
    }
    QList<QStringList> tables;
    for (qsizetype n = 0; n < names.size(); ++n) {
        const QStringList table = joined[n] ? QStringList{names[n - 1], names[n]} : QStringList{DefaultDb, names[n]};
        if (!tables.contains(table))
            tables << table;
    }
    return tables;
}

void TfrmDDLExec::SetLockWaitBound(int Seconds, int Retries)
{
    L_LockWaitSeconds = std::max(1, Seconds);
    L_LockWaitRetries = std::max(0, Retries);
}

int TfrmDDLExec::LockWaitSeconds()
{
    return L_LockWaitSeconds;
}

void TfrmDDLExec::RunStatement(const QString& Statement)
{
    // Sent as it stands: a body or a quoted name read from the server goes back byte for byte.
    const QString& text = Statement;
    if (FOpenOrExecute
        && (text.startsWith(QLatin1String("call mysql.rds_stop_replication"))
            || text.startsWith(QLatin1String("call mysql.rds_start_replication"))))
        FOwner->OpenSQL(text);
    else if (FOwner->dbsMain().isOpen())
        RunWatched(FOwner->dbsMain(), text);
    else
        FOwner->ExecuteSQL(text);
}

void TfrmDDLExec::RunWatched(db::Connection& Connection, const QString& Statement)
{
    TWaitCursor cursor;
    Connection.sendAhead(Connection.encode(Statement));
    QElapsedTimer clock;
    clock.start();
    qint64 nextLook = 1000;
    bool shown = false;
    bool stopped = false;
    while (!Connection.answerReady(50)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (FCloseRequested && !stopped) {
            // The user stopped the run: the statement ends now, not when its wait would.
            stopped = true;
            try {
                if (!FLook || !FLook->isOpen()) {
                    FLook = std::make_unique<db::Connection>();
                    FLook->open(Connection.params());
                }
                FLook->killQuery(Connection.threadId());
            } catch (const std::exception&) {
                // The statement then ends by itself; the run stops after it.
            }
        }
        if (clock.elapsed() >= nextLook) {
            // The holders once, then how long it has waited every few seconds.
            const QStringList lines = LockWaitLines(Connection, Statement, clock.elapsed(), !shown);
            if (!lines.isEmpty()) {
                Log(lines, true, true);
                shown = true;
            }
            nextLook += shown ? 5000 : 1000;
        }
    }
    Connection.finishSent();
}

QStringList TfrmDDLExec::LockWaitLines(const db::Connection& Connection, const QString& Statement, qint64 Waited,
                                       bool WithHolders)
{
    // A session that could not be opened once is not tried again every second.
    if (FLookFailed)
        return {};
    try {
        if (!FLook || !FLook->isOpen()) {
            FLook = std::make_unique<db::Connection>();
            try {
                FLook->open(Connection.params());
            } catch (const std::exception&) {
                FLookFailed = true;
                throw;
            }
        }
        const QString id = QString::number(Connection.threadId());
        auto state = FLook->openDataSet(QStringLiteral("select state, db from information_schema.processlist where id = ") + id);
        const QString what = state->isEmpty() ? QString() : state->value(0, 0).toString();
        const QString db = state->isEmpty() ? QString() : state->value(0, 1).toString();
        state.reset();
        if (!what.contains(QLatin1String("lock"), Qt::CaseInsensitive))
            return {};
        QStringList lines{QStringLiteral("《ロック待ち》 %1 秒: %2 (上限 %3 秒)")
                              .arg(QString::number(Waited / 1000), what, QString::number(L_LockWaitSeconds))};
        if (!WithHolders)
            return lines;
        // The sessions that keep a transaction or a table lock open: one of them holds it. On a
        // busy server those are many, so where the server names its metadata locks (MariaDB's
        // metadata_lock_info plugin) the sessions holding one on a table the statement names come
        // first; the oldest of the others follow.
        QStringList named;
        try {
            const QList<QStringList> tables = TablesNamedIn(Statement, db);
            auto locks = FLook->openDataSet(
                QStringLiteral("select distinct thread_id, table_schema, table_name from information_schema.metadata_lock_info "
                               "where table_name <> '' and thread_id <> %1 and thread_id <> connection_id()")
                    .arg(id));
            locks->fetchAll();
            for (qsizetype r = 0; r < locks->recordCount(); ++r) {
                const QString thread = QString::number(locks->value(r, 0).toLongLong());
                if (!named.contains(thread) && tables.contains(QStringList{locks->value(r, 1).toString(), locks->value(r, 2).toString()}))
                    named << thread;
            }
        } catch (const std::exception&) {
            // No such catalog here (MySQL, or the plugin is not loaded): the candidates by age.
        }
        const QString first = named.isEmpty() ? QStringLiteral("null") : named.join(u',');
        auto holders = FLook->openDataSet(
            QStringLiteral("select p.id, p.user, p.host, p.command, p.time, coalesce(p.info, '') "
                           "from information_schema.processlist p where p.id <> %1 and p.id <> connection_id() "
                           "and (p.id in (%2) or p.id in (select trx_mysql_thread_id from information_schema.innodb_trx) "
                           "or p.info like 'lock tables%') order by p.id in (%2) desc, p.time desc limit 5")
                .arg(id, first));
        holders->fetchAll();
        for (qsizetype r = 0; r < holders->recordCount(); ++r)
            lines << QStringLiteral("  待っている相手の候補: セッション %1 (%2@%3, %4, %5 秒) %6")
                         .arg(holders->value(r, 0).toString(), holders->value(r, 1).toString(), holders->value(r, 2).toString(),
                              holders->value(r, 3).toString(), holders->value(r, 4).toString(),
                              // Another session's statement: masked whole, then cut (a cut
                              // could split the literal the masking must find).
                              MaskSQLPasswords(holders->value(r, 5).toString()).left(80))
                         .trimmed();
        return lines;
    } catch (const std::exception&) {
        // Without the process list (no privilege, no session) the wait is still bounded.
        return {};
    }
}

void TfrmDDLExec::BoundLockWaits()
{
    db::Connection& con = FOwner->dbsMain();
    if (!con.isOpen() || !FSavedLockWait.isEmpty())
        return;
    try {
        auto ds = con.openDataSet(QStringLiteral("select @@session.lock_wait_timeout"));
        const QString before = ds->isEmpty() ? QString() : ds->value(0, 0).toString();
        ds.reset();
        if (before.toLongLong() > L_LockWaitSeconds) {
            con.execute(QStringLiteral("set session lock_wait_timeout = ") + QString::number(L_LockWaitSeconds));
            FSavedLockWait = before;
        }
    } catch (const std::exception&) {
        // A server without the setting waits as it always did.
    }
}

void TfrmDDLExec::RestoreLockWaits()
{
    if (FSavedLockWait.isEmpty())
        return;
    db::Connection& con = FOwner->dbsMain();
    if (con.isOpen()) {
        try {
            con.execute(QStringLiteral("set session lock_wait_timeout = ") + FSavedLockWait);
        } catch (const std::exception&) {
        }
    }
    FSavedLockWait.clear();
}

bool TfrmDDLExec::Execute()
{
    btnOK->setEnabled(false);
    FRunning = true;
    BoundLockWaits();
    // Statements that depend on each other run to the end or to their first failure: a close
    // asked for between them takes effect afterwards, never with the list half done.
    while (!FSQL.isEmpty() && (!FCloseRequested || FAlwaysStop)) {
        const QString statement = FSQL.takeFirst();
        Log({FDisplay ? FDisplay(statement) : statement}, false);
        // A statement that takes long is on screen while it runs.
        if (!FFlushClock.isValid() || FFlushClock.elapsed() >= C_FLUSH_INTERVAL_MS)
            Flush();
        const int index = FRunCount++;
        try {
            for (int attempt = 0;; ++attempt) {
                try {
                    RunStatement(statement);
                    break;
                } catch (const db::DatabaseError& e) {
                    // A lock the statement did not get within the bound: it did nothing, and
                    // runs again while tries are left.
                    if (e.errorNumber() != C_ER_LOCK_WAIT_TIMEOUT || attempt >= L_LockWaitRetries || FCloseRequested)
                        throw;
                    Log({QStringLiteral("《ロック待ち》 %1 秒待ってもロックを得られなかったため、もう一度実行します (%2/%3)。")
                             .arg(QString::number(L_LockWaitSeconds), QString::number(attempt + 1), QString::number(L_LockWaitRetries))},
                        true, true);
                }
            }
            QStringList lines{QStringLiteral("《正常終了》"), QString()};
            if (FAfterStatement) {
                const TStatementReport report = FAfterStatement(index);
                lines << report.Lines;
                FWarningCount += report.Warnings;
            }
            Log(lines, true);
        } catch (const std::exception& e) {
            ++L_ErrorCount;
            const QString message = dynamic_cast<const db::DatabaseError*>(&e)
                                        ? static_cast<const db::DatabaseError&>(e).message()
                                        : QString::fromUtf8(e.what());
            QStringList lines{QStringLiteral("《エラー》")};
            lines << DisplayedMessage(message, statement).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
            lines << QString();
            // What the run changed before the failure is put back before anyone sees it.
            if (FOnFailure && (chkErrorStop->isChecked() || FAlwaysStop)) {
                const QStringList back = FOnFailure(index);
                if (!back.isEmpty())
                    lines << back << QString();
            }
            Log(lines, true, true);
            if (FAlwaysStop && FCloseRequested)
                break;
            if ((chkErrorStop->isChecked() || FAlwaysStop) && !FCloseRequested) {
                FRunning = false;
                btnOK->setEnabled(!FAlwaysStop);
                btnOK->setFocus();
                return false;
            }
        }
    }
    FRunning = false;
    if (FCloseRequested) {
        // The user closed the window while a statement ran: nothing more is run or shown.
        Finish();
        return false;
    }
    // Warnings the server gave are no success to report plainly: the summary names them and
    // the window stays for the user to read them.
    if (FWarningCount > 0)
        Log({QStringLiteral("スクリプト実行が完了しましたが、警告があります。"), QStringLiteral("エラー: %1 件").arg(L_ErrorCount),
             QStringLiteral("警告: %1 件").arg(FWarningCount)},
            true, true);
    else
        Log({QStringLiteral("スクリプト実行が完了しました。"), QStringLiteral("エラー: %1 件").arg(L_ErrorCount)}, true, true);
    if (FCloseRequested) {
        Finish();
        return true;
    }
    btnCancel->setText(QStringLiteral("終了(&X)"));
    btnCancel->setFocus();
    FEndProc = true;
    if (L_ErrorCount == 0 && FWarningCount == 0 && G_Option.CloseDDL)
        close();
    return true;
}

void TfrmDDLExec::closeEvent(QCloseEvent* event)
{
    if (!FEndProc) {
        if (MsgBox(QStringLiteral("処理を中断しますか？"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            event->ignore();
            return;
        }
        FEndProc = true;
    }
    event->accept();
    if (FRunning) {
        // The run loop is still on the stack: it ends after the current statement and
        // finishes the window then.
        FCloseRequested = true;
        return;
    }
    Finish();
}

void TfrmDDLExec::Finish()
{
    RestoreLockWaits();
    FLook.reset();
    L_Stopped = !FSQL.isEmpty();
    L_Pending = AsStatementList(FSQL);
    if (FMain) {
        FMain->unsetCursor();
        FMain->setEnabled(true);
    }
    SaveLayout();
    hide();
    if (L_Current == this)
        L_Current = nullptr;
    GiveBackFocus();
    deleteLater();
}

void TfrmDDLExec::GiveBackFocus()
{
    // Disabling the main window took the keyboard from its control, and on its return the
    // window system gives the main window's area to whichever sub-window it picks (the list
    // window behind an editor): the window the user ran the statements from comes back.
    QWidget* control = FFocusBefore;
    if (!control || !control->isVisible() || !control->isEnabled())
        return;
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
            break;
        }
    }
    control->window()->activateWindow();
    control->setFocus(Qt::ActiveWindowFocusReason);
}

bool TfrmDDLExec::ShowWindow(IConnectionWindow* AOwner, const QStringList& ASQL, bool AOpenOrExecute,
                             bool AAlwaysStop, const std::function<QString(const QString&)>& ADisplay,
                             const std::function<TStatementReport(int)>& AAfterStatement,
                             const std::function<QStringList(int)>& AOnFailure)
{
    IMainWindow* main = MainWindow();
    QWidget* mainWidget = main ? main->Widget() : nullptr;
    QWidget* focusBefore = QApplication::focusWidget();
    // The main window is disabled before the window is made: a window made afterwards as its
    // child stays enabled, while the MDI children and menus take no input.
    if (mainWidget) {
        mainWidget->setCursor(Qt::WaitCursor);
        mainWidget->setEnabled(false);
    }
    auto* window = new TfrmDDLExec(AOwner, ASQL, AOpenOrExecute, mainWidget);
    L_Current = window;
    window->FFocusBefore = focusBefore;
    window->FAlwaysStop = AAlwaysStop;
    window->FDisplay = ADisplay;
    window->FAfterStatement = AAfterStatement;
    window->FOnFailure = AOnFailure;
    if (AAlwaysStop) {
        window->chkErrorStop->setChecked(true);
        window->chkErrorStop->setEnabled(false);
    }
    L_ErrorCount = 0;
    L_Stopped = false;
    L_Pending.clear();
    window->setWindowIcon(ImageIcon(C_IMAGE_DDL));
    ApplyControlOptions(window->txtLog);
    // The log shows in one colour: no category of the SQL colouring stands out.
    TvlMemoProp prop = window->txtLog->EditorProp();
    for (TvlColorItem* item : {&prop.ColorComment, &prop.ColorStr, &prop.ColorSymbol, &prop.ColorInt, &prop.ColorReserve})
        item->Visible = false;
    prop.ReserveWordList.clear();
    prop.BracketColor = prop.FontColor;
    prop.BracketBkColor = clNoColor;
    window->txtLog->AssignEditorProp(prop);
    // The main window is disabled while this one is open: were it not transient for the main
    // window, a click on the main window's title bar (or a question closing) would stack the
    // main window over it, and the program would look frozen with nothing to answer.
    StandAbove(window, mainWidget);
    window->RestoreLayout();
    window->show();
    window->activateWindow();
    return window->Execute();
}

void TfrmDDLExec::WaitProc()
{
    while (TfrmDDLExec* window = L_Current.data()) {
        QEventLoop loop;
        QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

int TfrmDDLExec::ErrorCount()
{
    return L_ErrorCount;
}

QStringList TfrmDDLExec::Pending()
{
    return L_Pending;
}

bool TfrmDDLExec::Stopped()
{
    return L_Stopped;
}

TfrmDDLExec* TfrmDDLExec::Current()
{
    return L_Current.data();
}
