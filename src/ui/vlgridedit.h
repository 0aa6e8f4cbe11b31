#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <functional>

// The cell editor both data grids share: a line edit with an optional drop-down list, which
// hands Enter and the arrows at its text's edges to its grid, copies the grid's selected
// records, pastes tab-separated lines as new records and deletes the selected records.
// Interface thread only.

namespace db {
class DataSet;
}
class TBookmarkList;
class TGridDataLink;
class QListWidget;

/// What the editor needs of the grid that owns it (both grids implement it).
class IDBGridEditHost {
public:
    virtual ~IDBGridEditHost() = default;
    virtual QWidget* GridWidget() = 0;
    virtual db::DataSet* GridDataSet() const = 0;
    virtual TGridDataLink* GridDataLink() = 0;
    /// The selected records (SelectedRows or SelectedCols).
    virtual TBookmarkList* GridSelectedRecords() = 0;
    virtual unsigned GridOptions() const = 0;
    /// The grid's can-modify test for its current cell.
    virtual bool GridCanEditModify() const = 0;
    /// The grid's copy of its selection to the clipboard.
    virtual void WMCopy() = 0;
    /// Gives Text to the current cell, closes the editor and handles Key as a grid key.
    virtual void GridHandOver(const QString& Text, int Key, Qt::KeyboardModifiers Shift) = 0;
    /// Closes the editor without writing its text (the editor is deleted later).
    virtual void GridHideEditor() = 0;
    /// Errors of the data set and of the commit.
    virtual void GridShowError(const QString& Text) = 0;
    /// Stops and restarts the grid following the data set while a long walk changes it, so
    /// that the view is rebuilt once at the end instead of at every record.
    virtual void GridDisableControls() = 0;
    virtual void GridEnableControls() = 0;
};

/// The question Ctrl+Delete and the Edit menu's delete ask with dgConfirmDelete; true to go on.
bool ConfirmDeleteRecords(unsigned Options, int SelectedCount);

/// Inserts the tab-separated records of Text into the host's data set under the host's action
/// bracket (so the automatic commit follows); errors go to the host's error display. The
/// grids call it directly when there is no cell to open an editor on (an empty data set).
void PasteGridText(IDBGridEditHost* Host, const QString& Text);

class TDBGridInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    TDBGridInplaceEdit(IDBGridEditHost* Host, QWidget* parent);

    /// The entries of the drop-down list; empty: no list button.
    void SetPickList(const QStringList& Items, int DropDownRows = 7);
    QStringList PickList() const { return FPickList; }
    /// Shows the list under the editor (the button's and Alt+Down's action).
    void DropDown();
    /// Closes the list; with Accept the chosen entry becomes the text.
    void CloseUp(bool Accept);
    bool ListVisible() const;
    QListWidget* PickListBox() const { return FList; }
    /// Gives the editor a "..." button at its right edge that runs Click (a line whose button
    /// style is the ellipsis: the owner opens its own editor for the value).
    void SetEditButton(std::function<void()> Click);

public slots:
    /// The Edit menu's commands, as the window with the focus receives them.
    void WMCopy();
    void WMPaste();
    void WMClear();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    bool AtTextEdge() const;

    IDBGridEditHost* FHost;
    QStringList FPickList;
    int FDropDownRows = 7;
    QListWidget* FList = nullptr;
    QWidget* FButton = nullptr;
    QWidget* FEditButton = nullptr;
};
