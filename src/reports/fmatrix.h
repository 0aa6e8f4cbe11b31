#pragma once

#include "connections/definitionrefs.h"
#include "reports/matrixtable.h"
#include "ui/vlforms.h"

#include <QHeaderView>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class QTableView;
class QToolButton;
class TfrmObject;

/// A header of the relation matrix: the horizontal one paints each data column's two texts
/// turned by 90 degrees (database above, name with its icon below), the vertical one each data
/// row's two texts side by side (name with its icon, then database). The two parts' sizes come
/// from the window.
class TMatrixHeaderView : public QHeaderView {
    Q_OBJECT
public:
    TMatrixHeaderView(Qt::Orientation Orientation, const TMatrixTable& Table, QWidget* Parent);
    /// The sizes of the first and the second part (heights across, widths down).
    void SetParts(int First, int Second);
    int FirstPart() const { return FFirst; }

protected:
    void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;

private:
    const TMatrixTable& FTable;
    int FFirst = 0;
    int FSecond = 0;
};

/// The relation matrix of the objects selected in a connection window's object list: which
/// objects each refers to, which refer to it, and which columns each has.
class TfrmMatrix : public TvlForm {
    Q_OBJECT
public:
    /// Builds, shows and fills the window for Owner's selection.
    static TfrmMatrix* Create(TfrmObject& Owner);
    /// Sets G_OpenMatrixWindow.
    static void Register();
    ~TfrmMatrix() override;

    /// Refills the grid from the owner's current selection and the catalog, for the active tab.
    /// Server errors leave after the grid keeps what was filled.
    void Reload(QObject* Sender = nullptr) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    const TMatrixTable& Table() const { return FTable; }
    TMatrixView View() const;
    /// Writes the grid into FileName: an existing workbook as it is, else the template tiled to
    /// the grid's size, else a new workbook; A1 holds the tab's caption. Nothing is saved on a
    /// failure, whose text comes back (empty on success).
    QString WriteXlsx(const QString& FileName) const;

protected:
    void FormCloseQuery(bool& CanClose) override;

private:
    explicit TfrmMatrix(TfrmObject& Owner);
    void BuildForm();
    void FillObjectRow(TfrmObject& Owner, const QString& Database, const QString& Name, int Type);
    /// The related objects (database, name, catalog kind) of a relation tab, read from stored
    /// definitions where the server keeps no usage tables (MariaDB); false where the catalog
    /// query serves as it is.
    bool DefinitionRelations(TfrmObject& Owner, const QString& Database, const QString& Name, int Type,
                             QList<QStringList>& Related);
    void FillColumnsOf(TfrmObject& Owner, const QString& Database, const QString& Name, const QString& Table, int Type);
    void FitHeaders();
    void actExcelExecute();
    void actCopyExecute();

    TfrmObject* FOwner;
    TMatrixTable FTable;
    bool FFromDefinitions = false;
    /// The stored definitions during a reload.
    std::unique_ptr<TDefinitionCatalog> FDefinitions;
    QTabWidget* pagMatrix = nullptr;
    QTableView* grdMatrix = nullptr;
    TMatrixHeaderView* FColumnHeader = nullptr;
    TMatrixHeaderView* FRowHeader = nullptr;
    QMenu* mnuTool = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actOutput = nullptr;
    QAction* actExcel = nullptr;
    QAction* actCopy = nullptr;
    QAction* actExit = nullptr;
};
