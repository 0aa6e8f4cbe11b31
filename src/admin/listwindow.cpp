#include "admin/listwindow.h"

#include "connections/fobject.h"
#include "connections/scriptoutput.h"
#include "connections/selectionwalk.h"
#include "core/imainwindow.h"
#include "core/scriptfile.h"
#include "core/vldatetime.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/xlsxbook.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "core/imagelist.h"
#include "ui/findnext.h"
#include "ui/fsoption.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString NoLineBreaks(QString Text)
{
    return Text.replace(QLatin1String("\r\n"), QLatin1String(" "));
}

// The report lists show each value on one line, ended by an ellipsis when it is too long; the
// item keeps the text as read (the statement pane and the outputs take it from there).
// Names with bidirectional controls or zero-width characters show them.
class TOneLineDelegate : public TvlNameDelegate {
public:
    using TvlNameDelegate::TvlNameDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        for (QChar& c : Option->text)
            if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator)
                c = u' ';
    }
};

// Enter in the filter box searches; the key then goes on as a blank would, so it does not also
// move the focus.
class TFindKeys : public QObject {
public:
    TFindKeys(QObject* Parent, std::function<void()> Find) : QObject(Parent), FFind(std::move(Find)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FFind();
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FFind;
};

class TListKeys : public QObject {
public:
    TListKeys(QObject* Parent, QAction* Open, QAction* Delete, QMenu* Menu)
        : QObject(Parent), FOpen(Open), FDelete(Delete), FMenu(Menu)
    {
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const auto run = [](QAction* Action) {
            if (Action && Action->isEnabled())
                Action->trigger();
            return true;
        };
        if (Event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(Event);
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return run(FOpen);
            if (key->key() == Qt::Key_Delete)
                return run(FDelete);
        }
        if (Event->type() == QEvent::ContextMenu && FMenu) {
            FMenu->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QAction* FOpen;
    QAction* FDelete;
    QMenu* FMenu;
};

}  // namespace

TListTable ListTableOf(const TvlListView* List, bool SelectedOnly)
{
    TListTable table;
    const int columns = List->columnCount();
    for (int c = 0; c < columns; ++c)
        table.Captions << List->headerItem()->text(c);
    for (int i = 0, n = List->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem* item = List->topLevelItem(i);
        if (SelectedOnly && !item->isSelected())
            continue;
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << item->text(c);
        table.Rows << row;
    }
    return table;
}

QString ListClipboardText(const TListTable& Table, bool Header, bool Comma)
{
    const QString separator = Comma ? QStringLiteral(",") : QStringLiteral("\t");
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    if (Header)
        text = Table.Captions.join(separator) + lineEnd;
    for (const QStringList& row : Table.Rows)
        text += row.join(separator) + lineEnd;
    return text;
}

QString WriteListWorkbook(const QString& FileName, const TListTable& Table)
{
    if (const QString error = MakeWayForWorkbook(FileName); !error.isEmpty())
        return error;
    TXlsxBook book(FileName, QString());
    if (!book.IsOpen())
        return book.Close();
    for (int c = 0; c < Table.Captions.size(); ++c)
        book.WriteText(0, c, Table.Captions[c]);
    for (int r = 0; r < Table.Rows.size(); ++r) {
        const QStringList& row = Table.Rows[r];
        for (int c = 0; c < row.size(); ++c)
            book.WriteText(r + 1, c, c == 0 ? row[c] : NoLineBreaks(row[c]));
    }
    return book.Close();
}

QString DefaultListWorkbookName(const QString& Dir, const QString& Prefix, const QDate& Day)
{
    return UniqueFileName(Dir + Prefix + Day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xlsx"));
}

QString ListScriptFilePath(const QString& Folder, bool Dir, const QString& TypeName, const QString& FileName)
{
    QString base = Folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString file = SanitizeFileName(FileName);
    if (file.isEmpty())
        return QString();
    const QString folder = Dir ? base + ScriptFolderName(TypeName) + u'/' : base;
    return PathInsideFolder(base, folder + file + QStringLiteral(".SQL"));
}

bool ListFilterMatches(const QString& Caption, const QString& Filter)
{
    return Filter.isEmpty() || FindNextMatches(Caption, Filter);
}

QString TvlListWindow::CaptionFor(const QString& Title, IConnectionWindow* Owner)
{
    return Owner ? Title + ConnectionEntryText(Owner) : Title;
}

TvlListWindow::TvlListWindow(IConnectionWindow* AOwner, const QMetaObject& Class, const QString& Title,
                             int TaskIcon, const QString& GuiKey, bool Many)
    : TvlForm(AOwner ? AOwner->Widget() : nullptr), FTitle(Title), FGuiKey(GuiKey), FTaskIcon(TaskIcon)
{
    // Checked before anything of the window is registered: a refused window leaves nothing.
    if (!Many && MainWindow() && MainWindow()->FindWindow(Class, CaptionFor(Title, AOwner), true))
        throw EAbort();
    setAttribute(Qt::WA_DeleteOnClose);
}

void TvlListWindow::StartUp()
{
    QMdiSubWindow* sub = MainWindow() ? MainWindow()->AddWindow(this) : nullptr;
    const QSize room = sub && sub->mdiArea() ? sub->mdiArea()->viewport()->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (sub) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // The designed size, widened to what the window's layout needs for its captions in the
        // desktop's fonts (kana and kanji come from a wider fallback face), as far as the work
        // area has room.
        sub->resize(QSize(720, 480).expandedTo(sub->minimumSizeHint()).boundedTo(room));
    }
    CreateTaskButton();
    UpdateTaskIcon(FTaskIcon);
    FillConnectionCombo(*this, cmbDBName, [this](IConnectionWindow* c) { return ServesConnection(c); });
    ShowCaptions();
    if (QWidget* frame = FrameWidget(); frame && frame != this)
        frame->show();
    show();
    // Laid out: widened for every command and for what shares the row (the connection box, as
    // filled).
    WidenForToolBars(sub, this);
    // The window is in the main window by now: a first read that fails is shown and leaves it
    // open (a constructor that threw would take it away half registered).
    CatchAndShow([this] { cmbDBNameChange(); });
}

TfrmObject* TvlListWindow::Owner() const
{
    return dynamic_cast<TfrmObject*>(OwnerForm());
}

QWidget* TvlListWindow::BuildConnectionPanel(QWidget* Parent)
{
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QStringLiteral("pnlDBName"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel(QStringLiteral("　データベース"), panel));
    VL_NAMED(cmbDBName, new QComboBox(panel));
    cmbDBName->setMinimumWidth(220);
    cmbDBName->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(cmbDBName);
    ComboBoxDBNameDrawItem(cmbDBName);
    connect(cmbDBName, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbDBNameChange(); }); });
    return panel;
}

QVBoxLayout* TvlListWindow::BuildCommandBar(QToolBar*& Bar, const QList<QAction*>& Commands)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(2, 2, 2, 2);
    Bar = Named(new QToolBar(bar), "tolCmd");
    Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Bar->addActions(Commands);
    barRow->addWidget(Bar);
    barRow->addWidget(BuildConnectionPanel(bar));
    barRow->addStretch(1);
    root->addWidget(bar);
    return root;
}

QWidget* TvlListWindow::BuildSideBarList(QWidget* Parent, const QList<QAction*>& Actions, QToolBar*& Bar,
                                         TvlListView*& List, const char* Name)
{
    auto* body = new QWidget(Parent);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Bar = Named(new QToolBar(body), "tolList");
    Bar->setOrientation(Qt::Vertical);
    Bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Bar->addActions(Actions);
    row->addWidget(Bar);
    List = NewListView(body, Name, false);
    row->addWidget(List, 1);
    return body;
}

TvlListView* TvlListWindow::NewListView(QWidget* Parent, const char* Name, bool MultiSelect)
{
    auto* list = Named(new TvlListView(Parent), Name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTextElideMode(Qt::ElideRight);
    list->setItemDelegate(new TOneLineDelegate(list));
    list->header()->setStretchLastSection(false);
    return list;
}

void TvlListWindow::ShowCaptions()
{
    IConnectionWindow* owner = OwnerForm();
    setWindowTitle(CaptionFor(FTitle, owner));
    if (owner)
        SetTaskCaption(ConnectionEntryText(owner));
}

void TvlListWindow::cmbDBNameChange()
{
    if (!SwitchToComboConnection(*this, cmbDBName))
        return;
    try {
        ConnectionChanged();
    } catch (const EAbort&) {
        return;
    }
    Reload(this);
}

void TvlListWindow::DBChange(QObject*)
{
    if (FillConnectionCombo(*this, cmbDBName, [this](IConnectionWindow* c) { return ServesConnection(c); }) < 0)
        FrameWidget()->close();
}

void TvlListWindow::RestoreWindowSize()
{
    RestoreWindowLayout(FGuiKey, [this](TvlRegistry& Reg) { RestoreExtras(Reg); });
}

void TvlListWindow::SaveWindowSize()
{
    SaveWindowLayout(FGuiKey, [this](TvlRegistry& Reg) { SaveExtras(Reg); });
}

void TvlListWindow::FillList(TvlListView* List, const TFill& Fill)
{
    TWaitCursor wait;
    IMainWindow* host = MainWindow();
    const bool progress = Fill.ObjectList && G_Option.Progress;
    List->clear();
    List->SetEmptyText(QString());
    if (Fill.ObjectList && host)
        host->SetLoopMessage(0, 0);
    if (!progress)
        List->setUpdatesEnabled(false);
    struct TSettle {
        TvlListView* List;
        IMainWindow* Host;
        bool ObjectList;
        ~TSettle()
        {
            List->setUpdatesEnabled(true);
            if (ObjectList && Host)
                Host->SetDefMessage();
        }
    } settle{List, host, Fill.ObjectList};
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    QList<QTreeWidgetItem*> rows;
    try {
        const db::CatalogReadScope scope(owner->dbsMain());
        if (!Fill.Probe.isEmpty())
            db::Query(owner->dbsMain(), Fill.Probe).open();
        db::Query query(owner->dbsMain(), Fill.SQL);
        std::unique_ptr<db::DataSet> data = query.open();
        const int fields = data->fieldCount();
        for (qsizetype r = 0;; ++r) {
            if (r >= data->recordCount()) {
                if (!data->canFetchMore() || data->fetchMore(1000) == 0)
                    break;
            }
            if (Fill.ObjectList && EscapePressed())
                break;
            QStringList values;
            values.reserve(fields);
            for (int f = 0; f < fields; ++f) {
                if (data->isNull(r, f)) {
                    values << QString();
                    continue;
                }
                // Dates and times as the grids show them.
                const std::optional<QString> shown = FormattedCellText(data->field(f), data->bytesView(r, f));
                values << (shown ? *shown : data->value(r, f).toString());
            }
            if (Fill.Values)
                Fill.Values(values);
            if (!ListFilterMatches(values.value(Fill.FilterField), Fill.Filter))
                continue;
            auto* item = new QTreeWidgetItem(values);
            if (Fill.Image)
                if (const int image = Fill.Image(values); image >= 0)
                    item->setIcon(0, ImageIcon(image));
            if (progress) {
                List->addTopLevelItem(item);
                List->repaint();
            } else {
                rows << item;
            }
        }
    } catch (const db::DatabaseError& e) {
        List->addTopLevelItems(rows);
        rows.clear();
        if (!IsRefusal(e, Fill.DeniedWords))
            throw;
        List->SortItems();
        const QString refused = QStringLiteral("権限が不足している為、情報を表示する事が出来ません。");
        // The box goes, the list stays: it says on its face that it is not the server's answer.
        List->SetEmptyText(refused + u'\n' + e.message());
        ShowRefusal(refused, e);
        return;
    }
    List->addTopLevelItems(rows);
    List->SortItems();
}

QWidget* TvlListWindow::BuildFilterBox(QWidget* Parent)
{
    VL_NAMED(pnlFind, new QWidget(Parent));
    auto* row = new QHBoxLayout(pnlFind);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    VL_NAMED(txtFind, new TvlStrEdit(pnlFind));
    txtFind->SetWantReturns(false);
    row->addWidget(txtFind, 1);
    VL_NAMED(tolFind, new QToolBar(pnlFind));
    VL_ACTION(this, btnFind, QStringLiteral("検索"), QString(), 24);
    tolFind->addAction(btnFind);
    row->addWidget(tolFind);
    connect(btnFind, &QAction::triggered, this, [this] { CatchAndShow([this] { btnFindClick(); }); });
    txtFind->installEventFilter(new TFindKeys(txtFind, [this] { CatchAndShow([this] { btnFindClick(); }); }));
    return pnlFind;
}

void TvlListWindow::btnFindClick()
{
    if (!txtFind->IsChanged())
        return;
    txtFind->Save();
    Reload(this);
}

void TvlListWindow::ConnectObjectListKeys(TvlListView* List, QAction* Open, QAction* Delete, QMenu* Menu)
{
    auto* keys = new TListKeys(List, Open, Delete, Menu);
    List->installEventFilter(keys);
    List->viewport()->installEventFilter(keys);
}

bool TvlListWindow::DeleteSelected(TvlListView* List, const std::function<QString(QTreeWidgetItem*)>& Drop,
                                   const QString& Question)
{
    if (SelectedRowCount(List) == 0)
        return false;
    bool ignoreErrors = G_Option.DelErr;
    const int answer = MsgBoxWithChecks(Question.isEmpty() ? QStringLiteral("オブジェクトを削除しますか？") : Question,
                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                                        {TvlCheckItem{QStringLiteral("削除時のエラーを無視する"), &ignoreErrors}});
    G_Option.DelErr = ignoreErrors;
    if (answer != IDYES)
        return false;
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return false;
    const TDeleteCount count = DeleteSelectedRows(List, MainWindow(), G_Option.DelErr, [&](QTreeWidgetItem* Row) {
        const QString sql = Drop(Row);
        if (!sql.isEmpty())
            owner->ExecuteSQL(sql);
    });
    ShowDeleteCount(count);
    return true;
}

void TvlListWindow::WriteScript(QIODevice& Stream, const TListScriptRow& Row)
{
    if (TfrmObject* owner = Owner())
        owner->OutputScript(Row.ObjectType, Row.Database, Row.ObjectName, Stream, QString(), QString(),
                            Row.TableName);
}

void TvlListWindow::ScriptSelected(TvlListView* List, const std::function<TListScriptRow(QTreeWidgetItem*)>& Row,
                                   bool Grants)
{
    QString path;
    QString nameTable;
    if (SelectedRowCount(List) == 0 || !TfrmScriptOption::ShowWindow(OwnerForm(), path, nameTable))
        return;
    const TScriptOption& option = G_ScriptOption;
    const QString folder = option.OneScript ? QString() : (path.endsWith(u'/') ? path : path + u'/');
    int refused = 0;
    const auto openAppending = [](QFile& File, const QString& Name) {
        QDir().mkpath(QFileInfo(Name).absolutePath());
        OpenScriptFile(File, Name, QFile::exists(Name) ? QIODevice::ReadWrite : QIODevice::WriteOnly);
    };
    const bool finished = WalkSelection(List, MainWindow(), [&](QTreeWidgetItem* Item) {
        const TListScriptRow row = Row(Item);
        QFile file;
        if (option.OneScript) {
            openAppending(file, path);
        } else {
            const QString typeName = ObjectTypeName(row.FolderType < 0 ? row.ObjectType : row.FolderType);
            const QString name = ListScriptFilePath(folder, option.Dir && !typeName.isEmpty(), typeName, row.FileName);
            if (name.isEmpty()) {
                ++refused;
                return;
            }
            QDir().mkpath(QFileInfo(name).absolutePath());
            OpenScriptFile(file, name, QIODevice::WriteOnly | QIODevice::Truncate);
        }
        WriteScript(file, row);
        if (!Grants || !option.Grant || !Owner())
            return;
        if (option.GrantMode == 0 || option.OneScript) {
            Owner()->OutputGrant(row.Database, row.ObjectName, file, row.ObjectType);
            return;
        }
        QString grantName;
        if (option.GrantMode == 1)
            grantName = ListScriptFilePath(folder + QStringLiteral("GRANT/"), false, QString(), row.FileName);
        else if (option.GrantMode == 2)
            grantName = PathInsideFolder(folder, (option.Dir ? folder + ScriptFolderName(ObjectTypeName(row.ObjectType)) + u'/'
                                                             : folder) + QStringLiteral("_GRANT.SQL"));
        if (grantName.isEmpty())
            return;
        QFile grant;
        if (option.GrantMode == 1) {
            QDir().mkpath(QFileInfo(grantName).absolutePath());
            OpenScriptFile(grant, grantName, QIODevice::WriteOnly | QIODevice::Truncate);
        } else {
            openAppending(grant, grantName);
        }
        Owner()->OutputGrant(row.Database, row.ObjectName, grant, row.ObjectType);
    });
    if (refused > 0 || !finished) {
        MsgBox(QStringLiteral("スクリプトの出力を終了しました。\n出力できない名前: %1 件\n未処理: %2 件")
                   .arg(refused)
                   .arg(SelectedRowCount(List)),
               MB_ICONWARNING);
        return;
    }
    MsgBox(QStringLiteral("スクリプトが出力されました。"), MB_ICONINFORMATION);
}

void TvlListWindow::OutputExcel(const QString& Prefix, const TListTable& Table)
{
    OutputExcelAs(Prefix.isEmpty() ? QString() : DefaultListWorkbookName(G_Option.ExcelDir, Prefix, QDate::currentDate()),
                  Table);
}

void TvlListWindow::OutputExcelAs(const QString& DefaultName, const TListTable& Table)
{
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"));
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Excelファイル(*.xlsx)"), QStringLiteral("すべてのファイル(*.*)")});
    if (!DefaultName.isEmpty()) {
        dialog.setDirectory(QFileInfo(DefaultName).absolutePath());
        dialog.selectFile(QFileInfo(DefaultName).fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(fileName))
        fileName += QStringLiteral(".xlsx");
    if (QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING);
        return;
    }
    QString error;
    {
        TWaitCursor wait;
        error = WriteListWorkbook(fileName, Table);
    }
    if (!error.isEmpty()) {
        MsgBox(QFileInfo(fileName).fileName() + QStringLiteral(" の保存に失敗しました。\r\n(") + error + u')',
               MB_ICONERROR | MB_OK);
        return;
    }
    MsgBox(QStringLiteral("ファイルに出力しました。"), MB_ICONINFORMATION);
}

void TvlListWindow::OutputClipboard(const TListTable& Table)
{
    bool comma = G_Option.PasteColumn == 1;
    bool header = G_Option.PasteTitle == tmColumnName || G_Option.PasteTitle == tmComment;
    if (G_Option.PasteDialog) {
        const int answer = MsgBoxWithChecks(QStringLiteral("結果をクリップボードにコピーしますか？"),
                                            MB_YESNO | MB_ICONQUESTION,
                                            {TvlCheckItem{QStringLiteral("見出しを出力する"), &header},
                                             TvlCheckItem{QStringLiteral("カンマ区切りにする(非チェック時はタブ区切り)"), &comma}});
        if (answer != IDYES)
            return;
    }
    {
        TWaitCursor wait;
        G_Option.PasteColumn = comma ? 1 : 0;
        QApplication::clipboard()->setText(ListClipboardText(Table, header, comma));
    }
    const QString done = QStringLiteral("クリップボードに出力しました。");
    if (G_Option.PasteCompDialog) {
        MsgBox(done, MB_ICONINFORMATION);
        if (MainWindow())
            MainWindow()->SetDefMessage();
    } else if (MainWindow()) {
        MainWindow()->SetStatusPanelText(2, done);
    }
}
