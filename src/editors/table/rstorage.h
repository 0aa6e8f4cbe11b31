#pragma once

#include "editors/common/servertext.h"
#include "editors/table/servercreate.h"
#include "editors/table/storagedef.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolButton;
class IConnectionWindow;
class TvlCheckBox;
class TvlComboBox;
class TvlForm;
class TvlNumEdit;
class TvlStrEdit;
class TvlStringGrid;

/// The table window's storage tab: engine, character set, row format, key block size, the
/// persistent-statistics options and the partitioning, shown from the catalog and written as
/// CREATE TABLE and ALTER TABLE lines. It reads the catalog through its owner's connection
/// window and never changes the server. Interface thread only.
///
/// Every grid row keeps its load ordinal (1, 2, … in catalog order, 0 for a row the user
/// added) in the object slot of column 0; IsCreate compares them with the baseline.
class TfraStorage : public QWidget {
    Q_OBJECT
public:
    /// Owner is the table window: its connection, object type, new flag, SourceMode and
    /// Modified are the frame's.
    explicit TfraStorage(TvlForm* Owner, QWidget* parent = nullptr);

    void Init(const QString& Database, const QString& Table, bool IsNew);
    /// Loads the table's stored options and partitioning. Catalog errors leave as
    /// db::DatabaseError (the character-set steps swallow theirs).
    void ShowDefine();
    /// ShowDefine's catalog reads of one table, as a script run reads them for whole schemas.
    static QList<TCatalogQuery> PrefetchQueries();
    /// What Init (its first call) and ShowDefine read of Database.Table, for the window to ask
    /// in one call.
    static QList<TCatalogRead> DefineReads(const QString& Database, const QString& Table);
    /// Takes the baseline of every control.
    void Save();
    /// Whether the changes since Save need the table re-created: any option or the kind, an
    /// expression, or a partition deleted, added or given another bound, or a subpartition
    /// moved. Names and comments alone do not.
    bool IsCreate() const;
    /// Validates the partitioning; false after a warning that focused the control to complete.
    bool Check();
    void GetSourceCreate(QStringList& Source);
    void GetSourceAlterN(QStringList& Source);
    void GetSourceAlterP(QStringList& Source);
    /// Whether a storage option (engine, character set, key block size, row format, the
    /// statistics options) differs from the baseline: only then is there an option to alter.
    bool OptionsChanged() const;
    /// Whether a comment of a loaded partition or subpartition of an existing table differs from
    /// the baseline.
    bool CommentsChanged() const;
    /// The partition clause that applies changed comments to an existing table (nothing when no
    /// comment changed, or the change re-creates the table anyway).
    void GetSourceAlterComments(QStringList& Source);

    TStorageType SelectedStorageType() const;
    QString KeyBlockSizeText() const;
    /// The clause of a partitioning the frame does not model (RANGE COLUMNS …), as SHOW CREATE
    /// TABLE gave it; written unchanged while the kind stays "標準". Empty otherwise.
    QString UnmodelledPartitioning() const { return FRawPartition; }
    /// The table as SHOW CREATE TABLE showed it at the last ShowDefine (Read false for a new
    /// table or when it could not be read).
    const TServerTable& ServerTable() const { return FServerTable; }
    /// GetSourceCreate also writes the table's AUTO_INCREMENT counter as the server showed it
    /// (the script output's; a re-creation keeps the counter its own way).
    bool WriteCounter = false;

signals:
    /// A control or grid of the frame was changed by the user (the owner is then Modified).
    void Changed();

private:
    static QString ShowCreateSQL(const QString& Database, const QString& Table);
    void BuildUi();
    void cmbStorageTypeChange(QObject* Sender);
    void cmbTblEngineChange();
    void ClearPartitions();
    /// Statistics columns, and the bound of a hash or key partition, are never typed into.
    bool IsReadOnlyColumn(TvlStringGrid* Grid, int Col) const;
    void ApplyReadOnly(TvlStringGrid* Grid, int Row, int Col);
    void GridSetEditText(TvlStringGrid* Grid, int ACol, int ARow, const QString& Value);
    void btnFieldClick(TvlStrEdit* Expression);
    void btnPartInsClick(TvlStringGrid* Grid);
    void btnPartDelClick(TvlStringGrid* Grid);
    void LoadGrid(TvlStringGrid* Grid, const QString& SQL);
    void MarkModified();
    bool StorageLinesWanted() const;
    /// The partition clause of the grids as they stand.
    void PartitionLines(QStringList& Source);
    /// Whether the server keeps no comment on a partition of this kind (MariaDB: none on a
    /// partition with subpartitions).
    bool PartitionKeepsNoComment(TStorageType Kind) const;
    bool Fail(const QString& Message, QWidget* Control, int Col = -1, int Row = -1);
    IConnectionWindow* Connection() const;

    TvlForm* FOwner;
    int FObjType = -1;
    QString FDatabase;
    QString TableName;
    bool FNewObj = true;
    QString FRawPartition;
    /// The partition clause of the server's CREATE text at the last ShowDefine; empty without one.
    QString FServerPartition;
    /// The table's create_options (lower case) and its collation when not its character set's
    /// default, as loaded: the options written back are those the table had or the user chose.
    QString FCreateOptions;
    QString FCollation;
    TServerTable FServerTable;

public:
    // Controls, public to the table window that lays out its tab; tests find them by name.
    QWidget* pnlStorageType = nullptr;
    TvlComboBox* cmbStorageType = nullptr;
    TvlComboBox* cmbKeyBlockSize = nullptr;
    TvlComboBox* cmbTblCharacterset = nullptr;
    TvlComboBox* cmbTblRowFormat = nullptr;
    TvlComboBox* cmbTblEngine = nullptr;
    TvlCheckBox* chkStatsPersistent = nullptr;
    TvlCheckBox* chkStatsAutoRecalc = nullptr;
    TvlNumEdit* txtStatsSamplePages = nullptr;
    QTabWidget* pagStorage = nullptr;
    QWidget* tabTable = nullptr;
    QSplitter* splPartition = nullptr;
    QWidget* pnlPartition = nullptr;
    TvlStrEdit* txtPartExpression = nullptr;
    QToolButton* btnField = nullptr;
    QToolButton* btnPartIns = nullptr;
    QToolButton* btnPartDel = nullptr;
    TvlStringGrid* grdPartition = nullptr;
    QWidget* pnlSubPartition = nullptr;
    TvlStrEdit* txtSubPartExpression = nullptr;
    QToolButton* btnSubField = nullptr;
    QToolButton* btnSubPartIns = nullptr;
    QToolButton* btnSubPartDel = nullptr;
    TvlStringGrid* grdSubPartition = nullptr;
    QPlainTextEdit* txtRawPartition = nullptr;
};
