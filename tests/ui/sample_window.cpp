// A sample object window on the window base, for the screenshot in docs/. Not a test:
// run it under xvfb-run with the output file as argument.
#include "core/conmgr.h"
#include "core/vlstatusbar.h"
#include "fakes.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>

// The constructor builds every widget with a Qt parent or hands it to a layout or tab widget that
// takes it over, so deleting the form frees them all. It reads the colours of its owner's
// connection, so that connection must already be registered in G_ConectionMgr when the form is
// created.
class TfrmSample : public TvlForm {
public:
    explicit TfrmSample(QObject* AOwner) : TvlForm(AOwner)
    {
        setWindowTitle(QStringLiteral("テーブル定義 - sales.受注明細"));
        auto* layout = new QVBoxLayout(this);
        auto* header = new QLabel(QStringLiteral("  root @ sales/127.0.0.1:3306"), this);
        // A label lets its parent's background show through unless this is set; without it the
        // connection colour put into the palette below would not be seen.
        header->setAutoFillBackground(true);
        QPalette p = header->palette();
        p.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(OwnerForm()->MYSID())));
        p.setColor(QPalette::WindowText, ColorToQColor(G_ConectionMgr->L_fncGetForegroundColor(OwnerForm()->MYSID())));
        header->setPalette(p);
        layout->addWidget(header);

        auto* form = new QFormLayout;
        auto* cmbDatabase = new TvlComboBox(this);
        cmbDatabase->addItems({QStringLiteral("sales"), QStringLiteral("stock")});
        auto* txtName = new TvlStrEdit(this);
        txtName->setText(QStringLiteral("受注明細"));
        auto* txtComment = new TvlStrEdit(this);
        txtComment->setText(QStringLiteral("受注ごとの明細行"));
        auto* txtRows = new TvlNumEdit(this);
        txtRows->SetValueInt(1200);
        form->addRow(QStringLiteral("データベース"), cmbDatabase);
        form->addRow(QStringLiteral("テーブル名"), txtName);
        form->addRow(QStringLiteral("コメント"), txtComment);
        form->addRow(QStringLiteral("行数"), txtRows);
        layout->addLayout(form);

        auto* pagObject = new QTabWidget(this);
        auto* lstColumn = new TvlListView(pagObject);
        lstColumn->setColumnCount(4);
        lstColumn->setHeaderLabels({QStringLiteral("カラム名"), QStringLiteral("データ型"),
                                    QStringLiteral("長さ"), QStringLiteral("コメント")});
        // Columns count from zero, so 2 is the length column; its heading is aligned like the
        // cells added below it.
        lstColumn->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        const QList<QStringList> rows{
            {QStringLiteral("受注番号"), QStringLiteral("int"), QStringLiteral("11"), QStringLiteral("主キー")},
            {QStringLiteral("明細番号"), QStringLiteral("smallint"), QStringLiteral("6"), QStringLiteral("")},
            {QStringLiteral("商品コード"), QStringLiteral("varchar"), QStringLiteral("20"), QStringLiteral("商品マスタ参照")},
            {QStringLiteral("数量"), QStringLiteral("decimal"), QStringLiteral("1,200"), QStringLiteral("")},
            {QStringLiteral("備考"), QStringLiteral("varchar"), QStringLiteral("900"), QStringLiteral("全角文字可")}};
        for (const QStringList& r : rows) {
            // Building the item with the list as parent also appends it and makes the list its
            // owner. The four strings of a row fill columns 0 to 3, so each row must keep the
            // order of the header labels.
            auto* item = new QTreeWidgetItem(lstColumn, r);
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Comes after the loop, so the click on the length column acts on a list that already
        // holds its five rows.
        lstColumn->ColumnClick(2);
        pagObject->addTab(lstColumn, QStringLiteral("カラム"));
        // These pages have no parent here; addTab gives them to the tab widget.
        pagObject->addTab(new QWidget, QStringLiteral("インデックス"));
        pagObject->addTab(new QWidget, QStringLiteral("DDL"));
        // The stretch of 1 gives the tabs the spare height when the window grows, while the rows
        // above and below keep theirs.
        layout->addWidget(pagObject, 1);

        auto* options = new QGroupBox(QStringLiteral("オプション"), this);
        auto* row = new QHBoxLayout(options);
        auto* chkTemporary = new TvlCheckBox(QStringLiteral("一時テーブル"), options);
        auto* rdoInnoDB = new TvlRadioButton(QStringLiteral("InnoDB"), options);
        rdoInnoDB->setChecked(true);
        // Both radio buttons have the group box as parent, which makes them exclusive: checking
        // this one would clear InnoDB. The check box beside them stays independent.
        auto* rdoMyISAM = new TvlRadioButton(QStringLiteral("MyISAM"), options);
        row->addWidget(chkTemporary);
        row->addWidget(rdoInnoDB);
        row->addWidget(rdoMyISAM);
        row->addStretch();
        layout->addWidget(options);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    // Must exist before the connections are added and the form asks for their colours.
    G_ConectionMgr = new TvlConectionMgr;
    FakeMainWindow main;
    main.setWindowTitle(QStringLiteral("Velmora for MySQL"));
    // Each connection takes its own session handle. The same handle goes to L_fncAddConnection
    // below, and the form later looks its colours up by it.
    FakeConnection sales(TvlConectionMgr::L_fncNewSessionHandle(), QStringLiteral("sales"));
    FakeConnection stock(TvlConectionMgr::L_fncNewSessionHandle(), QStringLiteral("stock"));
    G_ConectionMgr->L_fncAddConnection(QStringLiteral("root"), QStringLiteral("sales"), 0xE0F0C0, sales.MYSID());
    G_ConectionMgr->L_fncAddConnection(QStringLiteral("root"), QStringLiteral("stock"), 0xC0D8F8, stock.MYSID());
    main.AddConnection(&sales, QStringLiteral("root @ sales/127.0.0.1:3306"));
    main.AddConnection(&stock, QStringLiteral("root @ stock/127.0.0.1:3306"));

    auto* form = new TfrmSample(&sales);
    form->ComboBoxDBNameDrawItem(main.Combo);
    QMdiSubWindow* sub = main.Mdi->addSubWindow(form);
    form->CreateTaskButton();
    form->SetObjType(46);
    form->SetTaskCaption(QStringLiteral("受注明細テーブルの定義を編集します"));
    sub->resize(640, 480);
    auto* bar = new TvlStatusBar;
    main.setStatusBar(bar);
    // AddPanel returns the panel that SetPanelText then fills, so the order of these two lines is
    // the order of the panels.
    bar->SetPanelText(bar->AddPanel(220), QStringLiteral("接続: root @ sales"));
    bar->SetPanelText(bar->AddPanel(0), QStringLiteral("Escキーで中断できます"));
    main.resize(780, 620);
    main.show();
    sub->show();

    // Stays 1 unless the picture is really saved, so the exit code reports failure if the loop
    // ends in some other way.
    int rc = 1;
    // The timer can fire only once exec runs, which leaves half a second for the windows to be
    // laid out and painted before the grab.
    QTimer::singleShot(500, [&] {
        rc = main.grab().save(out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    // The MDI window has become the form's parent and would delete it at the end of main, but by
    // then the connection manager and the connections are gone. Deleting it here keeps them alive
    // for its destructor.
    delete form;
    delete G_ConectionMgr;
    return rc;
}
