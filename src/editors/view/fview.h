#pragma once

#include "core/vloption.h"
#include "editors/common/datatab.h"
#include "editors/view/viewdef.h"
#include "ui/vlforms.h"

#include <QPointer>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

class QAction;
class QIODevice;
class QMdiSubWindow;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfraCross;
class TfraExplan;
class TfraGrant;
class TfraMemo;
class TfrmObject;
class TvlComboBox;
class TvlMemo;
class TvlStrEdit;
class TvlStringGrid;

/// The window of one view (48): its columns, its CREATE OR REPLACE text edited and compiled,
/// its rows and their plan through the shared condition panel, its privileges and cross
/// references. An empty name makes a new view, written as text on the source tab.
/// Interface thread only.
class TfrmView : public TvlForm, public IDataTabHost {
    Q_OBJECT
public:
    /// Ends an operation after its own message (or none); the factory swallows it.
    struct EAbort : std::exception {
        const char* what() const noexcept override { return "aborted"; }
    };

    enum { colName, colType, colLength, colNotNull, colDefault, colCount };

    /// Opens the window (ObjectName empty: a new view). A window already open for the view comes
    /// to the front and EAbort is thrown.
    static TfrmView* Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, TOpenMode OpenMode,
                            int DefTopRecord);
    /// Writes the view's CREATE text (under NewSchema.NewName when both are given) to Stream and
    /// leaves no window behind. Writes nothing for a view the catalog does not show.
    static void GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream,
                          const QString& NewSchema = QString(), const QString& NewName = QString());
    /// Registers the class with the connection window's factory (type code 48).
    static void Register();
    static QString CaptionFor(const QString& Schema, const QString& ObjectName, const QString& SID);

    ~TfrmView() override;

    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;
    void UpdateActions();
    QMenu* ObjectMenu() const { return mnuObject; }

    /// Appends the CREATE text; nothing in smShow mode away from the source tab. Throws EAbort
    /// when the catalog has no such view.
    void BuildCreateScript(QStringList& Lines);
    void LoadDefinition();

    QString CopySchema;
    QString CopyView;

protected:
    void showEvent(QShowEvent* e) override;
    void FormCloseQuery(bool& CanClose) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    TfrmView(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName);
    void BuildForm();
    void BuildActions();
    TfrmObject* Owner() const;
    QString Schema() const;
    QString ViewName() const;
    std::vector<QStringList> ReadRows(const QString& SQL) const;
    TvlMemo* Editor() const;
    void txtNameExit(QObject* Control);
    bool TabChanging(int NewIndex);
    void TabChanged();
    void OnChange();
    void CompileBody();
    void actDeleteExecute();
    void actPrintExecute();
    void actSaveExecute();
    QStringList TextScript();
    void SizeNameColumn();
    void MergeMenu(bool Active);

    // IDataTabHost
    IConnectionWindow* DataTabConnection() override;
    QString DataTabSchema() const override { return Schema(); }
    QString DataTabObjectName() const override { return ViewName(); }
    QString DataTabFrom() const override;
    void DataTabReload() override { Reload(this); }
    void DataTabReloadCurrentTab() override;

    QString qryView;
    QString qryColumn;

    QToolBar* tolCmd = nullptr;
    QWidget* pnlPersonalColor = nullptr;
    QWidget* pnlName = nullptr;
    TvlComboBox* cmbSchema = nullptr;
    TvlStrEdit* txtName = nullptr;
    QToolButton* btnOutput = nullptr;
    QMenu* popOutput = nullptr;
    QMenu* mnuObject = nullptr;
    QTabWidget* pagObject = nullptr;
    QWidget* tabDefine = nullptr;
    QWidget* tabSource = nullptr;
    QWidget* tabData = nullptr;
    QWidget* tabExplan = nullptr;
    QWidget* tabGrant = nullptr;
    QWidget* tabCross = nullptr;
    TvlStrEdit* txtFind = nullptr;
    QToolButton* btnFind = nullptr;
    TvlStringGrid* grdColumn = nullptr;
    TfraMemo* fraMemo = nullptr;
    TDataTab* fraDataTab = nullptr;
    TfraExplan* fraExplan = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;

    QAction* actCompile = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actDelete = nullptr;
    QAction* actDataGenerate = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QAction* actExit = nullptr;

    QString FSavedSchema;
    QString FSavedName;
    bool FCanOpenData = false;
    bool FFirstActivated = false;
    bool FLoading = false;
    int FCurrentTab = 0;
    std::vector<int> L_wBeforeColWidths;
    QPointer<QMdiSubWindow> FMenuHost;
};
