#pragma once

#include <QDialog>
#include <QStringList>

class IConnectionWindow;
class QListWidget;
class QToolBar;
class QToolButton;
class TvlNameCombo;
class TvlStrEdit;

/// The table picker: the tables and views of one schema, filtered by kind and by a
/// case-sensitive find text. Modal, created and freed inside ShowWindow. Interface thread only.
class TfrmTableList : public QDialog {
    Q_OBJECT
public:
    /// On OK appends one entry per selected name, in list order: "db.name" while a database is
    /// selected, else the bare name; names are never quoted. Throws the catalog query's error.
    static void ShowWindow(IConnectionWindow* AOwner, QStringList& TableList);

    /// The list again from the catalog (also on the reload message WM_RELOAD).
    void RefreshList();
    /// The catalog query for the kind buttons' states.
    static QString TableListSQL(bool Tables, bool Views, bool MariaDB);
    void btnKindClick(QToolButton* Clicked);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    TfrmTableList(IConnectionWindow* AOwner, QWidget* Parent);
    void BuildControls();
    void RestoreLayout();
    void SaveLayout();

    IConnectionWindow* FOwner;
    QStringList FFieldType;
    QWidget* pnlPersonalColor = nullptr;
    TvlNameCombo* cmbDatabase = nullptr;
    TvlStrEdit* txtFindTable = nullptr;
    QToolBar* tolCmd = nullptr;
    QToolButton* btnOk = nullptr;
    QToolButton* btnExit = nullptr;
    QToolButton* btnTable = nullptr;
    QToolButton* btnView = nullptr;
    QListWidget* lstTable = nullptr;
};
