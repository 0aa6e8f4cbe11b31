#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class TfrmPerform;

/// "システム統計履歴の削除": the modal choice of the snapshot files to delete. Interface thread
/// only.
class TfrmStatList : public QDialog {
    Q_OBJECT
public:
    /// Lists S (snapshot names, oldest first) by their dates as AOwner reads them, none checked.
    /// On 削除 Marked gets one entry per name of S, true where its line was checked, and the
    /// result is true; on 閉じる nothing is marked and the result is false.
    static bool ShowWindow(TfrmPerform* AOwner, const QStringList& S, QList<bool>& Marked);

private:
    TfrmStatList(TfrmPerform* AOwner, const QStringList& S);

    QLabel* lblMessage = nullptr;
    QListWidget* lstLog = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnExit = nullptr;
};
