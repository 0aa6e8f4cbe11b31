// The load and unload window on the sandbox, opened by the commands that open it and driven by
// clicks and keys: real files in the server's secure_file_priv folder, loaded back into empty
// copies and compared by CHECKSUM TABLE.
#include "connections/fobjectfixture.h"

#include "connections/fddlexec.h"
#include "core/imainwindow.h"
#include "core/loadhook.h"
#include "core/vloption.h"
#include "datatools/floader.h"
#include "db/dataset.h"
#include "privateserver.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <mysql.h>

using testsupport::Control;

namespace {

QPoint Caption(const QTreeWidget* list, QTreeWidgetItem* row)
{
    const QRect r = list->visualItemRect(row);
    return r.topLeft() + QPoint(12, r.height() / 2);
}

class LoaderWindow : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // Before the main window exists: it takes its load command from the hook.
        TfrmLoader::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ShowEveryNode();
        G_Option.TreeSort = 0;
        // A run that succeeds closes its execution window by itself.
        G_Option.CloseDDL = true;
        G_LoadOption = TLoadOption();
        m_folder = AdminValue(QStringLiteral("select @@global.secure_file_priv"));
        ASSERT_FALSE(m_folder.isEmpty()) << "the sandbox runs with --secure-file-priv";
        m_db = m_database + QStringLiteral("_l");
        CreateDatabase(m_db);
        const QString d = Quoted(m_db) + u'.';
        Admin(QStringLiteral("create table %1`t a` (id int primary key, s varchar(60), x double)").arg(d));
        Admin(QStringLiteral("insert into %1`t a` values (1, 'tab\\there', 1.5), (2, 'new\\nline \\\\ back', null), "
                             "(3, '日本語 \"q\" ''s''', -2), (4, '', 0), (5, null, 3)")
                  .arg(d));
        Admin(QStringLiteral("create table %1d (id int primary key, `desc` varchar(40), n int)").arg(d));
        Admin(QStringLiteral("insert into %1d values (1, 'a,b', 1), (2, 'c\"d', null), (3, 'e\\\\f', 3)").arg(d));
        Admin(QStringLiteral("create table %1plain (id int primary key, v text)").arg(d));
        Admin(QStringLiteral("insert into %1plain values (1, 'x'), (2, 'y|z'), (3, null)").arg(d));
        Admin(QStringLiteral("create index ix_plain on %1plain (v(10))").arg(d));
        Admin(QStringLiteral("create view %1v as select id from %1plain").arg(d));
        QString logonText;
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        // Room for the whole window: a click goes to what is on screen at its point.
        m_main->resize(1400, 1000);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    }
    void TearDown() override
    {
        // Their sessions end first, and with them the locks of the loads they did not commit.
        if (m_main)
            CloseConnectionWindows();
        if (!m_folder.isEmpty() && !m_db.isEmpty())
            for (const QString& f : QDir(m_folder).entryList({m_db + QStringLiteral(".*")}, QDir::Files))
                QFile::remove(m_folder + f);
        G_ShowLoadWindow = nullptr;
        ObjectWindowTest::TearDown();
    }

    TfrmLoader* LoaderOpen() const
    {
        for (QWidget* w : m_main->Windows())
            if (auto* l = qobject_cast<TfrmLoader*>(w))
                return l;
        return nullptr;
    }

    static QStringList Rows(const TvlListView* List)
    {
        QStringList out;
        for (int i = 0; i < List->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = List->topLevelItem(i);
            out << (row->text(1).isEmpty() || List->isColumnHidden(1) ? row->text(0) : row->text(0) + u'.' + row->text(1));
        }
        return out;
    }

    static void SelectRows(QTreeWidget* List, const std::function<bool(QTreeWidgetItem*)>& Wanted)
    {
        List->clearSelection();
        bool first = true;
        for (int i = 0; i < List->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = List->topLevelItem(i);
            if (!Wanted(row))
                continue;
            List->scrollToItem(row);
            QTest::mouseClick(List->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              Caption(List, row));
            first = false;
        }
    }

    static void Type(QWidget* Edit, const QString& Text)
    {
        Edit->setFocus();
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
    }

    static void Click(TvlRadioGroup* Group, int Index) { QTest::mouseClick(Group->Button(Index), Qt::LeftButton); }

    // Clicks 実行 and answers the dialogs with Buttons; their texts in order.
    // A statement that fails keeps the execution window open, and the click with it: the guard
    // fails the test with the window's log and closes the window.
    static QStringList Execute(TfrmLoader* W, const QStringList& Buttons)
    {
        testsupport::DialogAnswers answers(Buttons);
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&guard] {
            TfrmDDLExec* log = TfrmDDLExec::Current();
            if (!log || TfrmDDLExec::ErrorCount() == 0)
                return;
            guard.stop();
            ADD_FAILURE() << "a statement failed: " << Control<TvlMemo>(log, "txtLog")->text().toStdString();
            log->close();
        });
        guard.start(50);
        QTest::mouseClick(Control<QToolButton>(W, "btnExec"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == Buttons.size(); }, 30000));
        return answers.Texts;
    }

    // Through the window's own session: the program's sessions commit only when the user does.
    QString Checksum(TfrmLoader* W, const QString& Table) const
    {
        db::DataSet& ds = W->OwnerForm()->OpenSQL(QStringLiteral("checksum table ") + Quoted(m_db) + u'.' + Quoted(Table));
        return ds.isNull(0, 1) ? QStringLiteral("<null>") : ds.value(0, 1).toString();
    }

    // Loads File into an empty copy of Table through the load tab as a user fills it.
    void LoadIntoCopy(TfrmLoader* W, const QString& File, const QString& Table, const QString& Copy)
    {
        // On the window's session: a read view older than the table could not read it.
        W->OwnerForm()->ExecuteSQL(QStringLiteral("create table %1.%2 like %1.%3").arg(Quoted(m_db), Quoted(Copy), Quoted(Table)));
        Control<QTabWidget>(W, "pagLoader")->setCurrentWidget(Control<QWidget>(W, "tabLoad"));
        Type(Control<TvlStrEdit>(W, "txtDataFile"), File);
        Type(Control<QComboBox>(W, "cmbSchemaFrom"), m_db);
        Type(Control<QComboBox>(W, "cmbTableFrom"), Copy);
        const QStringList texts = Execute(W, {"Yes", "OK"});
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], QStringLiteral("ファイルの内容をデータベースに読み込みます。よろしいですか？"));
        // The rows wait for the window's commit, and the window says so: another session sees none.
        EXPECT_EQ(texts[1], QStringLiteral("読み込んだデータはまだ確定されていません。\nコミットすると確定し、ロールバックすると取り消されます。"));
        EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.%2").arg(Quoted(m_db), Quoted(Copy))), QStringLiteral("0"));
        EXPECT_EQ(Checksum(W, Copy), Checksum(W, Table)) << Table.toStdString() << " from " << File.toStdString();
    }

    // The window from the object list's pop-up menu with the three tables of the database selected.
    void OpenForEveryTable(TfrmObject* Obj, TfrmLoader*& Window)
    {
        ShowNode(Obj, {m_db, QStringLiteral("TABLE")});
        auto* list = Control<TvlListView>(Obj, "lstObject");
        SelectRows(list, [](QTreeWidgetItem*) { return true; });
        ASSERT_EQ(list->selectedItems().size(), 3);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), list->viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(list, &menuKey);
        auto* popup = Control<QMenu>(Obj, "mnuObject");
        QAction* load = nullptr;
        for (QAction* a : popup->actions())
            if (a->objectName() == QLatin1String("actLoad"))
                load = a;
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->text(), QStringLiteral("ロード(&L)"));
        ASSERT_TRUE(load->isEnabled());
        popup->close();
        load->trigger();
        Window = LoaderOpen();
    }

    QString m_folder;
    QString m_db;
};

TEST_F(LoaderWindow, Issue86_ThreeTablesFromTheObjectListUnloadAndLoadBackInTextAndCsv)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    TfrmLoader* w = nullptr;
    OpenForEveryTable(obj, w);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ロード - ") + m_server.user + QStringLiteral(" @ ") + obj->SID());
    EXPECT_EQ(Control<TvlStrEdit>(w, "txtSaveDir")->text(), m_folder);
    EXPECT_EQ(Control<TvlStrEdit>(w, "txtDataFile")->text(), m_folder);
    auto* target = Control<TvlListView>(w, "lstSelectTo");
    const QStringList tables{QStringLiteral("d"), QStringLiteral("plain"), QStringLiteral("t a")};
    QStringList expected;
    for (const QString& t : tables)
        expected << m_db + u'.' + t;
    ASSERT_EQ(Rows(target), expected);
    EXPECT_FALSE(Rows(Control<TvlListView>(w, "lstAllTo")).contains(expected[0]));

    for (const int format : {0, 1}) {
        SCOPED_TRACE(format == 0 ? "TEXT" : "CSV");
        const QString extension = format == 0 ? QStringLiteral(".txt") : QStringLiteral(".csv");
        Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabUnload"));
        Click(Control<TvlRadioGroup>(w, "rdoFormatTo"), format);
        EXPECT_EQ(Control<QGroupBox>(w, "grpCSVTo")->isVisible(), format == 1);
        if (format == 1) {
            Type(Control<TvlStrEdit>(w, "txtDelimiterTo"), QStringLiteral(","));
            Type(Control<TvlStrEdit>(w, "txtQuoteTo"), QStringLiteral("\""));
            Type(Control<TvlStrEdit>(w, "txtEscapeTo"), QStringLiteral("\\"));
        }
        const QStringList texts = Execute(w, {"Yes", "OK"});
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], QStringLiteral("データベースの内容をファイルに書き込みます。よろしいですか？"));
        EXPECT_EQ(texts[1], QStringLiteral("処理を完了しました。"));
        EXPECT_EQ(G_LoadOption.FormatTo, format);
        for (const QString& t : tables)
            EXPECT_TRUE(QFileInfo::exists(m_folder + m_db + u'.' + t + extension)) << t.toStdString();

        Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabLoad"));
        Click(Control<TvlRadioGroup>(w, "rdoFormatFrom"), format);
        if (format == 1) {
            Type(Control<TvlStrEdit>(w, "txtDelimiterFrom"), QStringLiteral(","));
            Type(Control<TvlStrEdit>(w, "txtQuoteFrom"), QStringLiteral("\""));
            Type(Control<TvlStrEdit>(w, "txtEscapeFrom"), QStringLiteral("\\"));
        }
        for (const QString& t : tables)
            LoadIntoCopy(w, m_folder + m_db + u'.' + t + extension, t, QStringLiteral("c%1 ").arg(format) + t);
    }

    // A data file whose path holds a quote.
    const QString quoted = m_folder + m_db + QStringLiteral(".it's.txt");
    ASSERT_TRUE(QFile::copy(m_folder + m_db + QStringLiteral(".t a.txt"), quoted));
    Control<TvlStrEdit>(w, "txtDelimiterFrom")->clear();
    Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabLoad"));
    Click(Control<TvlRadioGroup>(w, "rdoFormatFrom"), 0);
    LoadIntoCopy(w, quoted, QStringLiteral("t a"), QStringLiteral("quoted"));
    EXPECT_EQ(G_LoadOption.FormatFrom, 0);
}

// The server refuses to overwrite the first table's file. 中止 leaves the other two unwritten,
// 継続 writes them; either way the window says what was written, never that all went well.
TEST_F(LoaderWindow, Issue124_ARefusedUnloadIsReportedByWhatItWrote)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    TfrmLoader* w = nullptr;
    OpenForEveryTable(obj, w);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Rows(Control<TvlListView>(w, "lstSelectTo")).value(0), m_db + QStringLiteral(".d"));
    const QString taken = m_folder + m_db + QStringLiteral(".d.txt");
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
    }
    const QStringList others{m_folder + m_db + QStringLiteral(".plain.txt"), m_folder + m_db + QStringLiteral(".t a.txt")};
    Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabUnload"));
    const struct {
        const char* Button;
        QStringList Texts;
        bool Written;
    } runs[] = {
        {"btnCancel",
         {QStringLiteral("データベースの内容をファイルに書き込みます。よろしいですか？"), QStringLiteral("処理を中断しますか？"),
          QStringLiteral("処理を中断しました。\n3 件中 0 件のファイルを書き出しました。")},
         false},
        {"btnOK",
         {QStringLiteral("データベースの内容をファイルに書き込みます。よろしいですか？"),
          QStringLiteral("処理を終了しましたが、1 件のエラーがありました。\n3 件中 2 件のファイルを書き出しました。")},
         true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Button);
        // The user's answer to the stopped run, then 終了 once the rest has run.
        bool answered = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            TfrmDDLExec* log = TfrmDDLExec::Current();
            if (!log || TfrmDDLExec::ErrorCount() == 0)
                return;
            auto* close = Control<QPushButton>(log, "btnCancel");
            if (answered && close->text() == QStringLiteral("終了(&X)")) {
                QTest::mouseClick(close, Qt::LeftButton);
            } else if (!answered && Control<QPushButton>(log, "btnOK")->isEnabled()) {
                answered = true;
                QTest::mouseClick(Control<QPushButton>(log, run.Button), Qt::LeftButton);
            }
        });
        user.start(20);
        testsupport::DialogAnswers answers([](QWidget* Box) {
            const QString text = testsupport::MessageText(Box);
            testsupport::ClickButton(Box, text.endsWith(QStringLiteral("か？")) ? QStringLiteral("Yes") : QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QToolButton>(w, "btnExec"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == run.Texts.size() && !TfrmDDLExec::Current(); }, 30000))
            << answers.Texts.join(u'|').toStdString();
        EXPECT_EQ(answers.Texts, run.Texts);
        for (const QString& file : others)
            EXPECT_EQ(QFileInfo::exists(file), run.Written) << file.toStdString();
    }
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept\n"));
}

TEST_F(LoaderWindow, Issue86_ChecksRefuseAndNoRunsNothingFromTheMainMenu)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    QAction* menu = Control<QAction>(m_main.get(), "actAdminLoad");
    ASSERT_TRUE(menu->isEnabled());
    menu->trigger();
    TfrmLoader* w = LoaderOpen();
    ASSERT_NE(w, nullptr);
    auto* target = Control<TvlListView>(w, "lstSelectTo");
    auto* all = Control<TvlListView>(w, "lstAllTo");
    EXPECT_EQ(target->topLevelItemCount(), 0);

    QStringList texts = Execute(w, {"OK"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringLiteral("オブジェクトを選択して下さい。"));
    EXPECT_EQ(w->focusWidget(), all);

    // The table by a double click; a full-width delimiter.
    SelectRows(all, [&](QTreeWidgetItem* r) { return r->text(0) == m_db && r->text(1) == QLatin1String("d"); });
    QTest::mouseDClick(all->viewport(), Qt::LeftButton, {}, Caption(all, all->selectedItems().value(0)));
    ASSERT_EQ(Rows(target), QStringList{m_db + QStringLiteral(".d")});
    auto* delimiter = Control<TvlStrEdit>(w, "txtDelimiterTo");
    // As an input method commits it.
    Type(delimiter, QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("、"));
    QCoreApplication::sendEvent(delimiter, &commit);
    ASSERT_EQ(delimiter->text(), QStringLiteral("、"));
    texts = Execute(w, {"OK"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringLiteral("列の区切り文字は1バイト文字を入力して下さい。"));
    EXPECT_EQ(w->focusWidget(), delimiter);

    // No: nothing stored, nothing written.
    Type(delimiter, QStringLiteral(";"));
    texts = Execute(w, {"No"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(G_LoadOption.DelimiterTo, QString());
    EXPECT_FALSE(QFileInfo::exists(m_folder + m_db + QStringLiteral(".d.txt")));

    // The load tab checks its own entries only.
    Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabLoad"));
    Control<TvlStrEdit>(w, "txtDataFile")->clear();
    texts = Execute(w, {"OK"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringLiteral("データファイルを選択して下さい。"));

    // カラム指定 on the unload tab: columns b-first order by moving them one by one.
    Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabUnload"));
    Type(delimiter, QString());
    // By the keyboard this time: focus on the button, then the space bar.
    QAbstractButton* columnsMode = Control<TvlRadioGroup>(w, "rdoOutput")->Button(1);
    columnsMode->setFocus();
    QTest::keyClick(columnsMode, Qt::Key_Space);
    EXPECT_TRUE(Control<QGroupBox>(w, "grpColumnTo")->isVisible());
    Type(Control<QComboBox>(w, "cmbSchemaTo"), m_db);
    Type(Control<QComboBox>(w, "cmbTableTo"), QStringLiteral("d"));
    ASSERT_EQ(Rows(all), (QStringList{"id", "desc", "n"}));
    for (const char* column : {"n", "desc"}) {
        SelectRows(all, [&](QTreeWidgetItem* r) { return r->text(0) == QLatin1String(column); });
        all->setFocus();
        QTest::keyClick(all, Qt::Key_Return);
    }
    ASSERT_EQ(Rows(target), (QStringList{"n", "desc"}));
    texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    QFile file(m_folder + m_db + QStringLiteral(".d.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("1\ta,b\n\\N\tc\"d\n3\te\\\\f\n"));
}

TEST_F(LoaderWindow, Issue86_PreselectedTablesAndViewsStayAnIndexIsDroppedAndASecondCallRaisesTheWindow)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    // The database node lists every kind of object.
    ShowNode(obj, {m_db});
    auto* list = Control<TvlListView>(obj, "lstObject");
    SelectRows(list, [](QTreeWidgetItem* r) {
        return r->text(0) == QLatin1String("v") || r->text(0) == QLatin1String("ix_plain") || r->text(0) == QLatin1String("plain");
    });
    ASSERT_EQ(list->selectedItems().size(), 3);
    const auto loadCommand = [&] {
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), list->viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(list, &menuKey);
        auto* popup = Control<QMenu>(obj, "mnuObject");
        popup->close();
        for (QAction* a : popup->actions())
            if (a->objectName() == QLatin1String("actLoad"))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    QAction* load = loadCommand();
    ASSERT_NE(load, nullptr);
    ASSERT_TRUE(load->isEnabled());
    // The remembered CSV format shows its group at once.
    G_LoadOption.FormatTo = 1;
    load->trigger();
    TfrmLoader* w = LoaderOpen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rows(Control<TvlListView>(w, "lstSelectTo")), (QStringList{m_db + ".plain", m_db + ".v"}));
    const QStringList rest = Rows(Control<TvlListView>(w, "lstAllTo"));
    EXPECT_FALSE(rest.contains(m_db + ".v") || rest.contains(m_db + ".plain"));
    EXPECT_TRUE(rest.contains(m_db + ".t a"));
    EXPECT_TRUE(Control<QGroupBox>(w, "grpCSVTo")->isVisible());

    load->trigger();
    int open = 0;
    for (QWidget* x : m_main->Windows())
        open += qobject_cast<TfrmLoader*>(x) != nullptr;
    EXPECT_EQ(open, 1);

    // Not on a managed service.
    obj->SetFlavour(false, false, false, true);
    EXPECT_FALSE(loadCommand()->isEnabled());
}

TEST_F(LoaderWindow, Issue86_AServerWithoutAFileFolderRefusesEveryUnload)
{
    const TPrivateServer server(false);
    if (server.Missing())
        GTEST_SKIP() << server.Error().toStdString();
    ASSERT_EQ(server.Error(), QString());
    TfrmObject* obj = TfrmObject::Create(m_main.get(), TPrivateServer::User(), TPrivateServer::Password(),
                                         QStringLiteral("127.0.0.1"), server.Port(), TPrivateServer::Database(),
                                         QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    ASSERT_NE(obj, nullptr);
    Control<QAction>(m_main.get(), "actAdminLoad")->trigger();
    TfrmLoader* w = LoaderOpen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<TvlStrEdit>(w, "txtSaveDir")->text(), QString());
    auto* all = Control<TvlListView>(w, "lstAllTo");
    SelectRows(all, [](QTreeWidgetItem* r) { return r->text(0) == QLatin1String("mysql") && r->text(1) == QLatin1String("db"); });
    QTest::mouseClick(Control<QAbstractButton>(w, "btnInsTo"), Qt::LeftButton);
    ASSERT_EQ(Rows(Control<TvlListView>(w, "lstSelectTo")), QStringList{"mysql.db"});
    const QStringList texts = Execute(w, {"OK"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringLiteral("保存先ディレクトリ名を入力して下さい。"));
    CloseConnectionWindows();
}

TEST_F(LoaderWindow, Issue86_SwitchingTheConnectionReadsTheOtherServersFolder)
{
    const TPrivateServer server(true);
    if (server.Missing())
        GTEST_SKIP() << server.Error().toStdString();
    ASSERT_EQ(server.Error(), QString());
    TfrmObject* first = OpenWindow();
    ASSERT_NE(first, nullptr);
    TfrmObject* second = TfrmObject::Create(m_main.get(), TPrivateServer::User(), TPrivateServer::Password(),
                                            QStringLiteral("127.0.0.1"), server.Port(), TPrivateServer::Database(),
                                            QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    ASSERT_NE(second, nullptr);
    TfrmLoader* w = TfrmLoader::ShowWindow(first, QString(), QString());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<TvlStrEdit>(w, "txtSaveDir")->text(), m_folder);
    auto* combo = Control<QComboBox>(w, "cmbDBName");
    ASSERT_EQ(combo->count(), 2);
    const int other = combo->currentIndex() == 0 ? 1 : 0;
    combo->setFocus();
    QTest::keyClick(combo, other == 1 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentIndex(), other);
    EXPECT_EQ(w->OwnerForm(), second);
    EXPECT_EQ(Control<TvlStrEdit>(w, "txtSaveDir")->text(), server.FileFolder());
    EXPECT_EQ(Control<TvlStrEdit>(w, "txtDataFile")->text(), server.FileFolder());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ロード - ") + TPrivateServer::User() + QStringLiteral(" @ ") + second->SID());
    EXPECT_FALSE(Rows(Control<TvlListView>(w, "lstAllTo")).contains(m_db + ".plain"));
    CloseConnectionWindows();
}

}  // namespace

// A load of lines the server takes only with warnings (too few fields, text in a number, a
// duplicate key, a value too long, too many fields), after a line skipped: the execution log
// gives the server's account of the rows and every warning with the line of the file it is about,
// as a second session loading the same file is told; the run does not end as a plain success,
// and its window stays open although a run without errors closes it.
TEST_F(LoaderWindow, Issue135_ALoadReportsEveryWarningWithTheLineOfTheFile)
{
    const QString file = m_folder + m_db + QStringLiteral(".warn.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("id\ts\n1\tok\n2\nabc\tx\n1\tdup\n3\tyyyyyyyyyyyyyyyyyyyyyyyy\n4\tfine\textra\n5\tlast\n");
    }
    Admin(QStringLiteral("create table %1.lw (id int primary key, s varchar(10))").arg(Quoted(m_db)));
    Admin(QStringLiteral("create table %1.lw2 like %1.lw").arg(Quoted(m_db)));
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    Control<QAction>(m_main.get(), "actAdminLoad")->trigger();
    TfrmLoader* w = LoaderOpen();
    ASSERT_NE(w, nullptr);
    Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabLoad"));
    Type(Control<TvlStrEdit>(w, "txtDataFile"), file);
    Type(Control<QComboBox>(w, "cmbSchemaFrom"), m_db);
    Type(Control<QComboBox>(w, "cmbTableFrom"), QStringLiteral("lw"));
    Type(Control<QLineEdit>(w, "txtLineIgnore"), QStringLiteral("1"));

    // The click runs the load and waits in the execution window's loop until that window
    // closes: the log is read there, once the run's summary stands in it, and the window closed.
    testsupport::DialogAnswers answers({"Yes", "OK"});
    QString log;
    bool closed = false;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        TfrmDDLExec* exec = TfrmDDLExec::Current();
        if (!exec)
            return;
        auto* button = Control<QPushButton>(exec, "btnCancel");
        log = Control<TvlMemo>(exec, "txtLog")->text();
        if (TfrmDDLExec::ErrorCount() > 0)
            ADD_FAILURE() << "the load failed: " << log.toStdString();
        else if (button->text() != QStringLiteral("終了(&X)"))
            return;
        reader.stop();
        closed = true;
        QTest::mouseClick(button, Qt::LeftButton);
    });
    reader.start(50);
    QTest::mouseClick(Control<QToolButton>(w, "btnExec"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 2; }, 30000));
    // The window was still open for the user after the run ended.
    EXPECT_TRUE(closed);

    // The judge: the same load on a session of its own, and what the server tells it.
    testsupport::AdminSession judge(m_db);
    ASSERT_EQ(judge.Exec(QStringLiteral("load data infile %1 ignore into table lw2 ignore 1 lines").arg(judge.Literal(file))),
              QString());
    const QString info = QString::fromUtf8(mysql_info(judge.Handle()));
    const testsupport::Rows warnings = judge.Query(QStringLiteral("show warnings"));
    // Too few fields, text in a number, a duplicate, a value too long, too many fields.
    ASSERT_EQ(warnings.size(), 5u) << info.toStdString();
    QStringList expected;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        ASSERT_EQ(judge.Exec(QStringLiteral("get diagnostics condition %1 @row = ROW_NUMBER").arg(i + 1)), QString());
        const int row = judge.Value(QStringLiteral("select @row")).toInt();
        // The server counts rows from the first line it does not skip.
        const QString where = row > 0 ? QStringLiteral("%1 行目").arg(row + 1) : QStringLiteral("行番号なし");
        // A message that names the table names the judge's copy.
        const QString message = QString(*warnings[i][2]).replace(QStringLiteral("`lw2`"), QStringLiteral("`lw`"));
        expected << QStringLiteral("  %1: %2 %3 %4").arg(where, *warnings[i][0], *warnings[i][1], message);
    }
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << "missing: " << line.toStdString() << "\nlog:\n" << log.toStdString();
    // The duplicate is named by its line too, where the server says which.
    EXPECT_TRUE(lines.contains(QStringLiteral("  5 行目: Warning 1062 Duplicate entry '1' for key 'PRIMARY'")))
        << log.toStdString();
    EXPECT_EQ(info, QStringLiteral("Records: 7  Deleted: 0  Skipped: 1  Warnings: 5"));
    EXPECT_TRUE(lines.contains(QStringLiteral("読み込んだ行: 7 行（追加 6 行、置き換え 0 行、重複でスキップ 1 行）")))
        << log.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("警告: 5 件")));
    EXPECT_TRUE(log.contains(QStringLiteral("スクリプト実行が完了しましたが、警告があります。\nエラー: 0 件\n警告: 5 件\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("スクリプト実行が完了しました。")));
    // The rows are those the server kept for the judge, and the session's own warning limit is back.
    db::DataSet& mine = w->OwnerForm()->OpenSQL(QStringLiteral("select group_concat(id, ':', s order by id) from %1.lw").arg(Quoted(m_db)));
    const QString rows = mine.value(0, 0).toString();
    EXPECT_EQ(rows, judge.Value(QStringLiteral("select group_concat(id, ':', s order by id) from lw2")));
    EXPECT_EQ(w->OwnerForm()->OpenSQL(QStringLiteral("select @@session.max_error_count")).value(0, 0).toString(),
              QStringLiteral("64"));
}

// A load the server refuses (a file outside its file folder) reads nothing: though the window's
// session holds an open transaction (it has read, with autocommit off), the window does not say
// that read data waits for a commit. The server is asked, not the transaction flag.
TEST_F(LoaderWindow, Issue146_ARefusedLoadDoesNotSayDataWaitsForACommit)
{
    Admin(QStringLiteral("create table %1.lr (id int primary key, s varchar(10))").arg(Quoted(m_db)));
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    Control<QAction>(m_main.get(), "actAdminLoad")->trigger();
    TfrmLoader* w = LoaderOpen();
    ASSERT_NE(w, nullptr);
    w->OwnerForm()->OpenSQL(QStringLiteral("select count(*) from %1.lr").arg(Quoted(m_db)));
    ASSERT_TRUE(w->OwnerForm()->dbsMain().inTransaction());
    Control<QTabWidget>(w, "pagLoader")->setCurrentWidget(Control<QWidget>(w, "tabLoad"));
    Type(Control<TvlStrEdit>(w, "txtDataFile"), QStringLiteral("/nonexistent-vlm146/lr.txt"));
    Type(Control<QComboBox>(w, "cmbSchemaFrom"), m_db);
    Type(Control<QComboBox>(w, "cmbTableFrom"), QStringLiteral("lr"));

    // Past the failed statement, then 終了 once the run has ended.
    bool answered = false;
    int errors = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        TfrmDDLExec* log = TfrmDDLExec::Current();
        if (!log || TfrmDDLExec::ErrorCount() == 0)
            return;
        errors = TfrmDDLExec::ErrorCount();
        auto* close = Control<QPushButton>(log, "btnCancel");
        if (close->text() == QStringLiteral("終了(&X)"))
            QTest::mouseClick(close, Qt::LeftButton);
        else if (!answered && Control<QPushButton>(log, "btnOK")->isEnabled()) {
            answered = true;
            QTest::mouseClick(Control<QPushButton>(log, "btnOK"), Qt::LeftButton);
        }
    });
    user.start(20);
    testsupport::DialogAnswers answers([](QWidget* Box) {
        const QString text = testsupport::MessageText(Box);
        testsupport::ClickButton(Box, text.endsWith(QStringLiteral("か？")) ? QStringLiteral("Yes") : QStringLiteral("OK"));
    });
    QTest::mouseClick(Control<QToolButton>(w, "btnExec"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Answered() >= 1 && !TfrmDDLExec::Current(); }, 30000));
    EXPECT_EQ(errors, 1) << "the server refused the load";
    EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("ファイルの内容をデータベースに読み込みます。よろしいですか？")});
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.lr").arg(Quoted(m_db))), QStringLiteral("0"));
}
