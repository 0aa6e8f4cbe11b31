#pragma once

#include "connections/objectwindows.h"
#include "editors/index/constdefinition.h"
#include "editors/common/objectwindow.h"

#include <QStringList>

#include <exception>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QIODevice;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfraMemo;
class TfrmObject;
class TvlComboBox;
class TvlNameCombo;
class TvlNameEdit;
class TvlStrEdit;

/// The window of one constraint of a table: PRIMARY KEY, UNIQUE, FOREIGN KEY or (from 8.0.16)
/// CHECK. A change is one ALTER TABLE holding the drop and the add; a foreign key of the same
/// name, which the server will not drop and add in one statement, is added back as it was when
/// its new definition fails. Interface thread only.
class TfrmConst : public TvlObjectForm {
    Q_OBJECT
public:
    static TfrmConst* Create(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
                             const QString& TableName);
    /// The constraint's ADD CONSTRAINT statement through WriteScriptText; nothing for a
    /// constraint the catalog does not hold.
    static void GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream,
                          const QString& TableName);
    /// Readies GetScript for Objects: the constraints of every schema holding more than one of
    /// them are read at once.
    static std::shared_ptr<void> PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects);
    /// Registers the class with the connection window's factory (type code 67).
    static void Register();
    static QString CaptionFor(const QString& Database, const QString& TableName, const QString& ObjectName,
                              const QString& SID);

    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    TConstDef Definition() const;
    QStringList BuildCreateScript() const;
    bool ModifiedChkEnable() const { return FModifiedChkEnable; }
    void UpdateActions() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    /// The window's one page: LoadDefinition.
    void pagObjectChange() override;
    void actDeleteExecute() override;

private:
    TfrmConst(TfrmObject& AOwner, const QString& Database, const QString& ObjectName, const QString& TableName);
    void BuildForm();
    void BuildActions();
    void LoadDefinition();
    void LoadTableColumns();
    void LoadIndexColumns();
    void UpdateStorageTypeChoice();
    void cmbConstTypeChange();
    void cmbTableNameExit();
    void FillForeignGrid(const QStringList& RefColumns, const QStringList& Columns);
    void cmbRefSchemaExit();
    void OnChange();
    void AddColumns(bool All);
    void RemoveColumns(bool All);
    /// Whether the enforced box applies: CHECK constraints on servers with ALTER CONSTRAINT.
    bool EnforceShown() const;
    /// The statement that gives the loaded column-level CHECK the clause Clause (none: drops
    /// it); empty, after a message naming the constraint, when the server's text lacks it.
    QStringList ColumnCheckScript(const QString& Clause);

    TvlNameCombo* cmbSchema = nullptr;
    QWidget* tabDefine = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QWidget* pnlObj = nullptr;
    TvlNameCombo* cmbTableName = nullptr;
    TvlComboBox* cmbConstType = nullptr;
    QWidget* rdoTreeHash = nullptr;
    QButtonGroup* FTreeHash = nullptr;
    QStackedWidget* pagType = nullptr;
    QWidget* tabPrimary = nullptr;
    QWidget* tabUnique = nullptr;
    QWidget* tabForeign = nullptr;
    QWidget* tabCheck = nullptr;
    QWidget* pnlIndex = nullptr;
    QListWidget* lstTabCol = nullptr;
    QListWidget* lstIdxCol = nullptr;
    QToolButton* btnInsAll = nullptr;
    QToolButton* btnIns = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnDelAll = nullptr;
    TvlStrEdit* txtTFind = nullptr;
    QToolButton* btnTFind = nullptr;
    TvlNameCombo* cmbRefSchema = nullptr;
    TvlNameCombo* cmbRefTable = nullptr;
    TvlNameCombo* cmbRefIndex = nullptr;
    QComboBox* cmbOnUpdate = nullptr;
    QComboBox* cmbOnDelete = nullptr;
    QTableWidget* grdForeign = nullptr;
    TfraMemo* fraMemo = nullptr;

    QString FTableName;
    int FDBVerEx = 0;
    /// MariaDB: CHECK constraints dropped with DROP CONSTRAINT, none of them left unenforced.
    bool FMariaDB = false;
    int FDBVer = 0;
    bool FTiDB = false;
    TConstDef FLoaded;
    /// What the controls held once loaded: a compile of the same has nothing to send.
    TConstDef FShownDef;
    /// MariaDB from 10.4: a unique key may be a hash of its parts on any engine.
    bool FLongUniqueHash = false;
    bool FModifiedChkEnable = false;
    bool FLoading = false;
    QString FColTable;
};
