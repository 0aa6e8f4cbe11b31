// The generator's input checks and its runs: inserts in batches with commits, children per
// parent row, updates by primary key, and the test run into a temporary copy.
#include "datatools/fdatagen.h"

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/typenamegroups.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "datatools/datagenvalues.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "sqlexec/fradata.h"
#include "sqltext/vlsqlparse.h"
#include "ui/dropdowncombo.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTime>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// A parent row's cell as the parent-value rules pass it on: temporal values in the server's own
// literal form ("2006-02-15 05:02:19"), which the server takes back, not Qt's ISO text.
QString ParentCellText(const db::DataSet& Rows, qsizetype Row, int Field)
{
    if (Rows.isNull(Row, Field))
        return QString();
    const QVariant value = Rows.value(Row, Field);
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return QString::fromLatin1(Rows.bytes(Row, Field));
    default:
        return value.toString();
    }
}

const QString C_ERROR_PROMPT_INSERT = QStringLiteral("データ生成中にエラーが発生しました。\r\n処理を継続しますか？");
const QString C_ERROR_PROMPT_UPDATE = QStringLiteral("データ更新中にエラーが発生しました。\r\n処理を継続しますか？");
const QString C_IGNORE_ERRORS = QStringLiteral("以降のエラーを無視する");
const QString C_INSERT_END = QStringLiteral("データ作成処理が終了しました。");
const QString C_UPDATE_END = QStringLiteral("データ更新処理が終了しました。");

// Polling Esc runs the event loop; between the batches' own polls it is done at this interval,
// which the user cannot tell from every row and which costs a million-row run nothing.
constexpr qint64 C_ESCAPE_POLL_MS = 20;
// How often a run's log is repainted at most while the run polls Esc.
constexpr qint64 C_LOG_PAINT_MS = 100;

int BatchSize()
{
    return G_Option.DataGenCommit > 0 ? G_Option.DataGenCommit : 1;
}

QString CommitLine(qint64 Total, const QElapsedTimer& Start)
{
    const QTime elapsed = QTime(0, 0).addMSecs(int(Start.elapsed() % (24LL * 3600 * 1000)));
    return QStringLiteral("%1 件のデータを確定 (実行時間：%2)").arg(Total).arg(elapsed.toString(QStringLiteral("HH:mm:ss.zzz")));
}

double NumberValue(const QString& Text)
{
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

qint64 IntegerValue(const QString& Text)
{
    bool ok = false;
    const qint64 v = Text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// The window's own Esc hint, shown while a run goes and taken away however it ends.
class TEscapeHint {
public:
    explicit TEscapeHint(QWidget* Window) : m_label(Window->findChild<QLabel*>(QStringLiteral("lblEscape")))
    {
        if (m_label)
            m_label->setText(QStringLiteral("[ESC]キーを押すと処理を中断"));
    }
    ~TEscapeHint()
    {
        if (m_label)
            m_label->clear();
    }
    TEscapeHint(const TEscapeHint&) = delete;
    TEscapeHint& operator=(const TEscapeHint&) = delete;

private:
    QPointer<QLabel> m_label;
};

// Esc between rows: the batches poll at every boundary, the rows between them by time.
class TEscapePoll {
public:
    TEscapePoll() { m_last.start(); }
    ~TEscapePoll()
    {
        if (m_log)
            m_log->setUpdatesEnabled(true);
    }
    TEscapePoll(const TEscapePoll&) = delete;
    TEscapePoll& operator=(const TEscapePoll&) = delete;

    // From here on the polls repaint Log at most every C_LOG_PAINT_MS. A poll runs the event
    // loop, which repainted the log after every batch's commit line: a few milliseconds each
    // time, half the run's time with batches of 500 rows. The log is whole again on leaving.
    void HoldLogPaints(QWidget* Log)
    {
        m_log = Log;
        m_log->setUpdatesEnabled(false);
        m_painted.start();
    }
    bool Now()
    {
        m_last.restart();
        const bool paint = m_log && m_painted.elapsed() >= C_LOG_PAINT_MS;
        if (paint) {
            m_log->setUpdatesEnabled(true);
            m_painted.restart();
        }
        const bool pressed = EscapePressed();
        if (paint)
            m_log->setUpdatesEnabled(false);
        return pressed;
    }
    bool Due() { return m_last.elapsed() >= C_ESCAPE_POLL_MS && Now(); }

private:
    QElapsedTimer m_last;
    QPointer<QWidget> m_log;
    QElapsedTimer m_painted;
};

}  // namespace

// ---- the log

void TfrmDataGenerate::Log(const QString& Line)
{
    txtLog->append(Line + QLatin1Char('\n'));
    const int last = txtLog->lines() - 1;
    txtLog->setCursorPosition(last, 0);
    txtLog->ensureLineVisible(last);
}

void TfrmDataGenerate::LogLines(const QString& Text)
{
    for (const QString& line : Text.split(QStringLiteral("\r\n")))
        Log(line);
}

db::Connection& TfrmDataGenerate::DataConnection()
{
    return FOwner->dbsMain();
}

// ---- input checks

bool TfrmDataGenerate::CheckFailed(const QString& Message, QWidget* Focus, QTreeWidgetItem* Row, bool OptionPage)
{
    MsgBox(Message, MB_ICONWARNING);
    if (OptionPage)
        pagGenerate->setCurrentWidget(tabOption);
    if (Row) {
        lstColumn->setCurrentItem(Row);
        lstColumn->scrollToItem(Row);
    }
    if (Focus && Focus->isVisible() && Focus->isEnabled())
        Focus->setFocus();
    return false;
}

// The server's check of a statement as it prepares it: syntax, names, functions; nothing runs.
static bool PreparedValueValid(db::Connection& Connection, const QString& SelectText)
{
    try {
        Connection.describe(Connection.encode(SelectText));
        return true;
    } catch (const db::DatabaseError& e) {
        if (e.isConnectionLost())
            throw;
        return false;
    }
}

bool TfrmDataGenerate::FixedValueValid(const TColParams& Column)
{
    // A savepoint outlives its statement only inside a transaction: on a session left in
    // autocommit (a statement list that switched it on and stopped before switching it back) it
    // ends at once, and the rollback to it fails. Such a session gets a transaction of the
    // check's own, which it rolls back; an open one keeps its work behind the savepoint.
    db::Connection& connection = FOwner->dbsMain();
    const bool ownTransaction = connection.autocommit() && !connection.inTransaction();
    QString text = QStringLiteral("select ");
    for (const QString& line : Column.Variable)
        text += line + QStringLiteral("\r\n");
    try {
        FOwner->ExecuteSQL(ownTransaction ? QStringLiteral("start transaction") : QStringLiteral("savepoint sv1"));
    } catch (const db::DatabaseError& e) {
        // 1178: the open transaction holds a table of an engine without savepoints (MariaDB
        // keeps mysql.* in Aria; a read of them under autocommit off is enough), so what the
        // value does could not be taken back. The server checks the value as it prepares the
        // statement instead, which runs nothing; the user's transaction stays as it was.
        if (e.errorNumber() != 1178)
            throw;
        return PreparedValueValid(connection, text);
    }
    bool valid = true;
    try {
        FOwner->OpenSQL(text);
    } catch (const db::DatabaseError& e) {
        if (e.isConnectionLost())
            throw;
        valid = false;
    }
    try {
        FOwner->ExecuteSQL(ownTransaction ? QStringLiteral("rollback") : QStringLiteral("rollback to savepoint sv1"));
    } catch (const db::DatabaseError& e) {
        // 1305: the transaction that held the savepoint has ended already; nothing is left to
        // take back, and the check's answer stands.
        if (e.errorNumber() != 1305)
            throw;
    }
    return valid;
}

bool TfrmDataGenerate::SeqDatesFit(qint64 Rows, qint64 KeyRows)
{
    // A date past the type's range is refused by the server, or stored as a zero date; and
    // the rule is a key's by default, which a wrapped sequence would repeat. Refused before
    // any row is written, the run keeps every row valid and says what to change.
    const bool update = CheckedMode() == gmUpdate;
    for (int i = 0; i < lstColumn->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstColumn->topLevelItem(i);
        const TColParams& c = FModel.Columns[size_t(RowIndex(row))];
        if (c.SetType != stSeqDate || (update && FModel.IsPrimary(c.ColumnName)))
            continue;
        const QString refusal = SeqDateRangeError(c, !update && FModel.IsOwnKey(c.ColumnName) ? KeyRows : Rows);
        if (!refusal.isEmpty())
            return CheckFailed(refusal, lstColumn, row);
    }
    return true;
}

bool TfrmDataGenerate::InputCheck()
{
    const TGenMode mode = CheckedMode();
    const QString tooMany = QStringLiteral("作成件数を入力して下さい。");
    const QString parent = QStringLiteral("親テーブルを指定して下さい。");
    if (mode == gmNormal && txtCount->ValueInt() <= 0)
        return CheckFailed(tooMany, txtCount);
    if (mode == gmMaster) {
        if (cmbMasterSchema->Name().trimmed().isEmpty())
            return CheckFailed(parent, cmbMasterSchema);
        if (cmbMasterTable->Name().trimmed().isEmpty())
            return CheckFailed(parent, cmbMasterTable);
        if (txtCountFrom->ValueInt() <= 0)
            return CheckFailed(tooMany, txtCountFrom);
        if (txtCountTo->ValueInt() <= 0)
            return CheckFailed(tooMany, txtCountTo);
    }
    if (mode == gmUpdate && FModel.Primary.isEmpty())
        return CheckFailed(QStringLiteral("主キーのないテーブルのupdateは行えません。"), nullptr);

    bool anySet = false;
    for (int i = 0; i < lstColumn->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstColumn->topLevelItem(i);
        const TColParams& c = FModel.Columns[size_t(RowIndex(row))];
        if (mode == gmUpdate && FModel.Primary.contains(c.ColumnName, Qt::CaseInsensitive))
            continue;
        if (c.SetType == stNone)
            continue;
        const auto fail = [&](const QString& Message) { return CheckFailed(Message, lstColumn, row); };
        const double limit = std::pow(10.0, double(c.Length - c.Scale));
        switch (c.SetType) {
        case stSeqNum:
        case stRandNum:
            if (c.Length > 0 && NumberValue(c.NumFrom) > limit)
                return fail(QStringLiteral("開始値の値が大きすぎます。"));
            if (c.SetType == stRandNum && c.Length > 0 && NumberValue(c.NumTo) > limit)
                return fail(QStringLiteral("終了値の値が大きすぎます。"));
            if (c.SetType == stSeqNum && NumberValue(c.Marume) == 0)
                return fail(QStringLiteral("増分値が指定されていません。"));
            if (c.FlgPrefix && c.StrPrefix.isEmpty())
                return fail(QStringLiteral("接頭句が指定されていません。"));
            break;
        case stRandStr:
            if (c.StrType < 0)
                return fail(QStringLiteral("設定内容が指定されていません。"));
            if (IntegerValue(c.StrDigit) > c.Length) {
                MsgBox(QStringLiteral("指定した長さが列の長さを超えています。"), MB_ICONWARNING);
                lstColumn->setCurrentItem(row);
                if (txtStrDigit->isVisible() && txtStrDigit->isEnabled())
                    txtStrDigit->setFocus();
                return false;
            }
            break;
        case stRandDate:
            if (c.DateFrom.isValid() && c.DateTo.isValid() && c.DateFrom > c.DateTo)
                return fail(QStringLiteral("From ＞ To の指定はできません。"));
            break;
        case stIn:
            if (c.Variable.isEmpty())
                return fail(QStringLiteral("選択値が指定されていません。"));
            break;
        case stVar:
            if (c.Variable.isEmpty())
                return fail(QStringLiteral("固定値が指定されていません。"));
            if (!FixedValueValid(c))
                return fail(QStringLiteral("固定値として設定された値が無効です。"));
            break;
        case stTemplate:
            if (c.TemplateName1.isEmpty() && c.TemplateName2.isEmpty())
                return fail(QStringLiteral("テンプレートファイルが指定されていません。"));
            break;
        case stMaster:
            if (c.LinkColumn.isEmpty())
                return fail(QStringLiteral("マスターテーブル列が指定されていません。"));
            break;
        case stLink:
            if (c.LinkTable.isEmpty())
                return fail(QStringLiteral("リンクテーブルが指定されていません。"));
            if (c.LinkColumn.isEmpty())
                return fail(QStringLiteral("リンクテーブル列が指定されていません。"));
            break;
        case stSeqDate:
        case stNone:
            break;
        }
        anySet = true;
    }
    if (!anySet)
        return CheckFailed(QStringLiteral("いずれかの項目に設定値を指定して下さい。"), lstColumn);
    // What the counts tell already; the parents and the rows to update are counted by the run.
    if (mode == gmNormal)
        return SeqDatesFit(txtCount->ValueInt(), txtCount->ValueInt());
    if (mode == gmMaster)
        return SeqDatesFit(txtCountTo->ValueInt(), txtCountTo->ValueInt());
    return true;
}

// ---- the buttons

void TfrmDataGenerate::btnExecClick()
{
    // A run that stored nothing (every batch refused, a duplicate key) or only read (the checks,
    // the parent and key rows) would leave a transaction open on a session that had none, with
    // the locks of its tables: other sessions' DDL would wait on it.
    const db::CatalogReadScope ownTransaction(FOwner->dbsMain());
    DoExitActiveControl();
    if (!InputCheck())
        return;
    const QString question = CheckedMode() == gmUpdate ? QStringLiteral("データを更新します。よろしいですか？")
                                                       : QStringLiteral("データを生成します。よろしいですか？");
    if (MsgBox(question, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    SaveSettings();
    // The question had the focus: Esc, which ends the run, counts only in the active window.
    activateWindow();
    pagGenerate->setCurrentWidget(tabLog);
    txtLog->show();
    pnlData->hide();
    const TLoopMessageEnd loopEnd;
    const TEscapeHint hint(this);
    switch (CheckedMode()) {
    case gmNormal:
        ExecInsert();
        break;
    case gmMaster:
        ExecMasterInsert();
        break;
    case gmUpdate:
        ExecUpdate();
        break;
    }
}

void TfrmDataGenerate::btnTestClick()
{
    if (MsgBox(QStringLiteral("データ生成のテストを行い、生成されるデータを表示します。\r\n(実際にテーブルにはデータは生成されません。)よろしいですか？"),
               MB_ICONQUESTION | MB_YESNO)
        != IDYES)
        return;
    if (txtRecord->ValueInt() <= 0)
        txtRecord->SetValueInt(G_Option.TestRecord > 0 ? G_Option.TestRecord : 1000);
    ExecTest();
}

void TfrmDataGenerate::btnReloadClick()
{
    if (txtRecord->ValueInt() > 0) {
        ExecTest();
        return;
    }
    MsgBox(QStringLiteral("表示件数を入力して下さい。"), MB_ICONWARNING);
    pagGenerate->setCurrentWidget(tabLog);
    txtRecord->setFocus();
}

// ---- insert runs

// One insert run's batches: rows gathered up to the batch size, sent as one multi-row INSERT of
// literals escaped by the session, committed per batch when the option asks for it. A batch is
// sent ahead: the run makes and writes the next batch while the server stores this one, and reads
// the server's answer only before it sends that next batch.
struct TfrmDataGenerate::TInsertRun {
    TfrmDataGenerate& W;
    db::Connection& Conn;
    TStatementTemplate Template;
    qint64 Total = 0;
    qint64 Committed = 0;
    QElapsedTimer Start;
    // The batch sent ahead whose answer is not read yet: its rows, whether its error asks the
    // user and whether it is committed.
    qint64 InFlight = 0;
    bool InFlightPrompt = false;
    bool InFlightCommit = false;
    // The rows of the next batch: each is written into Next as soon as it is made.
    std::optional<TInsertBatchWriter> Writer{};
    std::vector<QVariant> Values{};
    qint64 Filled = 0;
    // The batch being written and the one sent ahead, which the connection holds until its
    // answer is read: they trade places, so no batch after the first allocates its text.
    QByteArray Next{};
    QByteArray Sent{};

    ~TInsertRun()
    {
        // A run that ended early (Esc, an error) leaves no answer behind for the session's next
        // statement; whatever the batch stored was rolled back by then.
        if (InFlight > 0) {
            try {
                Conn.finishSent();
            } catch (const db::DatabaseError&) {
            }
        }
    }

    // Sends the gathered rows once the batch before them is settled; false when the user ends
    // the run at that batch's error prompt (the gathered rows are then not sent).
    bool Execute(bool Prompt, bool CommitAfter)
    {
        if (Filled == 0)
            return Settle();
        const qint64 n = std::exchange(Filled, 0);
        if (!Settle())
            return false;
        Conn.sendAhead(Next);
        std::swap(Next, Sent);
        InFlight = n;
        InFlightPrompt = Prompt;
        InFlightCommit = CommitAfter;
        return true;
    }
    // Reads the answer to the batch sent ahead: counts and commits it, or logs its error and,
    // when that batch asks, whether to go on; false when the user ends the run there.
    bool Settle()
    {
        if (InFlight == 0)
            return true;
        const qint64 n = std::exchange(InFlight, 0);
        bool stored = false;
        try {
            Conn.finishSent();
            Total += n;
            stored = true;
        } catch (const db::DatabaseError& e) {
            if (e.isConnectionLost())
                throw;
            W.LogLines(e.message());
            W.txtLog->setFocus();
            if (InFlightPrompt && !W.FIgnore && !W.AskToContinue(C_ERROR_PROMPT_INSERT))
                return false;
        }
        if (stored && InFlightCommit && G_Option.DataGenCommit != 0)
            Commit();
        return true;
    }
    void Commit()
    {
        W.FOwner->ExecuteSQL(QStringLiteral("commit"));
        Committed = Total;
        W.Log(CommitLine(Total, Start));
    }
    // Writes the row made in Values into the next batch.
    void AddRow()
    {
        if (Filled++ == 0)
            Writer->Begin(Next);
        Writer->AddRow(Next, Values);
    }
    // Rows the session holds that no commit has made lasting yet, the batch in flight included.
    bool Pending() const { return Total + InFlight > Committed; }
};

bool TfrmDataGenerate::AskToContinue(const QString& Text)
{
    // The log shows the error behind the question, whatever paints a run's polls hold back.
    const bool held = !txtLog->updatesEnabled();
    txtLog->setUpdatesEnabled(true);
    const auto hold = qScopeGuard([this, held] { txtLog->setUpdatesEnabled(!held); });
    bool ignore = false;
    const int answer = MsgBoxWithChecks(Text, MB_ICONWARNING | MB_YESNO, {{C_IGNORE_ERRORS, &ignore}});
    if (ignore)
        FIgnore = true;
    return answer == IDYES;
}

void TfrmDataGenerate::Interrupt(const QString& EndLine)
{
    FOwner->ExecuteSQL(QStringLiteral("rollback"));
    Log(QString());
    Log(QStringLiteral("処理を中断しました。"));
    Log(QString());
    Log(EndLine);
}

// What an error outside the statements leaves: nothing of the run pending on the shared
// connection, and the log saying how much stays stored. A run that wrote nothing since its last
// commit leaves the session's own work alone.
void TfrmDataGenerate::AbortRun(const std::exception& Error, qint64 Committed, bool Pending)
{
    LogLines(QString::fromUtf8(Error.what()));
    if (Pending) {
        try {
            FOwner->ExecuteSQL(QStringLiteral("rollback"));
        } catch (const db::DatabaseError& e) {
            LogLines(e.message());
        }
    }
    Log(QString());
    Log(QStringLiteral("エラーのため処理を中断しました。確定したデータは %1 件です。").arg(Committed));
}

void TfrmDataGenerate::ExecInsert()
{
    RunInsert(false);
}

void TfrmDataGenerate::ExecMasterInsert()
{
    RunInsert(true);
}

void TfrmDataGenerate::RunInsert(bool Master)
{
    TWaitCursor wait;
    txtLog->clear();
    FIgnore = false;
    Log(QStringLiteral("SQL 文の生成中..."));
    db::Connection& conn = FOwner->dbsMain();
    TInsertRun run{*this, conn, {}, 0, 0, {}};
    TLinkTables links;
    const auto restore = qScopeGuard([&links] {
        if (MainWindow())
            MainWindow()->SetDefMessage();
        links.Close();
    });
    try {
        if (Master) {
            FModel.MasterSchema = cmbMasterSchema->Name();
            FModel.MasterTable = cmbMasterTable->Name();
            FModel.LoadMasterColumns(conn);
        }
        run.Template = FModel.BuildInsertSQL();
        run.Writer.emplace(run.Template, conn);
        links.Open(FModel.Columns, conn);
        TRandomSource random;
        TValueGenerator generator(FModel, random, &links);
        Log(QStringLiteral("データ生成開始"));
        if (MainWindow())
            MainWindow()->SetLoopMessage(0, 0);
        const qint64 n = BatchSize();
        run.Start.start();
        TEscapePoll escape;
        bool stopped = false;
        // Rows made so far: a key column's sequence goes on across the parents.
        qint64 made = 0;
        const auto addRow = [&](qint64 RowNo) {
            generator.GenerateValues(RowNo, run.Values, made++);
            run.AddRow();
        };
        if (!Master) {
            const qint64 count = txtCount->ValueInt();
            escape.HoldLogPaints(txtLog);
            for (qint64 r = 0; r < count && !stopped; ++r) {
                if (run.Filled == n) {
                    if (escape.Now()) {
                        Interrupt(C_INSERT_END);
                        return;
                    }
                    if (!run.Execute(true, true))
                        break;
                } else if (escape.Due()) {
                    Interrupt(C_INSERT_END);
                    return;
                }
                addRow(r);
            }
        } else {
            const QString sql = QStringLiteral("select  * from ") + QuoteIdentifierIfNeeded(FModel.MasterSchema)
                                + QLatin1Char('.') + QuoteIdentifierIfNeeded(FModel.MasterTable);
            // Read whole: the session cannot stream the parent rows while it inserts.
            const std::unique_ptr<db::DataSet> parents = conn.openDataSet(sql);
            if (!SeqDatesFit(txtCountTo->ValueInt(), qint64(parents->recordCount()) * txtCountTo->ValueInt())) {
                Log(QString());
                Log(QStringLiteral("処理を中断しました。"));
                return;
            }
            QStringList parentRow;
            generator.SetParentRow(&parentRow);
            escape.HoldLogPaints(txtLog);
            for (qsizetype p = 0; p < parents->recordCount() && !stopped; ++p) {
                if (escape.Now()) {
                    Interrupt(C_INSERT_END);
                    return;
                }
                parentRow.clear();
                for (int f = 0; f < parents->fieldCount(); ++f)
                    parentRow.append(ParentCellText(*parents, p, f));
                const qint64 from = txtCountFrom->ValueInt();
                const qint64 to = txtCountTo->ValueInt();
                for (qint64 k = 1; k <= to; ++k) {
                    if (run.Filled == n) {
                        if (escape.Now()) {
                            Interrupt(C_INSERT_END);
                            return;
                        }
                        if (!run.Execute(true, true)) {
                            stopped = true;
                            break;
                        }
                    }
                    if (k > from && random.Random(to - k + 2) == 0)
                        break;
                    addRow(k - 1);
                }
            }
        }
        if (run.Execute(false, false))
            run.Settle();
        if (run.Total > 0)
            run.Commit();
        Log(QString());
        Log(C_INSERT_END);
    } catch (const std::exception& e) {
        AbortRun(e, run.Committed, run.Pending());
        throw;
    }
}

// ---- update run

QString TfrmDataGenerate::KeyQuerySql(const QString& Table) const
{
    QStringList keys;
    for (const QString& k : FModel.Primary)
        keys << QuoteIdentifierIfNeeded(k);
    QString sql = QStringLiteral("select ") + keys.join(QLatin1Char(',')) + QStringLiteral(" from ") + Table;
    const QString where = txtWhere->text();
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral("\r\nwhere ") + where;
    return sql;
}

// The key rows of the query, read whole before any row is written.
static std::vector<QVariantList> KeyRows(db::Connection& Connection, const QString& Sql)
{
    const std::unique_ptr<db::DataSet> rows = Connection.openDataSet(Sql);
    std::vector<QVariantList> keys;
    keys.reserve(size_t(rows->recordCount()));
    for (qsizetype r = 0; r < rows->recordCount(); ++r) {
        QVariantList values;
        for (int f = 0; f < rows->fieldCount(); ++f)
            values.append(rows->isNull(r, f) ? QVariant() : rows->value(r, f));
        keys.push_back(values);
    }
    return keys;
}

void TfrmDataGenerate::ExecUpdate()
{
    TWaitCursor wait;
    txtLog->clear();
    FIgnore = false;
    Log(QStringLiteral("SQL 文の生成中..."));
    db::Connection& conn = FOwner->dbsMain();
    qint64 count = 0;
    qint64 committed = 0;
    TLinkTables links;
    const auto restore = qScopeGuard([&links] {
        if (MainWindow())
            MainWindow()->SetDefMessage();
        links.Close();
    });
    try {
        const QString target = QuoteIdentifierIfNeeded(FModel.Schema) + QLatin1Char('.') + QuoteIdentifierIfNeeded(FModel.Table);
        const QString keySql = KeyQuerySql(target);
        const TStatementTemplate statement = FModel.BuildUpdateSQL();
        links.Open(FModel.Columns, conn);
        TRandomSource random;
        TValueGenerator generator(FModel, random, &links);
        Log(QStringLiteral("データ更新開始"));
        if (MainWindow())
            MainWindow()->SetLoopMessage(0, 0);
        std::vector<QVariantList> keys;
        try {
            keys = KeyRows(conn, keySql);
        } catch (const db::DatabaseError& e) {
            if (e.isConnectionLost())
                throw;
            LogLines(e.message());
            MsgBox(QStringLiteral("エラーが発生しました。WHERE句の指定に誤りがないかご確認ください。"), MB_ICONERROR);
            return;
        }
        if (!SeqDatesFit(qint64(keys.size()), qint64(keys.size()))) {
            Log(QString());
            Log(QStringLiteral("処理を中断しました。"));
            return;
        }
        QElapsedTimer start;
        start.start();
        TEscapePoll escape;
        escape.HoldLogPaints(txtLog);
        std::vector<QVariant> values;
        for (size_t row = 0; row < keys.size(); ++row) {
            if (escape.Due()) {
                Interrupt(C_UPDATE_END);
                return;
            }
            generator.GenerateValues(qint64(row), values);
            try {
                conn.executeRaw(BuildUpdateStatement(statement, values, FModel.Primary, keys[row], conn));
                ++count;
            } catch (const db::DatabaseError& e) {
                if (e.isConnectionLost())
                    throw;
                LogLines(e.message());
                txtLog->setFocus();
                if (!FIgnore && !AskToContinue(C_ERROR_PROMPT_UPDATE))
                    break;
            }
            if (G_Option.DataGenCommit != 0 && count > 0 && count % G_Option.DataGenCommit == 0 && count != committed) {
                FOwner->ExecuteSQL(QStringLiteral("commit"));
                committed = count;
                Log(CommitLine(count, start));
            }
        }
        if (count > 0 && count != committed) {
            FOwner->ExecuteSQL(QStringLiteral("commit"));
            committed = count;
            Log(CommitLine(count, start));
        }
        Log(QString());
        Log(C_UPDATE_END);
    } catch (const std::exception& e) {
        AbortRun(e, committed, count > committed);
        throw;
    }
}

// ---- test run

void TfrmDataGenerate::ExecTest()
{
    // Its rows go into a temporary copy: whatever transaction they began is the test's own.
    const db::CatalogReadScope ownTransaction(FOwner->dbsMain());
    if (!InputCheck())
        return;
    const int limit = txtRecord->ValueInt();
    const TLoopMessageEnd loopEnd;
    const TEscapeHint hint(this);
    SaveSettings();
    txtLog->hide();
    pnlData->show();
    db::Connection& conn = FOwner->dbsMain();
    // A temporary table in the target's own database: it needs no current database, no other
    // session sees it, and neither its CREATE nor its DROP commits what the session holds.
    const QString copy = QuoteIdentifierIfNeeded(FModel.Schema) + QLatin1Char('.')
                         + QuoteIdentifierIfNeeded(TempTableName(FModel.Table)
                                                   + QDateTime::currentDateTime().toString(QStringLiteral("MMddhhmmss")));
    const QString target = QuoteIdentifierIfNeeded(FModel.Schema) + QLatin1Char('.') + QuoteIdentifierIfNeeded(FModel.Table);
    FOwner->ExecuteSQL(QStringLiteral("create temporary table ") + copy + QStringLiteral(" like ") + target);
    const auto drop = qScopeGuard([this, &copy] {
        CatchAndShow([&] { FOwner->ExecuteSQL(QStringLiteral("drop temporary table if exists ") + copy); });
    });
    TLinkTables links;
    const auto closeLinks = qScopeGuard([&links] {
        if (MainWindow())
            MainWindow()->SetDefMessage();
        links.Close();
    });
    TRandomSource random;
    const TGenMode mode = CheckedMode();
    if (mode != gmUpdate) {
        TStatementTemplate statement = FModel.BuildInsertSQL(copy);
        if (mode == gmMaster) {
            FModel.MasterSchema = cmbMasterSchema->Name();
            FModel.MasterTable = cmbMasterTable->Name();
            FModel.LoadMasterColumns(conn);
        }
        links.Open(FModel.Columns, conn);
        TValueGenerator generator(FModel, random, &links);
        std::vector<std::vector<QVariant>> rows;
        if (mode == gmNormal) {
            const qint64 count = txtCount->ValueInt();
            for (qint64 r = 0; r < count && r < limit; ++r) {
                rows.emplace_back();
                generator.GenerateValues(r, rows.back());
            }
            if (!rows.empty())
                conn.executeRaw(BuildInsertBatch(statement, rows, conn));
        } else {
            if (MainWindow())
                MainWindow()->SetLoopMessage(0, 0);
            const std::unique_ptr<db::DataSet> parents = conn.openDataSet(
                QStringLiteral("select * from ") + QuoteIdentifierIfNeeded(FModel.MasterSchema) + QLatin1Char('.')
                + QuoteIdentifierIfNeeded(FModel.MasterTable));
            const qint64 from = txtCountFrom->ValueInt();
            const qint64 to = txtCountTo->ValueInt();
            if (!SeqDatesFit(to, std::min(qint64(parents->recordCount()) * to, qint64(limit))))
                return;
            QStringList parentRow;
            generator.SetParentRow(&parentRow);
            TEscapePoll escape;
            for (qsizetype p = 0; p < parents->recordCount() && qint64(rows.size()) < limit && !escape.Now(); ++p) {
                parentRow.clear();
                for (int f = 0; f < parents->fieldCount(); ++f)
                    parentRow.append(ParentCellText(*parents, p, f));
                for (qint64 k = 1; k <= to && qint64(rows.size()) < limit; ++k) {
                    if (k > from && random.Random(to - k + 2) == 0)
                        break;
                    rows.emplace_back();
                    generator.GenerateValues(k - 1, rows.back(), qint64(rows.size()) - 1);
                }
            }
            if (!rows.empty()) {
                try {
                    conn.executeRaw(BuildInsertBatch(statement, rows, conn));
                } catch (const db::DatabaseError& e) {
                    if (e.isConnectionLost())
                        throw;
                    MsgBox(e.message(), MB_OK);
                    return;
                }
            }
        }
    } else {
        try {
            const QString where = txtWhere->text();
            FOwner->ExecuteSQL(QStringLiteral("insert into ") + copy + QStringLiteral(" select * from ") + target
                               + (where.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + where));
            const db::DataSet& counted = FOwner->OpenSQL(QStringLiteral("select count(*) from ") + copy);
            txtRecord->setText(counted.value(0, 0).toString());
            const std::vector<QVariantList> keys = KeyRows(conn, KeyQuerySql(copy));
            if (!SeqDatesFit(qint64(keys.size()), qint64(keys.size())))
                return;
            const TStatementTemplate statement = FModel.BuildUpdateSQL(copy);
            links.Open(FModel.Columns, conn);
            TValueGenerator generator(FModel, random, &links);
            TEscapePoll escape;
            std::vector<QVariant> values;
            for (size_t row = 0; row < keys.size(); ++row) {
                if (escape.Due())
                    return;
                generator.GenerateValues(qint64(row), values);
                try {
                    conn.executeRaw(BuildUpdateStatement(statement, values, FModel.Primary, keys[row], conn));
                } catch (const db::DatabaseError& e) {
                    if (e.isConnectionLost())
                        throw;
                    MsgBox(QStringLiteral("テストに失敗しました。"), MB_ICONERROR);
                    break;
                }
            }
        } catch (const db::DatabaseError& e) {
            if (e.isConnectionLost())
                throw;
            MsgBox(QStringLiteral("テストに失敗しました。"), MB_ICONERROR);
        }
    }
    fraData->SetSQL(QStringLiteral("select * from ") + copy);
    fraData->Prepare();
    // Every row read before the copy is dropped.
    fraData->ShowOpened(fraData->DataQuery().open());
    pagGenerate->setCurrentWidget(tabLog);
}
