#pragma once
#include "core/convrule.h"
#include "ui/vlcodeassist.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class IConnectionWindow;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvlCategoryGroup;
class TvlListView;
class TvlMemo;
namespace db {
class Query;
}

/// The SQL editor frame that the SQL window and the object windows embed: the editor txtSQL,
/// and on its right a palette with an object tree and a reverse lookup of column names from
/// which names go into the editor by Enter, pop-up menu or drag and drop. It answers the
/// editor's completion requests against the connection window of the window that holds it.
///
/// The tree reads the catalog lazily: a node not yet read carries one child "dummy", replaced
/// by the real children at its first expansion. Interface thread only; catalog statements
/// block it, and their errors reach the caller (the event loop shows them).
class TfraMemo : public QWidget, public ICodeAssistOwner {
    Q_OBJECT
public:
    explicit TfraMemo(QWidget* parent = nullptr);
    ~TfraMemo() override;

    /// Binds the frame to the connection window of the TvlForm that holds it and fills the
    /// tree; does nothing when no TvlForm holds it.
    void ShowData();
    /// Re-binds after the holding window switched to another connection window.
    void DBChanged();

    void actHidePaletteExecute();
    void actShowPaletteExecute();
    bool PaletteShown() const;

    /// Width of a text in editor columns: a TAB the tab width, a character of more than one
    /// byte in the Japanese code page or in UTF-8 two, others one.
    int StrByteLength(const QString& i_sText) const;
    /// The caret as (row, column in StrByteLength units).
    QPoint CaretCell() const;
    QString BuildTreeInsertText() const;
    QString BuildListInsertText() const;
    void InsertTextAtCaret(const QString& Text);
    /// Puts Text at the cell (Row, Col) as a drop does: padded with blanks right of the row's
    /// end, empty lines appended below the last one, in place of the selection when the cell
    /// lies strictly inside it.
    void DropTextAt(const QString& Text, int Row, int Col);

    /// The reverse lookup over the databases chosen in cmbList.
    void SearchReferences();
    /// The reverse lookup statement for a server version: the databases are the parameters
    /// :S0 .. :S<Count-1>, the pattern :PATTERN. Below 8.0 DefinitionRows rows read from stored
    /// definitions come first, row r in :Dr_0 .. :Dr_4 (the view's schema and name, the
    /// referenced kind, schema and name) with the name the pattern is matched against in :Dr_5.
    static QString ReferenceSQL(int DBVer, int SchemaCount, int DefinitionRows = 0);

    /// The proposed file name of save as: "<schema>.<name>.sql", "<name>.sql" or "Script.sql".
    static QString ScriptFileName(const QString& Schema, const QString& Name);
    /// The name proposed for the holding window: its object type says which of its boxes hold
    /// the schema and the name.
    QString DefaultScriptFileName() const;
    /// Writes the editor text to FileName in the encoding of the option Encoding, without a
    /// byte-order mark; a name without a known extension gets ".txt" for filter 2, else ".sql".
    /// Returns the name written. Throws std::runtime_error when the file cannot be written.
    QString SaveToFile(const QString& FileName, int FilterIndex);

    void CodeAssistRequest(TvlMemo* Editor, int X, int Y) override;

    IConnectionWindow* OwnerForm() const { return L_wOwnerForm; }
    TvlMemo* Editor() const { return txtSQL; }

    QTreeWidget* trvObject = nullptr;

    QAction* actSaveNewFile = nullptr;
    QAction* actInsertNodeText = nullptr;
    QAction* actInsertListText = nullptr;
    QAction* actTreeSelectAllCol = nullptr;
    QAction* actRefreshObjectTree = nullptr;
    QAction* actHidePalette = nullptr;
    QAction* actShowPalette = nullptr;
    QAction* actOpenEditOption = nullptr;
    QAction* actOpenDefineForTree = nullptr;
    QAction* actOpenDefineforList = nullptr;
    QAction* actTreeExpandAllNode = nullptr;
    QAction* actTreeCollapseAllNode = nullptr;

    /// Binds the header bar's buttons to the main window's commands of the same names; a
    /// command the main window does not have yet leaves its button disabled. ShowData does it
    /// again, so commands that came later are picked up.
    void BindHeader();

    /// The cell (row, column in StrByteLength units) under a point of the editor's viewport.
    QPoint CellAt(const QPoint& ViewportPos) const;

    /// Tree node roles: the image (object type code) of a node.
    static constexpr int ImageRole = Qt::UserRole + 1;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    TvlMemo* txtSQL = nullptr;
    QWidget* pnlToolPalette = nullptr;
    TvlCategoryGroup* ctgToolPalette = nullptr;
    QWidget* cpnlObjTree = nullptr;
    QWidget* pnlPaletteOpen = nullptr;
    QComboBox* cmbTree = nullptr;
    QComboBox* cmbList = nullptr;
    QLineEdit* txtListSearch = nullptr;
    QToolButton* btnListSearch = nullptr;
    TvlListView* lstObject = nullptr;
    QSpinBox* spnFontSize = nullptr;
    QMenu* popObjTree = nullptr;
    QMenu* popObjList = nullptr;
    QComboBox* cmbRule = nullptr;
    QPushButton* btnSource = nullptr;
    QPushButton* btnSQL = nullptr;
    QLineEdit* txtRowSt = nullptr;
    QLineEdit* txtRowEd = nullptr;
    QLineEdit* txtStrChar = nullptr;
    QCheckBox* chkHdSpaceOn = nullptr;
    QLineEdit* txtBefore[3] = {};
    QLineEdit* txtAfter[3] = {};
    QToolButton* btnRuleAdd = nullptr;
    QToolButton* btnRuleDel = nullptr;
    QToolButton* btnRuleUpd = nullptr;
    struct HeaderButton {
        QToolButton* Button;
        QString ActionName;
        QAction* Placeholder;
    };
    QList<HeaderButton> FHeaderButtons;
    QPointer<QAction> FEditOption;
    void FillObjectTree();
    void ExpandNode(QTreeWidgetItem* Node);
    QStringList SchemaList(int Index) const;
    void AddChildren(QTreeWidgetItem* Node, const QString& SQL, const QString& Owner, const QString& Table,
                     int Image, bool Dummy);
    void TreeSelectAllCol();
    void TreeExpandAll();
    void TreeCollapseAll();
    void OpenDefineForTree();
    void OpenDefineForList();
    void OpenEditOption();
    void ShowTreeMenu(const QPoint& Pos);
    void ShowListMenu(const QPoint& Pos);
    void cmbTreeChange(int Index);
    void cmbListChange(int Index);
    void BuildConvertPanel(QWidget* Panel);
    void cmbRuleChange(int Index);
    TRuleDetails RuleBoxes() const;
    void SetRuleBoxes(const TRuleDetails& Rule);
    void UpdateRuleButtons();
    /// Moves a selection's ends to whole lines and returns the text converted (the selection's,
    /// or the editor's whole text without one).
    QString ExtendSelectionToLines();
    void btnConvertClick(const QString& Button);
    void SaveNewFile();
    void UpdateActions();
    int CharIndexOfColumn(const QString& Line, int Col) const;
    QString LineText(int Row) const;

    TConvertRules L_wRuleInf;
    IConnectionWindow* L_wOwnerForm = nullptr;
    int L_wPaletteWidth = 0;
    int L_nSchemaDisp = 1;
    bool L_bObjRtnKey = false;
    bool L_bShowingPlaceholder = false;
    std::unique_ptr<db::Query> FCodeAssistQuery;
    QWidget* FPalette = nullptr;
};
