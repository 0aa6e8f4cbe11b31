#include "sqlexec/fsqlbldconnect.h"

#include "core/imainwindow.h"
#include "core/vlhelp.h"
#include "sqlexec/vlsqldesigner.h"
#include "ui/vlctrls.h"
#include "ui/vlradiogroup.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

constexpr int kHelpContext = 51100;

}  // namespace

TfrmSQLBldConnect::TfrmSQLBldConnect(TvlSQLDesigner* Designer, int Connect)
    : QDialog(MainWindow() ? MainWindow()->Widget() : nullptr), FDesigner(Designer), FConnect(Connect)
{
    setObjectName(QStringLiteral("frmSQLBldConnect"));
    setWindowTitle(QStringLiteral("結合"));
    setFixedSize(532, 193);
    SetHelpContext(this, kHelpContext);

    const auto group = [this](const char* Name, int Left, TvlComboBox*& Combo, TvlCheckBox*& Full, const char* ComboName,
                              const char* FullName) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QLatin1String(Name));
        box->setGeometry(Left, 8, 213, 125);
        Combo = new TvlComboBox(box);
        Combo->setObjectName(QLatin1String(ComboName));
        Combo->setEditable(false);
        Combo->setMaxVisibleItems(20);
        Combo->setGeometry(12, 17, 189, 20);
        Full = new TvlCheckBox(QStringLiteral("全行表示"), box);
        Full->setObjectName(QLatin1String(FullName));
        Full->setGeometry(12, 48, 97, 17);
        // Kept, not shown: an outer join read from the SQL passes the dialog unchanged.
        Full->hide();
        return box;
    };
    grpTable1 = group("grpTable1", 16, cmbColumn1, chkLeftFull, "cmbColumn1", "chkLeftFull");
    rdoConnectType = new TvlRadioGroup(QStringLiteral(" 結合条件 "),
                                       {QStringLiteral("＝"), QStringLiteral("＞"), QStringLiteral(">="),
                                        QStringLiteral("＜"), QStringLiteral("<="), QStringLiteral("!=")},
                                       1, this);
    rdoConnectType->setObjectName(QStringLiteral("rdoConnectType"));
    rdoConnectType->setGeometry(232, 8, 73, 125);
    grpTable2 = group("grpTable2", 308, cmbColumn2, chkRightFull, "cmbColumn2", "chkRightFull");
    connect(chkLeftFull, &QCheckBox::toggled, this, [this](bool On) {
        if (On)
            chkRightFull->setChecked(false);
    });
    connect(chkRightFull, &QCheckBox::toggled, this, [this](bool On) {
        if (On)
            chkLeftFull->setChecked(false);
    });

    const auto button = [this](const char* Name, const QString& Text, int Left) {
        auto* b = new QPushButton(Text, this);
        b->setObjectName(QLatin1String(Name));
        b->setGeometry(Left, 152, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    btnOk = button("btnOk", QStringLiteral("OK"), 109);
    btnOk->setDefault(true);
    btnDelete = button("btnDelete", QStringLiteral("削除"), 189);
    btnCancel = button("btnCancel", QStringLiteral("キャンセル"), 269);
    btnHelp = button("btnHelp", QStringLiteral("ヘルプ"), 349);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        FDesigner->DeleteConnect(FConnect);
        FConnect = -1;
        accept();
    });
    connect(btnHelp, &QPushButton::clicked, this, [] { HelpContext(kHelpContext); });
    setTabOrder(grpTable1, rdoConnectType);
    setTabOrder(rdoConnectType, grpTable2);
    setTabOrder(grpTable2, btnOk);
    setTabOrder(btnOk, btnDelete);
    setTabOrder(btnDelete, btnCancel);
    setTabOrder(btnCancel, btnHelp);
    ReadConnect();
}

void TfrmSQLBldConnect::ReadConnect()
{
    const TvlSQLDesign& design = FDesigner->Design();
    const TvlSQLBuildConnect& c = design.Connects()[size_t(FConnect)];
    const auto fill = [](QGroupBox* Group, TvlComboBox* Combo, const TvlSQLBuildTable& Table, const QString& Column) {
        Group->setTitle(QStringLiteral(" ") + Table.TableName + QStringLiteral(" の列選択 "));
        for (const TvlSQLBuildItem& item : Table.Items) {
            if (item.Name != u"*")
                Combo->addItem(item.Name);
        }
        Combo->setCurrentIndex(Combo->findText(Column, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    };
    fill(grpTable1, cmbColumn1, design.Tables()[size_t(c.FromTable)], c.FromColumn);
    fill(grpTable2, cmbColumn2, design.Tables()[size_t(c.ToTable)], c.ToColumn);
    rdoConnectType->SetItemIndex(int(c.ConnectType));
    chkLeftFull->setChecked(c.JoinType == jtLeftOuter);
    chkRightFull->setChecked(c.JoinType == jtRightOuter);
}

void TfrmSQLBldConnect::WriteConnect()
{
    TvlSQLBuildJoinType join = jtInner;
    if (chkLeftFull->isChecked())
        join = jtLeftOuter;
    if (chkRightFull->isChecked())
        join = jtRightOuter;
    FDesigner->SetConnect(FConnect, TvlSQLBuildConnectType(std::max(0, rdoConnectType->ItemIndex())), join,
                          cmbColumn1->currentText(), cmbColumn2->currentText());
}

bool TfrmSQLBldConnect::ShowWindow(TvlSQLDesigner* Designer, int Connect)
{
    TfrmSQLBldConnect dialog(Designer, Connect);
    if (dialog.parentWidget())
        dialog.move(dialog.parentWidget()->geometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (dialog.FConnect >= 0)
        dialog.WriteConnect();
    return true;
}
