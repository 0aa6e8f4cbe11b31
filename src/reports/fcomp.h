#pragma once

#include "reports/objectcompare.h"
#include "ui/vlforms.h"

#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QToolButton;
class QTreeWidgetItem;
class TfrmObject;
class TvlNameDropDownCombo;
class TvlListView;

/// The object comparison: the tables, indexes, views, routines and triggers of two databases
/// (each on any open connection, or every database of it) listed as equal, different, or on one
/// side only, by the scripts the connection windows write for them.
class TfrmComp : public TvlForm {
    Q_OBJECT
public:
    /// Builds and shows the window with both sides on Owner's connection and "(全て)".
    static TfrmComp* Create(TfrmObject& Owner);

    /// The text of a side's database combo that stands for every database.
    static QString AllDatabases();

    void DBChange(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// The checks of 実行, then the comparison.
    void btnExecClick();
    /// Writes the result list (four headers, then one row per result) to a new workbook; the
    /// failure's text, or empty.
    QString WriteXlsx(const QString& FileName) const;
    /// How many objects of the last run had no script on a side (they are listed as different).
    int UnscriptedCount() const { return FUnscripted; }

protected:
    void FormCloseQuery(bool& CanClose) override;

private:
    explicit TfrmComp(TfrmObject& Owner);
    void BuildForm();
    TfrmObject* Side1() const;
    TfrmObject* Side2() const;
    void cmbDBName1Change();
    void cmbDBName2Change();
    void FillSchemaList(TvlNameDropDownCombo* Combo, TfrmObject* Side);
    void FillConnectionItems(QComboBox* Combo, const QString& Select);
    bool IsSchemaFree() const;
    QList<int> ChosenTypes() const;
    /// The side's catalog rows; Stopped set (and nothing returned) when Esc stopped the reading.
    /// Throws on a server error.
    QList<TCompEntry> LoadObjectList(TfrmObject& Side, const QString& Schema, bool& Stopped);
    void CompareObjects();
    void AddRow(const QString& Name, int Type, const QString& Schema, const QString& TypeName,
                const QString& Result, const QString& Extra);
    /// Opens the row's object on side 1 and/or side 2 (OnSide1, OnSide2).
    void OpenRows(bool OnSide1, bool OnSide2);
    void OpenOnSide(TfrmObject* Side, const QTreeWidgetItem* Row, int SideNo);
    void actExcelExecute();
    void actCopyExecute();
    void UpdateActions();

    QPointer<TfrmObject> FOwner2;
    int FUnscripted = 0;
    QCheckBox* chkEqurl = nullptr;
    QCheckBox* chkNotEqurl = nullptr;
    QCheckBox* chkOnly1 = nullptr;
    QCheckBox* chkOnly2 = nullptr;
    QGroupBox* grpOption = nullptr;
    QGroupBox* grpComp1 = nullptr;
    QGroupBox* grpComp2 = nullptr;
    QComboBox* cmbDBName1 = nullptr;
    QComboBox* cmbDBName2 = nullptr;
    TvlNameDropDownCombo* cmbSchema1 = nullptr;
    TvlNameDropDownCombo* cmbSchema2 = nullptr;
    QList<QToolButton*> FKindButtons;
    QToolButton* btnExec = nullptr;
    QToolButton* btnOutput = nullptr;
    QToolButton* btnExit = nullptr;
    QAction* actExec = nullptr;
    QAction* actOutput = nullptr;
    QAction* actExcel = nullptr;
    QAction* actCopy = nullptr;
    QAction* actExit = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuOpen1 = nullptr;
    QAction* mnuOpen2 = nullptr;
    QMenu* popObject = nullptr;
    TvlListView* lstComp = nullptr;
};
