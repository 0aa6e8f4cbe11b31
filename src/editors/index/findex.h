#pragma once

#include "connections/objectwindows.h"
#include "core/vloption.h"
#include "editors/common/objectwindow.h"
#include "editors/index/indexdefinition.h"

#include <QStringList>

#include <exception>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QIODevice;
class QLabel;
class QListWidget;
class QMenu;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfraMemo;
class TfrmObject;
class TvlComboBox;
class TvlNameCombo;
class TvlNameEdit;
class TvlStrEdit;

/// The window of one index of a table: normal (BTREE or HASH, ascending or descending parts,
/// prefix lengths), functional, fulltext or spatial, with uniqueness, visibility and comment.
/// A change to an existing index is applied as one ALTER TABLE that drops and adds it, so an
/// add the server refuses leaves the old index. Interface thread only.
class TfrmIndex : public TvlObjectForm {
    Q_OBJECT
public:
    /// Opens index ObjectName of Database.TableName (ObjectName empty: a new index). A window of
    /// the same index and connection is brought to the front and EAbort thrown; an index the
    /// catalog does not hold throws EAbort after its message.
    static TfrmIndex* Create(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
                             TOpenMode OpenMode, const QString& TableName);
    /// The index's CREATE INDEX statement, CR LF lines, through WriteScriptText. An index the
    /// catalog does not hold writes nothing. CopySchema and CopyTable (both set) put the index
    /// on that table instead, for the script of a table's copy.
    static void GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream,
                          const QString& TableName, const QString& CopySchema = QString(),
                          const QString& CopyTable = QString());
    /// Readies GetScript for Objects: the indexes of every schema holding more than one of them
    /// are read at once.
    static std::shared_ptr<void> PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects);
    /// The server gates of the builders for the owner's connection.
    static TIndexServer ServerOf(TfrmObject& AOwner);
    /// Registers the class with the connection window's factory (type codes 47 and 116).
    static void Register();

    static QString CaptionFor(const QString& Database, const QString& TableName, const QString& ObjectName,
                              const QString& SID);

    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// The index as the controls hold it.
    TIndexDef Definition() const;
    /// The create statement of Definition(), schema prefix by the window's source mode.
    QStringList BuildCreateScript() const;
    QStringList BuildDropScript() const;
    bool NeedsCreateScript() const;
    int SelectedIndexType() const;
    void UpdateActions() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void pagObjectChange() override;
    void actDeleteExecute() override;

private:
    TfrmIndex(TfrmObject& AOwner, const QString& Database, const QString& ObjectName, TOpenMode OpenMode,
              const QString& TableName);
    void BuildForm();
    void BuildActions();
    void PrepareQueries();
    void LoadDefinition();
    void LoadTableColumns(bool KeepIndexColumns);
    void UpdateStorageTypeChoice();
    void BuildTypeList();
    bool PlainListCase() const;
    QListWidget* IndexList() const;
    void cmbIndexTypeSelect(bool BySender);
    void cmbTableNameExit();
    void OnChange();
    void btnInsClick();
    void btnDelClick();
    void actPrintExecute();
    void actSaveExecute();
    void AddPart(QListWidget* List, const TIndexPart& Part);

    QWidget* pnlDB = nullptr;
    TvlNameCombo* cmbSchema = nullptr;
    QWidget* tabDefine = nullptr;
    QWidget* tabSource = nullptr;
    TfraMemo* fraSourceMemo = nullptr;
    TvlNameCombo* cmbTableOwner = nullptr;
    TvlNameCombo* cmbTableName = nullptr;
    TvlComboBox* cmbIndexType = nullptr;
    QCheckBox* chkUnique = nullptr;
    QCheckBox* chkVisibility = nullptr;
    TvlStrEdit* txtComment = nullptr;
    QWidget* rdoTreeHash = nullptr;
    QButtonGroup* FTreeHash = nullptr;
    QStackedWidget* pagIndexType = nullptr;
    QWidget* tabNormal = nullptr;
    QWidget* tabFunc = nullptr;
    QWidget* tabSpatial = nullptr;
    QLabel* lblIdxCol = nullptr;
    QListWidget* lstTabCol = nullptr;
    QToolButton* btnIns = nullptr;
    QToolButton* btnDel = nullptr;
    TvlStrEdit* txtTFind = nullptr;
    QToolButton* btnTFind = nullptr;
    QListWidget* lstIdxColCheck = nullptr;
    QListWidget* lstIdxCol = nullptr;
    TfraMemo* fraFuncMemo = nullptr;
    TvlComboBox* cmbSpatialCol = nullptr;
    QMenu* popOutput = nullptr;

    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;

    QString FTableName;
    TIndexServer FServer;
    /// The definition last read from the catalog: the "before" of a change.
    TIndexDef FLoaded;
    /// What the controls and the source page held once loaded: a compile of the same has
    /// nothing to send.
    TIndexDef FShownDef;
    QString FShownText;
    /// Schema and table of the last column load.
    QString FColSchema;
    QString FColTable;
    bool FLoading = false;
};
