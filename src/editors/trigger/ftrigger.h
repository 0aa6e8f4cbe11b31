#pragma once

#include "connections/fcomment.h"
#include "connections/objectwindows.h"
#include "core/vloption.h"
#include "editors/common/objectwindow.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QAction;
struct TCreationContext;
class QGroupBox;
class QIODevice;
class QMenu;
class QTabWidget;
class QToolBar;
class TfraMemo;
class TfrmObject;
class TfraCross;
class TvlComboBox;
class TvlNameCombo;
class TvlNameEdit;
class TvlRadioButton;
class TvlStrEdit;

/// The window of one trigger: when it fires (table, timing, event, its place among the table's
/// other triggers of that timing and event) and its body, or its whole CREATE TRIGGER text.
/// Compile replaces the trigger on the owner connection window's main connection without a moment
/// in which it is missing: the old trigger stands until the new text has compiled.
/// Interface thread only.
class TfrmTrigger : public TvlObjectForm, public ISourceLineWindow {
    Q_OBJECT
public:
    /// Opens the window of trigger Schema.ObjectName; an empty ObjectName opens a new trigger
    /// on table TableName. A window of the same trigger and connection comes to the front and
    /// EAbort is thrown; so is a trigger the catalog does not hold, after its message.
    static TfrmTrigger* Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName,
                               TOpenMode OpenMode, const QString& TableName);
    /// Writes the trigger's CREATE TRIGGER text to Stream (nothing for a missing trigger).
    static void GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream);
    /// Readies GetScript for Objects: the triggers of every schema holding more than one of
    /// them are read at once.
    static std::shared_ptr<void> PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects);
    /// The trigger's catalog row (schema, name); the names and orders of the triggers of a
    /// table, timing and event (schema, table, timing, event).
    static QString TriggerQuery();
    static QString TriggerOrderQuery();
    /// Registers the class with the connection window's factory (type code 58).
    static void Register();
    static QString CaptionFor(const QString& Schema, const QString& ObjectName, const QString& SID);
    ~TfrmTrigger() override;
    bool JumpToSourceLine(int Line) override;

    void PrepareQueries();
    void LoadDefinition();
    void FillOrderList();
    /// Appends the CREATE TRIGGER lines and a closing ";" line.
    void BuildCreateScript(QStringList& Lines) const;
    bool TriggerExists();
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void ChangedIsNew() override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    int Order() const { return FOrder; }
    QString Definer() const { return FDefiner; }
    void UpdateActions() override;

protected:
    void pagObjectChange() override;
    void actDeleteExecute() override;

private:
    TfrmTrigger(TfrmObject& AOwner, bool Hidden);
    void BuildForm();
    void BuildActions();
    void OnChange();
    /// The CREATE text the server holds for the trigger now, with the order clause that puts it
    /// back in its place; empty when it has none. Context and Table get the trigger's.
    QString ServerCreateText(TCreationContext& Context, QString& Table);

    QString FQueryTrigger;
    QString FQueryTriggerOrder;
    int FOrder = 1;
    QString FDefiner;
    // The trigger as the last load showed it, on each tab: compiled so, nothing changed.
    QString FLoadedDefine;
    QString FLoadedSource;
    // The CREATE statement the definition tab's controls make.
    QString DefineText() const;
    bool FLoading = false;

    TvlNameCombo* cmbSchema = nullptr;
    QWidget* tabDefine = nullptr;
    QWidget* tabSource = nullptr;
    QWidget* tabCross = nullptr;
    TfraCross* fraCross = nullptr;
    QGroupBox* grpHead = nullptr;
    TvlNameCombo* cmbTableOwner = nullptr;
    TvlNameCombo* cmbTableName = nullptr;
    TvlRadioButton* rdoBefore = nullptr;
    TvlRadioButton* rdoAfter = nullptr;
    TvlRadioButton* rdoInsert = nullptr;
    TvlRadioButton* rdoUpdate = nullptr;
    TvlRadioButton* rdoDelete = nullptr;
    TvlComboBox* cmbOrder = nullptr;
    TvlRadioButton* rdoOrderBefore = nullptr;
    TvlRadioButton* rdoOrderAfter = nullptr;
    TfraMemo* fraBodyMemo = nullptr;
    TfraMemo* fraSourceMemo = nullptr;
};
