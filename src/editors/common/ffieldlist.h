#pragma once

#include <QDialog>
#include <QStringList>

class IConnectionWindow;
class QListWidget;
class QToolBar;
class QToolButton;
class QPushButton;
class TvlStrEdit;

/// The column chooser: splits the columns of one table or view into those shown (left) and
/// the others (right). Modal, created and freed inside ShowWindow. Interface thread only.
class TfrmFieldList : public QDialog {
    Q_OBJECT
public:
    /// On OK with at least one column chosen, FieldList becomes the chosen names in their order;
    /// otherwise it stays. A column counts as chosen when FieldList holds its name or its
    /// QuoteIdentifierIfNeeded form; when every column is chosen, all are offered unchosen.
    /// Throws the catalog query's error.
    static void ShowWindow(IConnectionWindow* AOwner, const QString& Schema, const QString& TableName,
                           QStringList& FieldList);

    void btnInsClick();
    void btnDelClick();
    void btnInsAllClick();
    void btnDelAllClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    explicit TfrmFieldList(QWidget* Parent);
    void BuildControls();
    void RestoreLayout();
    void SaveLayout();
    static void MoveSelected(QListWidget* From, QListWidget* To);
    static void MoveAll(QListWidget* From, QListWidget* To);

    QListWidget* lstSelect = nullptr;
    QListWidget* lstAll = nullptr;
    QToolBar* tolInsDel = nullptr;
    QToolButton* btnInsAll = nullptr;
    QToolButton* btnIns = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnDelAll = nullptr;
    TvlStrEdit* txtSFind = nullptr;
    QToolButton* btnSFind = nullptr;
    TvlStrEdit* txtAFind = nullptr;
    QToolButton* btnAFind = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnExit = nullptr;
};
