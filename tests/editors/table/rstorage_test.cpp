#include "editors/table/rstorage.h"

#include "connections/fobjectfixture.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"
#include "ui/vlgrid.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::Control;

// The storage frame on a table window stand-in (a TvlForm of the table type) whose connection
// window is a real one on the sandbox's scratch database.
class Issue39Storage : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_con = OpenWindow();
        ASSERT_NE(m_con, nullptr);
        G_Option.ShowStorageSource = true;
        G_Option.flgCallFromTbl = false;
    }
    void TearDown() override
    {
        m_owner.reset();
        ObjectWindowTest::TearDown();
    }

    TfraStorage* Load(const QString& table, bool isNew = false)
    {
        m_owner = std::make_unique<TvlForm>(m_con);
        m_owner->SetObjType(otTable);
        m_owner->SetIsNew(isNew);
        m_owner->resize(900, 500);
        auto* frame = new TfraStorage(m_owner.get(), m_owner.get());
        auto* layout = new QVBoxLayout(m_owner.get());
        layout->addWidget(frame);
        frame->Init(m_database, table, isNew);
        if (!isNew)
            frame->ShowDefine();
        frame->Save();
        m_owner->SetModified(false);
        return frame;
    }

    QString CreateText(const QString& table)
    {
        auto ds = m_admin.openDataSet(QStringLiteral("show create table ") + Quoted(m_database) + u'.' + Quoted(table));
        return ds->value(0, 1).toString();
    }
    // The server's own partition clause, read independently of the frame's parser.
    QString PartitionClause(const QString& table)
    {
        const QString text = CreateText(table);
        const qsizetype at = text.indexOf(QLatin1String("PARTITION BY"));
        return at < 0 ? QString() : text.mid(at);
    }
    // Runs "create table <name> (<columns>)" with the frame's CREATE lines.
    void CreateFromFrame(TfraStorage* frame, const QString& name, const QString& columns)
    {
        QStringList lines;
        frame->GetSourceCreate(lines);
        Admin(QStringLiteral("create table ") + Quoted(m_database) + u'.' + name + QStringLiteral(" (") + columns + ")\n"
              + lines.join(u'\n'));
    }
    static QStringList Column(TvlStringGrid* g, int col)
    {
        QStringList out;
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(col, r);
        return out;
    }

    TfrmObject* m_con = nullptr;
    std::unique_ptr<TvlForm> m_owner;
};

TEST_F(Issue39Storage, EachKindLoadsAndItsCreateGivesTheSameClause)
{
    struct Case {
        const char* name;
        const char* clause;
        const char* caption;
        QStringList partitions;  // grid column 0, the trailing empty row included
        int subRows;             // subpartition rows (trailing empty row included)
    };
    const QString empty;
    const Case cases[] = {
        {"t_range", "partition by range(year(d)) (partition p0 values less than (2000) comment 'old', partition p1 values less than maxvalue)",
         "レンジパーティション", {"p0", "p1", empty}, 1},
        {"t_list", "partition by list(id) (partition a values in (1,2), partition b values in (3))", "リストパーティション", {"a", "b", empty}, 1},
        {"t_hash", "partition by hash(id) (partition p0, partition p1, partition p2)", "ハッシュパーティション", {"p0", "p1", "p2", empty}, 1},
        {"t_lhash", "partition by linear hash(id) (partition p0, partition p1)", "リニアハッシュパーティション", {"p0", "p1", empty}, 1},
        {"t_key", "partition by key(id) (partition p0, partition p1)", "キーパーティション", {"p0", "p1", empty}, 1},
        {"t_lkey", "partition by linear key(id) (partition p0, partition p1)", "リニアキーパーティション", {"p0", "p1", empty}, 1},
        {"t_rhash", "partition by range(year(d)) subpartition by hash(id) (partition p0 values less than (2000) (subpartition s0, subpartition s1), partition p1 values less than maxvalue (subpartition s2, subpartition s3))",
         "レンジ・ハッシュパーティション", {"p0", "p1", empty}, 5},
        {"t_rlkey", "partition by range(year(d)) subpartition by linear key(id) (partition p0 values less than (2000) (subpartition s0, subpartition s1), partition p1 values less than maxvalue (subpartition s2, subpartition s3))",
         "レンジ・リニアキーパーティション", {"p0", "p1", empty}, 5},
        {"t_lkeysub", "partition by list(id) subpartition by key(id) (partition a values in (1,2) (subpartition a1, subpartition a2), partition b values in (3) (subpartition b1, subpartition b2))",
         "リスト・キーパーティション", {"a", "b", empty}, 5},
    };
    const QString columns = QStringLiteral("id int, d date");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        Admin(QStringLiteral("create table ") + Quoted(m_database) + u'.' + name + " (" + columns + ") " + QString::fromUtf8(c.clause));
        TfraStorage* frame = Load(name);
        EXPECT_EQ(Control<TvlComboBox>(frame, "cmbStorageType")->currentText(), QString::fromUtf8(c.caption));
        EXPECT_EQ(Column(frame->grdPartition, 0), c.partitions);
        EXPECT_EQ(frame->grdSubPartition->RowCount() - 1, c.subRows);
        EXPECT_FALSE(frame->IsCreate());
        CreateFromFrame(frame, name + "_copy", columns);
        EXPECT_EQ(PartitionClause(name + "_copy").toStdString(), PartitionClause(name).toStdString());
        EXPECT_FALSE(PartitionClause(name).isEmpty());
    }
    // The bounds as the catalog holds them, and the load ordinals.
    TfraStorage* frame = Load(QStringLiteral("t_range"));
    EXPECT_EQ(Column(frame->grdPartition, 1), (QStringList{"2000", "MAXVALUE", QString()}));
    EXPECT_EQ(frame->grdPartition->Cells(7, 1), QStringLiteral("old"));
    EXPECT_EQ(frame->grdPartition->Objects(0, 2).toInt(), 2);
    EXPECT_EQ(frame->grdPartition->horizontalHeaderItem(1)->text(), QStringLiteral("上限値"));
    frame = Load(QStringLiteral("t_lkeysub"));
    EXPECT_EQ(frame->grdPartition->horizontalHeaderItem(1)->text(), QStringLiteral("値リスト"));
    EXPECT_EQ(Column(frame->grdSubPartition, 1), (QStringList{"a1", "a2", "b1", "b2", QString()}));
}

TEST_F(Issue39Storage, UnmodelledPartitioningAndALineBrokenCharsetSurviveACreate)
{
    Admin(QStringLiteral("create table ") + Quoted(m_database) + QStringLiteral(".rc (a int, b varchar(10)) partition by range columns(a, b)"
                         " (partition p0 values less than (10, 'm'), partition p1 values less than (maxvalue, maxvalue))"));
    TfraStorage* frame = Load(QStringLiteral("rc"));
    m_owner->show();
    EXPECT_EQ(frame->cmbStorageType->currentText(), QStringLiteral("標準"));
    auto* raw = Control<QPlainTextEdit>(frame, "txtRawPartition");
    EXPECT_TRUE(raw->isVisible());
    EXPECT_TRUE(raw->isReadOnly());
    EXPECT_TRUE(raw->toPlainText().contains(QLatin1String("COLUMNS")));
    CreateFromFrame(frame, QStringLiteral("rc_copy"), QStringLiteral("a int, b varchar(10)"));
    EXPECT_EQ(PartitionClause(QStringLiteral("rc_copy")).toStdString(), PartitionClause(QStringLiteral("rc")).toStdString());

    Admin(QStringLiteral("create table ") + Quoted(m_database) + QStringLiteral(".l1 (id int) default charset = latin1 partition by hash(id) partitions 2"));
    // MariaDB writes COLLATE after the character set; the line break straight after the name
    // (MySQL's form) is covered by the parser's own cases.
    frame = Load(QStringLiteral("l1"));
    EXPECT_EQ(frame->cmbTblCharacterset->currentText(), QStringLiteral("latin1"));
    CreateFromFrame(frame, QStringLiteral("l1_copy"), QStringLiteral("id int"));
    EXPECT_TRUE(CreateText(QStringLiteral("l1_copy")).contains(QLatin1String("DEFAULT CHARSET=latin1")));
}

TEST_F(Issue39Storage, NewTableLinesEngineAndSamplePages)
{
    const QString schemaCharset = AdminValue(QStringLiteral("select default_character_set_name from information_schema.schemata where schema_name = '")
                                             + m_database + "'");
    ASSERT_FALSE(schemaCharset.isEmpty());
    TfraStorage* frame = Load(QStringLiteral("newone"), true);
    QStringList lines;
    frame->GetSourceCreate(lines);
    // The statistics boxes cannot say "the server's default": unticked and untouched, they
    // write nothing.
    EXPECT_EQ(lines, (QStringList{"engine = InnoDB", "character set = " + schemaCharset, "key_block_size = 0"}));

    // Another engine, chosen from the keyboard.
    m_owner->show();
    frame->cmbTblEngine->setFocus();
    QTest::keyClick(frame->cmbTblEngine, Qt::Key_Down, Qt::AltModifier);
    frame->cmbTblEngine->setCurrentIndex(1);
    EXPECT_FALSE(frame->chkStatsPersistent->isEnabled());
    EXPECT_FALSE(frame->txtStatsSamplePages->isEnabled());
    EXPECT_TRUE(m_owner->Modified());
    lines.clear();
    frame->GetSourceAlterN(lines);
    EXPECT_EQ(lines, (QStringList{"engine = MyISAM", "character set = " + schemaCharset, "key_block_size = 0"}));

    // Off, a shown window writes nothing; script output only with its own option.
    G_Option.ShowStorageSource = false;
    lines.clear();
    frame->GetSourceCreate(lines);
    EXPECT_TRUE(lines.isEmpty());
    m_owner->SourceMode = smText;
    G_ScriptOption.Storage = false;
    frame->GetSourceCreate(lines);
    EXPECT_TRUE(lines.isEmpty());
    G_ScriptOption.Storage = true;
    frame->GetSourceCreate(lines);
    EXPECT_EQ(lines.value(0), QStringLiteral("engine = MyISAM"));

    G_Option.ShowStorageSource = true;
    Admin(QStringLiteral("create table ") + Quoted(m_database) + QStringLiteral(".sp (id int) engine = InnoDB stats_persistent = 1 stats_sample_pages = 25"));
    frame = Load(QStringLiteral("sp"));
    EXPECT_EQ(frame->txtStatsSamplePages->text(), QStringLiteral("25"));
    EXPECT_TRUE(frame->chkStatsPersistent->isChecked());
    lines.clear();
    frame->GetSourceAlterN(lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("stats_sample_pages = 25")));
    EXPECT_TRUE(lines.contains(QStringLiteral("stats_persistent = 1")));
}

TEST_F(Issue39Storage, IsCreateByTheKindOfChange)
{
    Admin(QStringLiteral("create table ") + Quoted(m_database) + QStringLiteral(".rh (id int, d date) partition by range(year(d)) subpartition by hash(id) subpartitions 2"
                         " (partition p0 values less than (2000), partition p1 values less than (2010), partition p2 values less than maxvalue)"));
    struct Case {
        const char* name;
        std::function<void(TfraStorage*)> change;
        bool create;
    };
    const Case cases[] = {
        {"comment", [](TfraStorage* f) { f->grdPartition->SetEditText(7, 1, QStringLiteral("note")); }, false},
        {"name", [](TfraStorage* f) { f->grdPartition->SetEditText(0, 2, QStringLiteral("mid")); }, false},
        {"subpartition name", [](TfraStorage* f) { f->grdSubPartition->SetEditText(1, 1, QStringLiteral("x0")); }, false},
        {"delete", [](TfraStorage* f) {
             f->grdPartition->FocusCell(0, 2);
             QTest::mouseClick(f->btnPartDel, Qt::LeftButton);
         }, true},
        {"insert", [](TfraStorage* f) {
             f->grdPartition->FocusCell(0, 2);
             QTest::mouseClick(f->btnPartIns, Qt::LeftButton);
             f->grdPartition->SetEditText(0, 2, QStringLiteral("pm"));
             f->grdPartition->SetEditText(1, 2, QStringLiteral("2005"));
         }, true},
        {"bound", [](TfraStorage* f) { f->grdPartition->SetEditText(1, 2, QStringLiteral("2011")); }, true},
        {"moved subpartition", [](TfraStorage* f) { f->grdSubPartition->SetEditText(0, 1, QStringLiteral("p1")); }, true},
        {"expression", [](TfraStorage* f) { f->txtSubPartExpression->setText(QStringLiteral("id + 1")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfraStorage* frame = Load(QStringLiteral("rh"));
        m_owner->show();
        c.change(frame);
        EXPECT_EQ(frame->IsCreate(), c.create);
        EXPECT_TRUE(m_owner->Modified());
    }
}

TEST_F(Issue39Storage, KindChangeClearsAndTheStoredKindComesBack)
{
    Admin(QStringLiteral("create table ") + Quoted(m_database) + QStringLiteral(".rk (id int, d date) partition by range(year(d))"
                         " (partition p0 values less than (2000), partition p1 values less than maxvalue)"));
    TfraStorage* frame = Load(QStringLiteral("rk"));
    m_owner->show();
    // The option lists keep the partitions.
    frame->cmbKeyBlockSize->setCurrentIndex(3);
    EXPECT_EQ(Column(frame->grdPartition, 0), (QStringList{"p0", "p1", QString()}));
    EXPECT_EQ(frame->KeyBlockSizeText(), QStringLiteral("4"));
    EXPECT_TRUE(m_owner->Modified());
    EXPECT_TRUE(frame->IsCreate());
    frame->cmbKeyBlockSize->setCurrentIndex(0);

    frame->cmbStorageType->setCurrentText(QStringLiteral("ハッシュパーティション"));
    EXPECT_EQ(frame->grdPartition->RowCount(), 2);
    EXPECT_TRUE(frame->txtPartExpression->text().isEmpty());
    EXPECT_TRUE(frame->IsCreate());
    frame->cmbStorageType->setCurrentText(QStringLiteral("レンジパーティション"));
    EXPECT_EQ(Column(frame->grdPartition, 0), (QStringList{"p0", "p1", QString()}));
    EXPECT_EQ(frame->txtPartExpression->text(), QStringLiteral("year(`d`)"));
    EXPECT_FALSE(frame->IsCreate());
}

TEST_F(Issue39Storage, CheckMessagesInOrder)
{
    TfraStorage* frame = Load(QStringLiteral("fresh"), true);
    m_owner->show();
    QApplication::setActiveWindow(m_owner.get());
    frame->cmbStorageType->setCurrentText(QStringLiteral("レンジ・ハッシュパーティション"));
    EXPECT_TRUE(frame->grdSubPartition->isVisible());
    TvlStringGrid* part = frame->grdPartition;
    TvlStringGrid* sub = frame->grdSubPartition;
    struct Step {
        std::function<void()> fix;  // brings the frame to the state of this step
        const char* message;
        QWidget* focus;
    };
    const Step steps[] = {
        {[] {}, "パーティション列名/式を指定して下さい。", frame->txtPartExpression},
        {[&] { frame->txtPartExpression->setText(QStringLiteral("year(d)")); }, "パーティションを１つ以上指定して下さい。", part},
        {[&] { part->SetEditText(1, 1, QStringLiteral("1999")); }, "パーティション名を指定して下さい。", part},
        {[&] {
             part->SetEditText(0, 1, QStringLiteral("p0"));
             part->SetEditText(1, 1, QString());
         }, "上限値を指定して下さい。", part},
        {[&] { part->SetEditText(1, 1, QStringLiteral("2000")); }, "サブパーティション列名/式を指定して下さい。", frame->txtSubPartExpression},
        // MariaDB keeps no comment on a partition with subpartitions.
        {[&] {
             frame->txtSubPartExpression->setText(QStringLiteral("id"));
             part->SetEditText(7, 1, QStringLiteral("c"));
         }, "パーティション p0 のコメントは保存できません。", part},
        {[&] {
             part->SetEditText(7, 1, QString());
             sub->SetEditText(1, 1, QStringLiteral("s0"));
         }, "パーティション名を指定して下さい。", sub},
        {[&] {
             sub->SetEditText(0, 1, QStringLiteral("p0"));
             sub->SetEditText(1, 1, QString());
             sub->SetEditText(7, 1, QStringLiteral("c"));
         }, "サブパーティション名を指定して下さい。", sub},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        s.fix();
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        EXPECT_FALSE(frame->Check());
        EXPECT_TRUE(seen.contains(QString::fromUtf8(s.message))) << seen.toStdString();
        QWidget* focus = m_owner->focusWidget();
        EXPECT_TRUE(focus == s.focus || s.focus->isAncestorOf(focus)) << (focus ? focus->objectName().toStdString() : "none");
    }
    sub->SetEditText(1, 1, QStringLiteral("s0"));
    EXPECT_TRUE(frame->Check());
    // The partition with its subpartition, created on the server.
    Admin(QStringLiteral("create table ") + Quoted(m_database) + ".fresh (id int, d date) "
          + [&] { QStringList l; frame->GetSourceAlterP(l); return l.join(u'\n'); }());
    EXPECT_TRUE(PartitionClause(QStringLiteral("fresh")).contains(QLatin1String("SUBPARTITION `s0`")));
}

TEST_F(Issue39Storage, TypingANameFillsMaxvalueForRangeAndNotForList)
{
    G_Option.UseUpperName = false;
    TfraStorage* frame = Load(QStringLiteral("typed"), true);
    m_owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_owner.get()));
    for (const char* caption : {"レンジパーティション", "リストパーティション"}) {
        SCOPED_TRACE(caption);
        frame->cmbStorageType->setCurrentText(QString::fromUtf8(caption));
        frame->txtPartExpression->setText(QStringLiteral("id"));
        TvlStringGrid* g = frame->grdPartition;
        g->setFocus();
        g->FocusCell(0, 1);
        QTest::keyClicks(g->focusWidget() ? g->focusWidget() : g, QStringLiteral("P0"));
        QTest::keyClick(g->focusWidget() ? g->focusWidget() : g, Qt::Key_Return);
        EXPECT_EQ(g->Cells(0, 1), QStringLiteral("p0")) << "names are typed in lower case";
        EXPECT_EQ(g->RowCount(), 3);
        const bool range = frame->SelectedStorageType() == ptRange;
        EXPECT_EQ(g->Cells(1, 1), range ? QStringLiteral("maxvalue") : QString());
        QString seen;
        if (!range)
            testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        EXPECT_EQ(frame->Check(), range);
        if (!range) {
            EXPECT_TRUE(seen.contains(QStringLiteral("値リストを指定して下さい。")));
        }
    }
    // The delete button on a single row deletes nothing but marks the window modified.
    frame->cmbStorageType->setCurrentText(QStringLiteral("ハッシュパーティション"));
    m_owner->SetModified(false);
    ASSERT_EQ(frame->grdPartition->RowCount(), 2);
    QTest::mouseClick(frame->btnPartDel, Qt::LeftButton);
    EXPECT_EQ(frame->grdPartition->RowCount(), 2);
    EXPECT_TRUE(m_owner->Modified());
    EXPECT_TRUE(frame->btnField->isEnabled());
}

// While the table is new its statistics columns (and a hash partition's bound) are painted in the
// button colour; an existing table's are not.
TEST_F(Issue39Storage, NewTableGreysTheColumnsNobodyTypesInto)
{
    Admin(QStringLiteral("create table ") + Quoted(m_database) + QStringLiteral(".gr (id int) partition by range(id)"
                         " (partition p0 values less than (10), partition p1 values less than maxvalue)"));
    const auto cellColour = [](TvlStringGrid* g, int col) {
        const QRect r = g->visualRect(g->model()->index(0, col - g->FixedCols()));
        return g->viewport()->grab().toImage().pixelColor(r.topLeft() + QPoint(3, 3));
    };
    struct Case { const char* name; bool isNew; const char* kind; QList<int> grey, plain; };
    const Case cases[] = {
        {"new, range", true, "レンジパーティション", {2, 6}, {0, 1}},
        {"new, hash", true, "ハッシュパーティション", {1, 2, 6}, {0}},
        {"existing, range", false, nullptr, {}, {0, 1, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfraStorage* frame = Load(c.isNew ? QStringLiteral("fresh") : QStringLiteral("gr"), c.isNew);
        m_owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_owner.get()));
        if (c.kind)
            frame->cmbStorageType->setCurrentText(QString::fromUtf8(c.kind));
        TvlStringGrid* g = frame->grdPartition;
        g->SetCells(0, 1, QStringLiteral("p0"));
        QApplication::processEvents();
        const QColor button = frame->palette().button().color();
        for (int col : c.grey)
            EXPECT_EQ(cellColour(g, col), button) << col;
        for (int col : c.plain)
            EXPECT_NE(cellColour(g, col), button) << col;
    }
}

// The column buttons open the column chooser on the frame's table: the expression's columns come
// in chosen, the choice comes back quoted where the server needs it, and Cancel keeps the text.
TEST_F(Issue39Storage, ColumnButtonsChooseTheExpressionColumns)
{
    Admin(QStringLiteral("create table ") + Quoted(m_database)
          + QStringLiteral(".cols (id int, `d d` date, k int) partition by range(id) subpartition by hash(k) "
                           "(partition p0 values less than (10) (subpartition s0, subpartition s1))"));
    G_Option.UseUpperName = false;
    TfraStorage* frame = Load(QStringLiteral("cols"));
    m_owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_owner.get()));
    // Typed by hand: the server's own text quotes every name, which the chooser does not match.
    frame->txtPartExpression->setText(QStringLiteral("id"));
    frame->txtSubPartExpression->setText(QStringLiteral("k"));

    struct Case {
        const char* button;
        TvlStrEdit* edit;
        QStringList chosenBefore;
        QStringList offered;
        QString after;
    };
    const Case cases[] = {
        {"btnField", frame->txtPartExpression, {"id"}, {"d d", "k"}, QStringLiteral("id, `d d`")},
        {"btnSubField", frame->txtSubPartExpression, {"k"}, {"id", "d d"}, QStringLiteral("k, `d d`")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = Control<QToolButton>(frame, c.button);
        ASSERT_TRUE(button->isEnabled());
        QStringList chosen, offered;
        testsupport::AnswerModal([&](QWidget* dialog) {
            auto* select = Control<QListWidget>(dialog, "lstSelect");
            auto* all = Control<QListWidget>(dialog, "lstAll");
            for (int i = 0; i < select->count(); ++i)
                chosen << select->item(i)->text();
            for (int i = 0; i < all->count(); ++i)
                offered << all->item(i)->text();
            for (int i = 0; i < all->count(); ++i)
                all->item(i)->setSelected(all->item(i)->text() == QStringLiteral("d d"));
            QTest::mouseClick(Control<QToolButton>(dialog, "btnIns"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnSelect"), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(chosen, c.chosenBefore);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(c.edit->text(), c.after);
        EXPECT_TRUE(m_owner->Modified());

        // Taking a column away, then Cancel: the expression stays as it was.
        testsupport::AnswerModal([&](QWidget* dialog) {
            QTest::mouseClick(Control<QToolButton>(dialog, "btnDelAll"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnExit"), Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), c.after);
    }
}
