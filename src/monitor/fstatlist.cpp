/*
 * Runs a modal dialog that shows one checkable line per snapshot name and hands the ticks back by
 * position. The lines are created in the order of the given names and read back in that same
 * order, which is what ties a tick to its file. The caller does the deleting; the dialog just
 * reports the choice.
 */
#include "monitor/fstatlist.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "monitor/fperform.h"
#include "ui/vlui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

bool TfrmStatList::ShowWindow(TfrmPerform* AOwner, const QStringList& S, QList<bool>& Marked)
{
    // Emptied before the dialog runs, so a closed dialog leaves no entries from an earlier call
    // behind.
    Marked.clear();
    TfrmStatList dialog(AOwner, S);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Line i stands for S[i]: with three names and the second one checked, Marked becomes false,
    // true, false.
    for (int i = 0; i < dialog.lstLog->count(); ++i)
        Marked << (dialog.lstLog->item(i)->checkState() == Qt::Checked);
    return true;
}

TfrmStatList::TfrmStatList(TfrmPerform* AOwner, const QStringList& S)
    : QDialog(MainWindow() ? MainWindow()->Widget() : AOwner)
{
    setObjectName(QStringLiteral("frmStatList"));
    setWindowTitle(QStringLiteral("システム統計履歴の削除"));
    setWindowIcon(ImageIcon(87));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* column = new QVBoxLayout(this);
    VL_NAMED(lblMessage, new QLabel(QStringLiteral("削除したい履歴にチェックを入れ、削除ボタンを押してください。"), this));
    column->addWidget(lblMessage);
    VL_NAMED(lstLog, new QListWidget(this));
    for (const QString& name : S) {
        // Passing lstLog to the constructor appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(AOwner->FileNameToDate(name), lstLog);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    column->addWidget(lstLog, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    VL_NAMED(btnDelete, new QPushButton(QStringLiteral("削除(&D)"), this));
    VL_NAMED(btnExit, new QPushButton(QStringLiteral("閉じる(&X)"), this));
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnExit);
    column->addLayout(buttons);
    connect(btnDelete, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // As wide as its message in the program's font needs, never narrower than it was designed.
    setFixedSize(std::max(360, sizeHint().width()), 320);
}
