#include "sqlexec/fexecscript.h"

#include "core/editorsettings.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/pendingchanges.h"
#include "sqlexec/fexecscrprogress.h"
#include "ui/connectioncombo.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString C_ExecScriptKey = C_REG_ROOT + QStringLiteral("\\EXECSCRIPT");
const QString C_ReadErrorHead = QStringLiteral("《ファイル読込エラー》");
const QString C_ReadError1 = QStringLiteral("テキストファイル形式の文字コードが一致していない可能性があります。");
const QString C_ReadError2 =
    QStringLiteral("外部出力オプションのテキストファイル形式と読込ファイルの文字コード形式を一致させてください。");
const QString C_ErrorHead = QStringLiteral("《エラー》");

QString Num(qint64 Value)
{
    return QLocale(QLocale::English).toString(Value);
}

// Row mark 1 of the editors flags the error lines of the log.
constexpr int C_ErrorMark = 1;

}  // namespace

void TfrmExecScript::Register()
{
    G_OpenScriptWindow = [] { ShowWindow(dynamic_cast<QObject*>(MainWindow())); };
}

TfrmExecScript* TfrmExecScript::ShowWindow(QObject* AOwner)
{
    auto* w = new TfrmExecScript(AOwner);
    if (QWidget* frame = w->FrameWidget())
        frame->show();
    w->show();
    return w;
}

TfrmExecScript::TfrmExecScript(QObject* AOwner) : TvlForm(AOwner)
{
    setObjectName(QStringLiteral("frmExecScript"));
    setWindowTitle(QStringLiteral("スクリプト実行"));
    BuildControls();
    SetWindowMenu(mnuExec);
    if (MainWindow()) {
        if (QMdiSubWindow* sub = MainWindow()->AddWindow(this)) {
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->resize(760, 560);
        }
    }
    if (G_Registry) {
        TvlRegistry reg(&G_Registry->Store());
        if (reg.OpenKey(C_ExecScriptKey, true)) {
            FLastDialogFilterIndex = reg.GetInteger(QStringLiteral("LastDialogFilterIndex"), 0);
            reg.CloseKey();
        }
    }
    CreateTaskButton();
    UpdateTaskIcon(12);
    setAcceptDrops(true);
    pagMain->setCurrentWidget(tabViewer);
    FillConnectionCombo(*this, cmbDBName);
    cmbDBNameChange();
    UpdateActions();
}

TfrmExecScript::~TfrmExecScript()
{
    delete FProgress.data();
}

void TfrmExecScript::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const auto makeAction = [this](QAction*& Action, const char* Name, const QString& Text) {
        Action = new QAction(Text, this);
        Action->setObjectName(QLatin1String(Name));
        addAction(Action);
    };
    makeAction(actExec, "actExec", QStringLiteral("実行(&E)"));
    makeAction(actExit, "actExit", QStringLiteral("終了(&X)"));
    makeAction(actAdd, "actAdd", QStringLiteral("追加"));
    makeAction(actRemove, "actRemove", QStringLiteral("リストから外す(&D)"));
    makeAction(actUp, "actUp", QStringLiteral("上に移動"));
    makeAction(actDown, "actDown", QStringLiteral("下に移動"));
    makeAction(actOpenFile, "actOpenFile", QStringLiteral("ファイルを開く(&O)"));
    const std::pair<QAction*, int> images[] = {{actExec, 29}, {actAdd, 40}, {actUp, 36}, {actDown, 37},
                                               {actRemove, 42}, {actOpenFile, 100}, {actExit, 43}};
    for (const auto& [action, image] : images)
        action->setIcon(ImageIcon(image));
    connect(actExec, &QAction::triggered, this, &TfrmExecScript::actExecExecute);
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    connect(actAdd, &QAction::triggered, this, &TfrmExecScript::actAddExecute);
    connect(actRemove, &QAction::triggered, this, &TfrmExecScript::actRemoveExecute);
    connect(actUp, &QAction::triggered, this, &TfrmExecScript::actUpExecute);
    connect(actDown, &QAction::triggered, this, &TfrmExecScript::actDownExecute);
    connect(actOpenFile, &QAction::triggered, this, &TfrmExecScript::actOpenFileExecute);

    auto* bars = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bars);
    barLayout->setContentsMargins(2, 2, 2, 2);
    tolCmd = new QToolBar(bars);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tolCmd->addAction(actExec);
    tolCmd->addAction(actExit);
    btnExec = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actExec));
    btnExec->setObjectName(QStringLiteral("btnExec"));
    btnExit = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actExit));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    barLayout->addWidget(tolCmd);
    barLayout->addWidget(new QLabel(QStringLiteral("　データベース"), bars));
    cmbDBName = new QComboBox(bars);
    cmbDBName->setObjectName(QStringLiteral("cmbDBName"));
    cmbDBName->setMinimumWidth(220);
    barLayout->addWidget(cmbDBName);
    barLayout->addStretch(1);
    layout->addWidget(bars);
    connect(cmbDBName, &QComboBox::activated, this, [this] { cmbDBNameChange(); });
    ComboBoxDBNameDrawItem(cmbDBName);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splMain"));
    auto* listPane = new QWidget(split);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    tolList = new QToolBar(listPane);
    tolList->setObjectName(QStringLiteral("tolList"));
    tolList->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tolList->addActions({actAdd, actRemove, actUp, actDown, actOpenFile});
    listLayout->addWidget(tolList);
    lstFile = new QTreeWidget(listPane);
    lstFile->setObjectName(QStringLiteral("lstFile"));
    lstFile->setRootIsDecorated(false);
    lstFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFile->setSortingEnabled(false);
    lstFile->setHeaderLabels({QStringLiteral("No."), QStringLiteral("名前"), QStringLiteral("拡張子"),
                              QStringLiteral("フォルダ"), QString(), QString()});
    lstFile->setColumnWidth(colNo, 60);
    lstFile->setColumnWidth(colName, 280);
    lstFile->setColumnWidth(colExt, 60);
    lstFile->setColumnHidden(colPath, true);
    lstFile->setColumnHidden(colMark, true);
    lstFile->header()->setStretchLastSection(false);
    lstFile->header()->setSectionResizeMode(colFolder, QHeaderView::Stretch);
    lstFile->setContextMenuPolicy(Qt::CustomContextMenu);
    lstFile->installEventFilter(this);
    listLayout->addWidget(lstFile, 1);
    popList = new QMenu(this);
    popList->setObjectName(QStringLiteral("popList"));
    popList->addActions({actOpenFile, actRemove});
    connect(lstFile, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { popList->popup(lstFile->viewport()->mapToGlobal(Pos)); });
    connect(lstFile, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateActions();
        lstFileSelectItem();
    });
    connect(lstFile, &QTreeWidget::itemDoubleClicked, this, [this] { actOpenFileExecute(); });

    pagMain = new QTabWidget(split);
    pagMain->setObjectName(QStringLiteral("pagMain"));
    const auto makePage = [this](QWidget*& Page, TvlMemo*& Memo, const char* PageName, const char* MemoName,
                                 const QString& Caption) {
        Page = new QWidget(pagMain);
        Page->setObjectName(QLatin1String(PageName));
        auto* l = new QVBoxLayout(Page);
        l->setContentsMargins(0, 0, 0, 0);
        Memo = new TvlMemo(Page);
        Memo->setObjectName(QLatin1String(MemoName));
        Memo->setReadOnly(true);
        l->addWidget(Memo);
        pagMain->addTab(Page, Caption);
    };
    makePage(tabViewer, txtSQL, "tabViewer", "txtSQL", QStringLiteral("未選択"));
    makePage(tabLog, txtLog, "tabLog", "txtLog", QStringLiteral("実行ログ"));
    // The log is plain text: no SQL colours, brackets or blank marks. The window base and the
    // option dialog hand every editor the common properties again, so the log re-applies its
    // own after each of them.
    connect(txtLog, &TvlMemo::EditorPropAssigned, this, [this] { MakeLogPlain(); });
    MakeLogPlain();
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    mnuExec = new QMenu(QStringLiteral("スクリプト実行(&O)"), this);
    mnuExec->setObjectName(QStringLiteral("mnuExec"));
    mnuExec->addAction(actExec);
}

void TfrmExecScript::MakeLogPlain()
{
    if (FMakingLogPlain)
        return;
    FMakingLogPlain = true;
    TvlMemoProp prop = txtLog->EditorProp();
    for (TvlColorItem* item : {&prop.ColorComment, &prop.ColorStr, &prop.ColorSymbol, &prop.ColorInt, &prop.ColorReserve})
        item->Visible = false;
    prop.ReserveWordList.clear();
    prop.BracketColor = prop.FontColor;
    prop.BracketBkColor = clNoColor;
    prop.EofMarkVisible = false;
    prop.RetMarkVisible = false;
    prop.TabMarkVisible = false;
    prop.SemiSpaceMarkVisible = false;
    prop.SpaceMarkVisible = false;
    txtLog->AssignEditorProp(prop);
    FMakingLogPlain = false;
}

void TfrmExecScript::cmbDBNameChange()
{
    IConnectionWindow* form = SwitchToComboConnection(*this, cmbDBName);
    if (!form)
        return;
    scrMain.SetConnection(&form->dbsMain());
    const QString name = ConnectionEntryText(form);
    setWindowTitle(QStringLiteral("スクリプト実行 - ") + name);
    SetTaskCaption(name);
}

void TfrmExecScript::DBChange(QObject*)
{
    if (FillConnectionCombo(*this, cmbDBName) < 0) {
        // The session the runner used is gone with its connection window.
        scrMain.SetConnection(nullptr);
        FrameWidget()->close();
    }
}

void TfrmExecScript::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("EXECSCRIPT"));
}

void TfrmExecScript::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("EXECSCRIPT"));
}

void TfrmExecScript::FormClose(TCloseAction& Action)
{
    if (G_Registry) {
        TvlRegistry reg(&G_Registry->Store());
        if (reg.OpenKey(C_ExecScriptKey, true)) {
            reg.WriteInteger(QStringLiteral("LastDialogFilterIndex"), FLastDialogFilterIndex);
            reg.CloseKey();
        }
    }
    Action = caFree;
}

// ---- the file list

void TfrmExecScript::AppendFile(const QString& Path)
{
    const QFileInfo info(Path);
    auto* item = new QTreeWidgetItem(lstFile);
    item->setText(colName, info.fileName());
    item->setText(colExt, info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    item->setText(colFolder, QDir::toNativeSeparators(info.absolutePath()));
    item->setText(colPath, info.absoluteFilePath());
    item->setText(colMark, QString());
    G_Option.ScrExecDir = info.absolutePath();
}

void TfrmExecScript::AddFiles(const QStringList& Files)
{
    for (const QString& f : Files)
        AppendFile(f);
    Renumber();
    UpdateActions();
}

void TfrmExecScript::Renumber()
{
    for (int i = 0; i < lstFile->topLevelItemCount(); ++i)
        lstFile->topLevelItem(i)->setText(colNo, QString::number(i + 1));
}

void TfrmExecScript::UpdateActions()
{
    const int count = lstFile->topLevelItemCount();
    const QList<QTreeWidgetItem*> selected = lstFile->selectedItems();
    const int row = selected.size() == 1 ? lstFile->indexOfTopLevelItem(selected.first()) : -1;
    actExec->setEnabled(count > 0);
    actRemove->setEnabled(!selected.isEmpty());
    actOpenFile->setEnabled(!selected.isEmpty());
    actUp->setEnabled(row > 0);
    actDown->setEnabled(row >= 0 && row < count - 1);
}

void TfrmExecScript::actAddExecute()
{
    QFileDialog dialog(this, QStringLiteral("ファイルの選択"));
    dialog.setObjectName(QStringLiteral("dialogSelectFile"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = {QStringLiteral("SQLファイル(*.sql)"), QStringLiteral("テキストファイル(*.txt)"),
                                 QStringLiteral("すべてのファイル(*)")};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(std::clamp(FLastDialogFilterIndex, 0, int(filters.size()) - 1)));
    if (!G_Option.ScrExecDir.isEmpty() && QFileInfo(G_Option.ScrExecDir).isDir())
        dialog.setDirectory(G_Option.ScrExecDir);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FLastDialogFilterIndex = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
    AddFiles(dialog.selectedFiles());
}

void TfrmExecScript::dragEnterEvent(QDragEnterEvent* e)
{
    if (!FRunning && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TfrmExecScript::dropEvent(QDropEvent* e)
{
    QStringList files;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    AddFiles(files);
    e->acceptProposedAction();
}

bool TfrmExecScript::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == lstFile && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (actOpenFile->isEnabled())
                actOpenFileExecute();
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (actRemove->isEnabled())
                actRemoveExecute();
            return true;
        }
    }
    return TvlForm::eventFilter(Watched, e);
}

void TfrmExecScript::actRemoveExecute()
{
    for (int i = lstFile->topLevelItemCount() - 1; i >= 0; --i)
        if (lstFile->topLevelItem(i)->isSelected())
            delete lstFile->takeTopLevelItem(i);
    Renumber();
    txtSQL->setReadOnly(false);
    txtSQL->clear();
    txtSQL->setReadOnly(true);
    UpdateActions();
}

void TfrmExecScript::MoveSelected(int Step)
{
    const QList<QTreeWidgetItem*> selected = lstFile->selectedItems();
    if (selected.size() > 1) {
        MsgBox(QStringLiteral("同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"), MB_ICONWARNING);
        return;
    }
    if (selected.isEmpty())
        return;
    const int row = lstFile->indexOfTopLevelItem(selected.first());
    const int to = row + Step;
    if (to < 0 || to >= lstFile->topLevelItemCount())
        return;
    const QSignalBlocker block(lstFile);
    QTreeWidgetItem* item = lstFile->takeTopLevelItem(row);
    lstFile->insertTopLevelItem(to, item);
    lstFile->clearSelection();
    lstFile->setCurrentItem(item);
    item->setSelected(true);
    Renumber();
    UpdateActions();
}

void TfrmExecScript::actUpExecute()
{
    MoveSelected(-1);
}

void TfrmExecScript::actDownExecute()
{
    MoveSelected(1);
}

void TfrmExecScript::actOpenFileExecute()
{
    for (QTreeWidgetItem* item : lstFile->selectedItems())
        QDesktopServices::openUrl(QUrl::fromLocalFile(item->text(colPath)));
}

void TfrmExecScript::lstFileSelectItem()
{
    QTreeWidgetItem* item = lstFile->currentItem();
    if (!item || !item->isSelected() || FRunning)
        return;
    ShowFileInViewer(item->text(colPath));
}

void TfrmExecScript::ShowFileInViewer(const QString& Path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    txtSQL->BeginUpdate();
    txtSQL->setReadOnly(false);
    txtSQL->clear();
    if (QFileInfo::exists(Path)) {
        pagMain->setTabText(pagMain->indexOf(tabViewer), QFileInfo(Path).fileName());
        QString text;
        bool cut = false;
        if (!ReadScriptHead(Path, GetTextEncoding(), ViewerHeadBytes, text, &cut))
            text = C_ReadErrorHead + QStringLiteral("\r\n") + C_ReadError1 + QStringLiteral("\r\n") + C_ReadError2;
        else if (cut)
            text.prepend(QStringLiteral("-- 《ファイルが大きいため、先頭の %1 MB だけを表示しています（ファイル全体は %2 バイト）。"
                                        "実行するのはファイル全体です。》\r\n")
                             .arg(ViewerHeadBytes / (1024 * 1024))
                             .arg(Num(QFileInfo(Path).size())));
        txtSQL->setText(text);
    }
    txtSQL->setReadOnly(true);
    txtSQL->EndUpdate();
    QApplication::restoreOverrideCursor();
}

// ---- the run

void TfrmExecScript::AbortExec()
{
    scrMain.Abort();
    FAbortExecScript = true;
}

void TfrmExecScript::SpoolPut(TScriptSpoolKind Kind, const QString& Text)
{
    switch (Kind) {
    case TScriptSpoolKind::skEcho: {
        FLastScriptEcho = Text;
        const TScriptRunner::TPlace& place = scrMain.EchoPlace();
        FLastScriptPlace = place.Line <= 0 ? QString()
                           : place.File.isEmpty()
                               ? QStringLiteral("%1 行目").arg(place.Line)
                               : QStringLiteral("%1 の %2 行目").arg(place.File).arg(place.Line);
        break;
    }
    case TScriptSpoolKind::skError:
        ++FExecCount;
        FSpoolMessagePool << C_ErrorHead + QLatin1Char(' ') + Num(FExecCount) + QStringLiteral("番目のクエリ")
                                 + (FLastScriptPlace.isEmpty() || FLastScriptEcho.isEmpty()
                                        ? QString()
                                        : QStringLiteral("（") + FLastScriptPlace + QStringLiteral("）"));
        if (!FLastScriptEcho.isEmpty())
            FSpoolMessagePool << FLastScriptEcho;
        FSpoolMessagePool << Text << QString();
        break;
    case TScriptSpoolKind::skFeedback:
        if (Text.contains(QLatin1Char('['))) {
            ++FSuccessCount;
            ++FExecCount;
        }
        break;
    }
}

void TfrmExecScript::AddLog(const QStringList& Lines, bool MarkFirst)
{
    const int first = txtLog->lines() - 1;
    txtLog->setReadOnly(false);
    txtLog->append(Lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    txtLog->setReadOnly(true);
    if (MarkFirst)
        txtLog->markerAdd(first, C_ErrorMark);
}

void TfrmExecScript::MarkErrorLines(int FromLine)
{
    for (int line = FromLine; line < txtLog->lines(); ++line)
        if (txtLog->text(line).left(5) == C_ErrorHead)
            txtLog->markerAdd(line, C_ErrorMark);
}

void TfrmExecScript::SetWindowsEnabled(bool Enabled)
{
    if (!Enabled) {
        FDisabled.clear();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == FProgress.data() || !w->isVisible() || !w->isEnabled()
                || w->objectName().startsWith(QLatin1String("frmExecScrProgress")))
                continue;
            FDisabled << w;
            w->setEnabled(false);
        }
        return;
    }
    for (const QPointer<QWidget>& w : std::as_const(FDisabled))
        if (w)
            w->setEnabled(true);
    FDisabled.clear();
}

void TfrmExecScript::actExecExecute()
{
    if (FRunning || lstFile->topLevelItemCount() == 0)
        return;
    bool compDel = G_Option.ScriptCompDel;
    bool errStop = G_Option.ScriptErrStop;
    const int answer = MsgBoxWithChecks(QStringLiteral("スクリプトを実行しますか？"), MB_YESNO | MB_ICONQUESTION,
                                        {{QStringLiteral("正常終了したスクリプトをリストから削除する"), &compDel},
                                         {QStringLiteral("エラーが発生した時点で処理を中断する"), &errStop}});
    G_Option.ScriptCompDel = compDel;
    G_Option.ScriptErrStop = errStop;
    if (answer != IDYES)
        return;
    RunFiles();
}

void TfrmExecScript::RunFiles()
{
    FAbortExecScript = false;
    FRunning = true;
    FProgress = new TfrmExecScrProgress(this);
    FProgress->SetTotalFileCount(lstFile->topLevelItemCount());
    FProgress->show();
    SetWindowsEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int totalSuccess = 0;
    int totalErrors = 0;
    QString pending;
    try {
        txtLog->setReadOnly(false);
        txtLog->clear();
        txtLog->markerDeleteAll();
        txtLog->setReadOnly(true);
        pagMain->setCurrentWidget(tabLog);
        scrMain.SetBreakOnError(G_Option.ScriptErrStop);
        scrMain.OnSpool = [this](TScriptSpoolKind Kind, const QString& Text) { SpoolPut(Kind, Text); };
        scrMain.OnProgress = [this](int Progress) {
            if (FProgress)
                FProgress->SetCurrentFileProgress(Progress);
        };
        for (int i = 0; i < lstFile->topLevelItemCount(); ++i)
            lstFile->topLevelItem(i)->setText(colMark, QString());
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        AddLog({QStringLiteral("スクリプト実行 開始")});
        const TvlTextEncoding encoding = GetTextEncoding();
        for (int i = 0; i < lstFile->topLevelItemCount() && !FAbortExecScript; ++i) {
            QTreeWidgetItem* item = lstFile->topLevelItem(i);
            const QString path = item->text(colPath);
            if (FProgress) {
                FProgress->SetTotalSuccessCount(totalSuccess);
                FProgress->SetTotalErrorCount(totalErrors);
                FProgress->SetCurrentFileIndex(i);
                FProgress->SetCurrentFileName(item->text(colName));
            }
            if (FAbortExecScript)
                break;
            const qint64 fileStart = QDateTime::currentMSecsSinceEpoch();
            txtLog->BeginUpdate();
            AddLog({QString(80, QLatin1Char('-')), QStringLiteral("実行 [ ") + path + QStringLiteral(" ]")});
            TScriptFile script;
            const TScriptFileState state = LoadScriptFile(path, encoding, script);
            int fileErrors = 0;
            if (state != TScriptFileState::sfOk) {
                if (state == TScriptFileState::sfEmpty)
                    AddLog({C_ErrorHead, path, QStringLiteral("ファイルの中身がありません。")}, true);
                else
                    AddLog({C_ReadErrorHead, path, C_ReadError1, C_ReadError2}, true);
                item->setText(colMark, QStringLiteral("NG"));
                fileErrors = 1;
                ++totalErrors;
                if (FProgress)
                    FProgress->SetTotalErrorCount(totalErrors);
                if (G_Option.ScriptErrStop)
                    FAbortExecScript = true;
            } else {
                const TScriptRunResult r = scrMain.Run(script.Bytes, script.Charset, QFileInfo(path).absolutePath());
                totalSuccess += FSuccessCount;
                if (FProgress)
                    FProgress->SetTotalSuccessCount(totalSuccess);
                fileErrors = r.ErrorCount;
                if (r.ErrorCount == 0) {
                    // A file left half-way by a stop is neither done nor failed.
                    if (!r.Aborted)
                        item->setText(colMark, QStringLiteral("OK"));
                } else {
                    if (G_Option.ScriptErrStop)
                        FAbortExecScript = true;
                    item->setText(colMark, QStringLiteral("NG"));
                    totalErrors += r.ErrorCount;
                    if (FProgress)
                        FProgress->SetTotalErrorCount(totalErrors);
                    const int from = txtLog->lines() - 1;
                    AddLog(FSpoolMessagePool);
                    MarkErrorLines(from);
                }
            }
            const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - fileStart;
            AddLog({QStringLiteral("終了 [ ") + path + QStringLiteral(" ]"),
                    QStringLiteral("　　実行時間　：") + Num(elapsed) + QStringLiteral(" ms"),
                    QStringLiteral("　　正常終了数：") + Num(FSuccessCount),
                    QStringLiteral("　　エラー数　：") + Num(fileErrors), QString()});
            txtLog->EndUpdate();
            FSpoolMessagePool.clear();
            FSuccessCount = 0;
            FExecCount = 0;
            FLastScriptEcho.clear();
            FLastScriptPlace.clear();
        }
        const qint64 total = QDateTime::currentMSecsSinceEpoch() - start;
        AddLog({QString(80, QLatin1Char('-')), QStringLiteral("スクリプト実行 終了"),
                QStringLiteral("　　総実行時間　：") + Num(total) + QStringLiteral(" ms"),
                QStringLiteral("　　総正常終了数：") + Num(totalSuccess),
                QStringLiteral("　　総エラー数　：") + Num(totalErrors)});
        // A script may leave its session's transaction open (autocommit off, no COMMIT at its
        // end): the rows are then this session's alone until someone commits. The server says
        // whether anything is held.
        if (db::Connection* session = scrMain.Connection(); session && session->isOpen()) {
            try {
                pending = db::pendingChangesText(db::pendingChanges(*session));
            } catch (const db::DatabaseError& e) {
                pending = QStringLiteral("確定されていない変更があるかどうかを確かめられませんでした: ") + e.message();
            }
            if (!pending.isEmpty())
                AddLog({pending});
        }
        if (G_Option.ScriptCompDel) {
            for (int i = lstFile->topLevelItemCount() - 1; i >= 0; --i)
                if (lstFile->topLevelItem(i)->text(colMark) == QLatin1String("OK"))
                    delete lstFile->takeTopLevelItem(i);
            Renumber();
        }
    } catch (...) {
        SetWindowsEnabled(true);
        delete FProgress.data();
        QApplication::restoreOverrideCursor();
        FRunning = false;
        UpdateActions();
        throw;
    }
    SetWindowsEnabled(true);
    delete FProgress.data();
    QApplication::restoreOverrideCursor();
    FRunning = false;
    UpdateActions();
    QString message = QStringLiteral("スクリプトの実行を終了しました。");
    if (totalErrors != 0)
        message += QStringLiteral("\r\n( ") + Num(totalErrors) + QStringLiteral("個のエラーが発生しました )");
    if (!pending.isEmpty())
        message += QStringLiteral("\r\n") + pending;
    MsgBox(message, MB_ICONINFORMATION);
}
