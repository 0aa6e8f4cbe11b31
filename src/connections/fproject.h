#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class IConnectionWindow;

/// The shown-database picker "表示データベース設定": which databases the tree of a connection
/// window shows when its filter is set to "設定". Kept as OBJECTTREE\<SID>, value "Database".
class TfrmProject : public QDialog {
    Q_OBJECT
public:
    /// Modal; true when the user confirmed a choice (then written). ProjectName is not used:
    /// the key is built from AOwner's SID. Throws the catalog error of GetDatabase. Any window
    /// working against a connection may ask (the editor frame does), so it takes the interface.
    static bool ShowWindow(IConnectionWindow* AOwner, const QString& ProjectName);

private:
    explicit TfrmProject(QWidget* parent);
    void btnOkClick();
    /// The checked names in list order.
    QStringList CheckedNames() const;

    QLabel* lblUserList = nullptr;
    QListWidget* chkDatabaseList = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
