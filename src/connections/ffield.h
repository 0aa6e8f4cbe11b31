#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QComboBox;
class TvlNameCombo;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;
class TfrmObject;
class TvlListView;

/// The table and column browser of one connection window: lists a schema's tables and views
/// and the columns of the chosen tables, and copies names and statement skeletons. One per
/// connection window, hidden when closed and destroyed with it.
class TfrmField : public QWidget {
    Q_OBJECT
public:
    /// Creates or reuses AOwner's browser, positions it on TableSchema and TableName (either
    /// may be empty) and shows it.
    static TfrmField* ShowWindow(TfrmObject& AOwner, const QString& TableSchema, const QString& TableName);
    /// ShowWindow on the object the active control names: an editor's selected text (schema.table
    /// or a table of the login database), a list's selected row (name, schema); else none.
    static TfrmField* ShowFromControl(TfrmObject& AOwner, QWidget* Active);
    /// The browser of AOwner; null before the first ShowWindow.
    static TfrmField* FieldWindow(const TfrmObject& AOwner);
    ~TfrmField() override;

    /// A column type as the browser shows it: "decimal(10, 2) unsigned", "enum('a','b')".
    static QString FormatColumnType(const QString& ColumnType);

    void LoadTableList();
    void LoadColumnList();
    void CopyNames();
    void CopySelect();
    void CopyInsert();
    void CopyUpdate();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit TfrmField(TfrmObject& AOwner);
    void BuildForm();
    void RestoreWindowSize();
    void SaveWindowSize();
    void chkButtonClick(QToolButton* Sender);
    void SelectOwner(const QString& Schema);
    bool FindTable(const QString& TableName);
    /// Whether a table or column name passes a find box's text.
    static bool FindMatches(const QString& Name, const QString& Find);
    QStringList SelectedTables() const;
    QStringList SelectedColumns() const;
    /// Asks an alias for each table; false on Cancel.
    bool AskAliases(const QStringList& Tables, QStringList& Aliases) const;
    /// The selected columns joined by ",", qualified by the tables' aliases.
    QString ColumnList(const QStringList& Tables, const QStringList& Aliases) const;
    QString SchemaPrefix() const;
    void SetClipboard(const QString& Text);

    TfrmObject* FOwner;
    QToolButton* btnCopy = nullptr;
    QToolButton* btnExit = nullptr;
    QToolButton* btnTable = nullptr;
    QToolButton* btnView = nullptr;
    TvlNameCombo* cmbOwner = nullptr;
    QLineEdit* txtFindTable = nullptr;
    QLineEdit* txtFindColumn = nullptr;
    QListWidget* lstTable = nullptr;
    TvlListView* lstColumn = nullptr;
    QMenu* popField = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuCopySelect = nullptr;
    QAction* mnuCopyInsert = nullptr;
    QAction* mnuCopyUpdate = nullptr;
    /// The list that had the focus last: the copy acts on it.
    QWidget* FActiveList = nullptr;
    /// The table list's width, applied when the window is first shown.
    int FTableWidth = 180;
    /// The frame was fitted on the screen once the window manager had framed the window.
    bool FFramed = false;
};
