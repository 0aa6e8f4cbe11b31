#pragma once

#include "core/vloption.h"
#include "core/xlsdefsheet.h"
#include "editors/common/datatab.h"
#include "editors/common/objectwindow.h"
#include "editors/view/viewdef.h"

#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class XlsxWorkbook;
}

class QAction;
class QIODevice;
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
class TvlNameCombo;
class TvlNameEdit;
class TvlMemo;
class TvlStrEdit;
class TvlStringGrid;

/// The window of one view (48): its columns, its CREATE OR REPLACE text edited and compiled,
/// its rows and their plan through the shared condition panel, its privileges and cross
/// references. An empty name makes a new view, written as text on the source tab.
/// Interface thread only.
class TfrmView : public TvlObjectForm, public IDataTabHost {
    Q_OBJECT
public:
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
    /// Definition reports (fview_report.cpp), as the table window's: a hidden window loads
    /// Schema.ObjectName (a view that cannot be loaded gives nothing); GetExcelFile writes the
    /// workbook into the folder Path under the view's name made unique, GetExcelSheet fills sheet
    /// Sheet of Book. Failures throw.
    static void GetExcelFile(TfrmObject& AOwner, const QString& RepName, const QString& Schema,
                             const QString& ObjectName, const QString& Path, const QString& ExcelExt);
    static void GetExcelSheet(TfrmObject& AOwner, const QString& RepName, const QString& Schema,
                              const QString& ObjectName, platform::XlsxWorkbook& Book, int Sheet);

    ~TfrmView() override;

    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;
    void UpdateActions() override;

    /// Appends the CREATE text; nothing in smShow mode away from the source tab unless AnyTab.
    /// Throws EAbort when the catalog has no such view.
    void BuildCreateScript(QStringList& Lines, bool AnyTab = false);
    void LoadDefinition();

    /// The report entries of the VIEW definitions in the object menu and the output drop-down.
    void SetReportList();
    /// The view as the window shows it, for a definition sheet; its DDL whichever tab shows.
    TDefinitionSheetData DefinitionSheet();
    /// Writes the shown view's workbook with definition RepName to FileName; throws on failure.
    void WriteViewDefinitionWorkbook(const QString& RepName, const QString& FileName);
    /// Fills sheet Sheet of Book with the shown view laid out by definition RepName.
    void FillViewDefinitionSheet(const QString& RepName, platform::XlsxWorkbook& Book, int Sheet);

    QString CopySchema;
    QString CopyView;

protected:
    void showEvent(QShowEvent* e) override;
    void FormCloseQuery(bool& CanClose) override;
    void pagObjectChange() override;
    void actDeleteExecute() override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    TfrmView(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName);
    void BuildForm();
    void BuildActions();
    QString Schema() const;
    QString ViewName() const;
    std::vector<QStringList> ReadRows(const QString& SQL) const;
    TvlMemo* Editor() const;
    void txtNameExit(QObject* Control);
    void OnChange();
    void CompileBody();
    void actPrintExecute();
    void actSaveExecute();
    void ReportClick(const QString& RepName);
    static std::unique_ptr<TfrmView> LoadForReport(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName);
    QStringList TextScript();
    void SizeNameColumn();

    // IDataTabHost
    IConnectionWindow* DataTabConnection() override;
    QString DataTabSchema() const override { return Schema(); }
    QString DataTabObjectName() const override { return ViewName(); }
    QString DataTabFrom() const override;
    void DataTabReload() override { Reload(this); }
    void DataTabReloadCurrentTab() override;

    QString qryView;
    /// The server's catalog names a view's algorithm (MariaDB); elsewhere SHOW CREATE VIEW does.
    bool FAlgorithmInCatalog = false;
    QString qryColumn;

    TvlNameCombo* cmbSchema = nullptr;
    QToolButton* btnOutput = nullptr;
    QMenu* popOutput = nullptr;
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

    QAction* actDataGenerate = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;

    QString FSavedSchema;
    QString FSavedName;
    bool FCanOpenData = false;
    bool FFirstActivated = false;
    bool FLoading = false;
    // The source page's text as the last load showed it: compiled so, nothing changed.
    QString FShownSource;
    std::vector<int> L_wBeforeColWidths;
};
