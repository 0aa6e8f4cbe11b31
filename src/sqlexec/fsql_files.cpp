// The SQL window's commands beside the run: history stepping and the picker, opening, dropping
// and saving files, the result area, the window's menu and its stored layout.

#include "sqlexec/fsql.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/sqllog.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "sqlexec/fmemoframe.h"
#include "sqlexec/fsqllog.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kFileFilters = QStringLiteral("SQLファイル(*.sql);;テキストファイル(*.txt);;すべてのファイル(*.*)");

class THistoryCursor {
public:
    THistoryCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THistoryCursor() { QApplication::restoreOverrideCursor(); }
};

QStringList SortedByName(QStringList Names)
{
    std::stable_sort(Names.begin(), Names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return Names;
}

QStringList TextLines(const QString& Text)
{
    if (Text.isEmpty())
        return {};
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (Text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

// Files dragged from a file manager land on the editor, which would take them as text: the
// window takes them first, wherever they are dropped.
class TFileDropFilter : public QObject {
public:
    TFileDropFilter(TfrmSQL* Window) : QObject(Window), FWindow(Window) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(e);
            if (!LocalFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            const QStringList files = LocalFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                FWindow->DropFiles(files);
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(Watched, e);
    }

private:
    static QStringList LocalFiles(const QMimeData* Data)
    {
        QStringList files;
        if (!Data || !Data->hasUrls())
            return files;
        for (const QUrl& url : Data->urls()) {
            if (url.isLocalFile())
                files << url.toLocalFile();
        }
        return files;
    }

    TfrmSQL* FWindow;
};

}  // namespace

TfrmSQL* TfrmSQL::Open(QObject* AOwner)
{
    try {
        ForceSQLLogFolder();
        SaveSQLLogIdx();
        SaveSQLLogFIdx();
    } catch (const EFileError& e) {
        MsgBox(e.Message(), MB_ICONERROR);
        return nullptr;
    }
    return new TfrmSQL(AOwner);
}

void TfrmSQL::BuildCommands()
{
    const auto command = [this](const char* Name, const QString& Text, const QString& Hint, int Image) {
        auto* a = new QAction(ImageIcon(Image), Text, this);
        a->setObjectName(QLatin1String(Name));
        a->setToolTip(Hint);
        a->setStatusTip(Hint);
        return a;
    };
    QAction* actExec = findChild<QAction*>(QStringLiteral("actExec"), Qt::FindDirectChildrenOnly);
    actExec->setText(QStringLiteral("実行(&E)"));
    actExec->setIcon(ImageIcon(29));
    actExec->setToolTip(QStringLiteral("入力したSQL文を実行します。"));
    QAction* actPrev = command("actPrev", QStringLiteral("前(&P)"), QStringLiteral("前の履歴を表示します。"), 30);
    QAction* actNext = command("actNext", QStringLiteral("次(&N)"), QStringLiteral("次の履歴を表示します。"), 31);
    QAction* actLog = command("actLog", QStringLiteral("履歴(&L)"), QStringLiteral("過去に実行したSQL文を一覧表示します。"), 87);
    QAction* actOpen = command("actOpen", QStringLiteral("開く(&O)"), QStringLiteral("開く"), 18);
    QAction* actSave = command("actSave", QStringLiteral("保存(&S)"), QStringLiteral("保存"), 19);
    QAction* actExit = command("actExit", QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。"), 43);
    QAction* actHideResult = command("actHideResult", QStringLiteral("結果を閉じる"), QStringLiteral("結果を閉じる"), 97);
    // The builder's commands come with the builder; until then they stay off.
    for (QAction* a : {command("actInsTable", QStringLiteral("テーブル追加(&I)"), QStringLiteral("テーブル追加"), 40),
                       command("actDelTable", QStringLiteral("テーブル削除(&D)"), QStringLiteral("テーブル削除"), 41)})
        a->setEnabled(false);

    connect(actPrev, &QAction::triggered, this, &TfrmSQL::actPrevExecute);
    connect(actNext, &QAction::triggered, this, &TfrmSQL::actNextExecute);
    connect(actLog, &QAction::triggered, this, &TfrmSQL::actLogExecute);
    connect(actOpen, &QAction::triggered, this, &TfrmSQL::actOpenExecute);
    connect(actSave, &QAction::triggered, this, &TfrmSQL::actSaveExecute);
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    connect(actHideResult, &QAction::triggered, this, &TfrmSQL::actHideResultExecute);

    btnSave = new QToolButton(tolOption);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setText(QStringLiteral("保存"));
    const QList<QAction*> optionItems = tolOption->actions();
    tolOption->insertWidget(optionItems.size() > 1 ? optionItems[1] : nullptr, btnSave);
    btnHideResult->setText(QStringLiteral("結果表示"));
    const QList<std::pair<QToolButton*, QAction*>> buttons = {
        {btnExec, actExec}, {btnPrev, actPrev}, {btnNext, actNext}, {btnLog, actLog},   {btnExit, actExit},
        {btnOpen, actOpen}, {btnSave, actSave}, {btnHideResult, actHideResult}};
    for (const auto& [button, action] : buttons) {
        button->setIcon(action->icon());
        button->setToolTip(button == btnHideResult ? QStringLiteral("結果表示") : action->toolTip());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (button != btnExec)  // the run's button is wired with its action already
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
    }
    const auto updateSave = [this, actSave] {
        const bool on = !Editor()->text().isEmpty();
        actSave->setEnabled(on);
        btnSave->setEnabled(on);
    };
    connect(Editor(), &QsciScintilla::textChanged, this, updateSave);
    updateSave();

    mnuSQL = new QMenu(QStringLiteral("SQL実行(&O)"), this);
    mnuSQL->setObjectName(QStringLiteral("mnuSQL"));
    mnuSQL->addAction(actExec);
    mnuSQL->addSeparator();
    mnuSQL->addActions({actPrev, actNext, actLog});
    mnuSQL->addSeparator();
    mnuSQL->addActions({actOpen, actSave});

    auto* drops = new TFileDropFilter(this);
    setAcceptDrops(true);
    installEventFilter(drops);
    Editor()->setAcceptDrops(true);
    Editor()->viewport()->installEventFilter(drops);
}

void TfrmSQL::MergeMenu(bool Active)
{
    MergeWindowMenu(mnuSQL, Active);
}

bool TfrmSQL::RecordHistory()
{
    if (G_Option.SQLBuf <= 0)
        return true;
    try {
        RecordSQLLog(TextLines(Editor()->text()), !FNoByteOrderMark);
    } catch (const EFileError& e) {
        MsgBox(e.Message(), MB_ICONERROR);
        return false;
    }
    FLog = 0;
    return true;
}

void TfrmSQL::SetEditorText(const QString& Text)
{
    TvlMemo* memo = Editor();
    memo->BeginUpdate();
    memo->setText(Text);
    memo->EndUpdate();
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    memo->setCursorPosition(0, 0);
}

void TfrmSQL::ShowLogEntry(const QString& FileName)
{
    THistoryCursor wait;
    QStringList lines;
    // An entry that cannot be read shows as an empty editor, without a word.
    if (!FileName.isEmpty())
        ReadSQLLogLines(FileName, lines);
    SetEditorText(lines.join(QLatin1Char('\n')));
    Editor()->setModified(false);
}

void TfrmSQL::actPrevExecute()
{
    if (FLog < G_slSQLLogIdx.size() - 1) {
        ++FLog;
        ShowLogEntry(G_slSQLLogIdx[FLog]);
    }
    if (Editor()->CodeAssist)
        Editor()->CodeAssist->close();
}

void TfrmSQL::actNextExecute()
{
    if (FLog >= 0) {
        --FLog;
        ShowLogEntry(FLog >= 0 ? G_slSQLLogIdx.value(FLog) : QString());
    }
    if (Editor()->CodeAssist)
        Editor()->CodeAssist->close();
}

void TfrmSQL::actLogExecute()
{
    Editor()->SetSelectMode(Editor()->DefaultSelectMode);
    const QString answer = TfrmSQLLog::ShowWindow(this);
    const bool favorite = answer.startsWith(QLatin1Char('F'));
    const int index = answer.mid(1).toInt();
    if (index < 0)
        return;
    // Also for a favourite: stepping goes on in the history from that position.
    FLog = index;
    ShowLogEntry(SQLLogEntryFile(favorite, index));
}

QString TfrmSQL::ReadTextFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(FileName + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(FileName + QStringLiteral(": ") + file.errorString());
    QString text = GetTextEncoding().Decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

void TfrmSQL::actOpenExecute()
{
    QFileDialog dialog(this, QStringLiteral("ファイルを開く"));
    dialog.setObjectName(QStringLiteral("dlgOpen"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(kFileFilters.split(QStringLiteral(";;")));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetEditorText(QString());
    QStringList lines;
    for (const QString& name : SortedByName(dialog.selectedFiles())) {
        try {
            lines += TextLines(ReadTextFile(name));
        } catch (const EFileError& e) {
            MsgBox(e.Message(), MB_ICONERROR);
            break;
        }
        SetEditorText(lines.join(QLatin1Char('\n')));
    }
}

void TfrmSQL::DropFiles(const QStringList& FileNames)
{
    SetEditorText(QString());
    QStringList lines;
    for (const QString& name : SortedByName(FileNames)) {
        try {
            lines += TextLines(ReadTextFile(name));
        } catch (const EFileError& e) {
            MsgBox(e.Message(), MB_ICONERROR);
            return;
        }
    }
    SetEditorText(lines.join(QLatin1Char('\n')));
}

void TfrmSQL::actSaveExecute()
{
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"));
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = kFileFilters.split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QStringLiteral("Script.sql"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString name = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(name))
        name += filters.indexOf(dialog.selectedNameFilter()) == 1 ? QStringLiteral(".txt") : QStringLiteral(".sql");
    const QByteArray bytes = GetTextEncoding().Encode(WithCrLfLineEnds(Editor()->text()));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        MsgBox(name + QStringLiteral(": ") + file.errorString(), MB_ICONERROR);
        return;
    }
    file.close();
    // From now on this window's history files go without a byte-order mark as well.
    FNoByteOrderMark = true;
    MsgBox(QStringLiteral("ファイルに出力しました。"), MB_ICONINFORMATION);
}

void TfrmSQL::actHideResultExecute()
{
    ShowResultArea(pagData->isHidden());
}

void TfrmSQL::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("EXECSQL"), [this](TvlRegistry& Reg) {
        btnShowDesign->setChecked(Reg.GetBool(QStringLiteral("ShowBuild"), false));
    });
    ShowBindGrid(false);
}

void TfrmSQL::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("EXECSQL"), [this](TvlRegistry& Reg) {
        Reg.WriteBool(QStringLiteral("ShowBuild"), btnShowDesign->isChecked());
    });
}

void TfrmSQL::FormCloseQuery(bool& CanClose)
{
    CanClose = true;
    MergeMenu(false);
    if (MainWindow())
        MainWindow()->SetStatusPanelText(2, QString());
}
