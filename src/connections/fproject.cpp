#include "connections/fproject.h"

#include "core/iconnectionwindow.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "ui/vlui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmProject::TfrmProject(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProject"));
    setWindowTitle(QStringLiteral("表示データベース設定"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    VL_NAMED(lblUserList, new QLabel(QStringLiteral("表示するデータベース"), this));
    VL_NAMED(chkDatabaseList, new QListWidget(this));
    chkDatabaseList->setSortingEnabled(true);
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("OK"), this));
    btnOk->setDefault(true);
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addWidget(lblUserList);
    layout->addWidget(chkDatabaseList, 1);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmProject::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 360);
    setFixedSize(size());
}

QStringList TfrmProject::CheckedNames() const
{
    QStringList names;
    for (int i = 0; i < chkDatabaseList->count(); ++i) {
        if (chkDatabaseList->item(i)->checkState() == Qt::Checked)
            names << chkDatabaseList->item(i)->text();
    }
    return names;
}

void TfrmProject::btnOkClick()
{
    if (CheckedNames().isEmpty()) {
        MsgBox(QStringLiteral("表示するデータベースを最低一つは選択して下さい。"), MB_ICONWARNING | MB_OK);
        chkDatabaseList->setFocus();
        return;
    }
    accept();
}

bool TfrmProject::ShowWindow(IConnectionWindow* AOwner, const QString&)
{
    TfrmProject dlg(AOwner->Widget());
    QStringList names;
    AOwner->GetDatabase(names);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, dlg.chkDatabaseList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    const QString key = ObjectTreeKey(AOwner->SID());
    if (G_Registry && G_Registry->KeyExists(key) && G_Registry->OpenKey(key, false)) {
        const QStringList lines = G_Registry->GetString(QStringLiteral("Database"), QString())
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        G_Registry->CloseKey();
        for (int i = 0; i < dlg.chkDatabaseList->count(); ++i) {
            QListWidgetItem* item = dlg.chkDatabaseList->item(i);
            if (lines.contains(item->text(), Qt::CaseSensitive))
                item->setCheckState(Qt::Checked);
        }
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (G_Registry && G_Registry->OpenKey(key, true)) {
        QString value;
        for (const QString& name : dlg.CheckedNames())
            value += name + QStringLiteral("\r\n");
        G_Registry->WriteString(QStringLiteral("Database"), value);
        G_Registry->CloseKey();
    }
    return true;
}
