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
#include <QFileInfo>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// Appends the lines of File to Text, joined by LF, with CR LF read as LF and one final line end
// dropped (Any: Text already holds a line), without a list of lines: a script of some megabytes
// would need several times its size. Both are UTF-8.
void AppendTextLines(QByteArray& Text, bool& Any, QByteArray File)
{
    if (File.isEmpty())
        return;
    File.replace("\r\n", "\n");
    if (File.endsWith('\n') || File.endsWith('\r'))
        File.chop(1);
    if (Any)
        Text += '\n';
    Any = true;
    if (Text.isEmpty())
        Text = std::move(File);
    else
        Text += File;
}

// Well-formed UTF-8 (no overlong form, no surrogate, nothing beyond U+10FFFF): exactly the bytes
// that decode and encode back unchanged, so they can go to the editor as they are.
bool IsWellFormedUtf8(QByteArrayView Bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const qsizetype n = Bytes.size();
    for (qsizetype i = 0; i < n;) {
        // A script is mostly ASCII: eight bytes without a high bit are passed at once.
        if (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0, least = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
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
    // The builder's commands; fsql_build.cpp wires them.
    command("actInsTable", QStringLiteral("テーブル追加(&I)"), QStringLiteral("テーブル追加"), 40);
    command("actDelTable", QStringLiteral("テーブル削除(&D)"), QStringLiteral("テーブル削除"), 41);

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
        const bool on = Editor()->length() > 0;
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

bool TfrmSQL::RecordHistory()
{
    if (G_Option.SQLBuf <= 0)
        return true;
    try {
        TEditorPieces pieces(*Editor(), RunPieceBytes);
        RecordSQLLogPieces(
            [&pieces](QString& Piece, qsizetype Want) {
                Piece.clear();
                return pieces.Next(Piece, Want);
            },
            !FNoByteOrderMark);
    } catch (const EFileError& e) {
        MsgBox(e.Message(), MB_ICONERROR);
        return false;
    }
    FLog = 0;
    return true;
}

void TfrmSQL::SetEditorText(const QString& Text)
{
    SetEditorBytes(Text.toUtf8());
}

void TfrmSQL::SetEditorBytes(const QByteArray& Text)
{
    ReplaceEditorText([&Text](TvlMemo& Memo) {
        Memo.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, Text.constData());
        return true;
    });
}

bool TfrmSQL::ReplaceEditorText(const std::function<bool(TvlMemo&)>& Fill)
{
    TvlMemo* memo = Editor();
    memo->BeginUpdate();
    // Without undo, and without the editor's report of the insertion, which hands the whole
    // text around as another copy: a script of megabytes would be held three more times at once.
    // The change is announced afterwards.
    const auto mask = memo->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    memo->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    memo->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    const auto reporting = [memo, mask] {
        memo->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
        memo->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    };
    bool filled = false;
    try {
        filled = Fill(*memo);
    } catch (...) {
        reporting();
        memo->EndUpdate();
        throw;
    }
    reporting();
    emit memo->linesChanged();
    // The new text is a change (the next run records it in the history), and the editor marks
    // one only for an edit it records for undo: one blank put at the end and taken away again.
    const auto end = static_cast<unsigned long>(memo->length());
    memo->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, " ");
    memo->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, end, 1L);
    memo->EndUpdate();
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    memo->setCursorPosition(0, 0);
    return filled;
}

bool TfrmSQL::ReadUtf8FilesIntoEditor(TvlMemo& Memo, const QStringList& FileNames)
{
    // Each file is read in blocks straight into the editor's buffer, sized once for all of
    // them: the file's bytes are not held a second time beside the editor's, and fresh memory is
    // what a drop of megabytes costs most on a virtual machine. (Growing the buffer block by
    // block instead would copy it again at each step.) A file this path cannot take as it is
    // (a CR, a malformed byte) sends the whole drop to the general path.
    qsizetype total = 0;
    for (const QString& name : FileNames)
        total += QFileInfo(name).size() + 1;
    Memo.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    // One byte more than the text: an insertion that fills the buffer makes it grow.
    Memo.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(total + 1));
    QByteArray block(1 << 18, Qt::Uninitialized);
    bool any = false;
    for (const QString& name : FileNames) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(name + QStringLiteral(": ") + file.errorString());
        qsizetype start = -1;
        for (bool first = true;; first = false) {
            const qint64 n = file.read(block.data(), block.size());
            if (n < 0)
                throw EFileError(name + QStringLiteral(": ") + file.errorString());
            if (n == 0)
                break;
            QByteArrayView piece(block.constData(), n);
            if (first && piece.startsWith("\xEF\xBB\xBF"))
                piece = piece.sliced(3);
            if (piece.isEmpty())
                continue;
            if (piece.contains('\r'))
                return false;
            if (start < 0) {
                if (any)
                    Memo.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "\n");
                start = Memo.length();
            }
            Memo.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(piece.size()), piece.data());
        }
        if (start < 0)
            continue;  // nothing, or only a byte-order mark
        any = true;
        // Checked in the editor's buffer, where a character cut by a block's end is whole.
        const auto* bytes = reinterpret_cast<const char*>(Memo.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        const QByteArrayView text(bytes + start, Memo.length() - start);
        if (!IsWellFormedUtf8(text))
            return false;
        if (text.endsWith('\n'))
            Memo.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(Memo.length() - 1), 1L);
    }
    return true;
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
    EditorTextReplaced();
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

QByteArray TfrmSQL::ReadFileBytes(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(FileName + QStringLiteral(": ") + file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(FileName + QStringLiteral(": ") + file.errorString());
    return bytes;
}

QString TfrmSQL::ReadTextFile(const QString& FileName)
{
    QString text = GetTextEncoding().Decode(ReadFileBytes(FileName));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QByteArray TfrmSQL::ReadTextFileUtf8(const QString& FileName)
{
    // A UTF-8 file goes to the editor as it is: decoding it and encoding it again cost more than
    // the rest of a drop of some megabytes.
    if (GetTextEncoding().Code() == 2) {
        QByteArray bytes = ReadFileBytes(FileName);
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        if (IsWellFormedUtf8(bytes))
            return bytes;
    }
    return ReadTextFile(FileName).toUtf8();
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
    QByteArray text;
    bool any = false;
    for (const QString& name : SortedByName(dialog.selectedFiles())) {
        try {
            AppendTextLines(text, any, ReadTextFileUtf8(name));
        } catch (const EFileError& e) {
            MsgBox(e.Message(), MB_ICONERROR);
            break;
        }
        SetEditorBytes(text);
    }
    EditorTextReplaced();
}

void TfrmSQL::DropFiles(const QStringList& FileNames)
{
    const QStringList names = SortedByName(FileNames);
    try {
        // UTF-8 files as they are go straight into the editor; the rest is read whole.
        if (GetTextEncoding().Code() != 2
            || !ReplaceEditorText([&](TvlMemo& Memo) { return ReadUtf8FilesIntoEditor(Memo, names); })) {
            SetEditorText(QString());
            QByteArray text;
            bool any = false;
            for (const QString& name : names)
                AppendTextLines(text, any, ReadTextFileUtf8(name));
            SetEditorBytes(text);
        }
    } catch (const EFileError& e) {
        SetEditorText(QString());
        MsgBox(e.Message(), MB_ICONERROR);
        return;
    }
    EditorTextReplaced();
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
    if (MainWindow())
        MainWindow()->SetStatusPanelText(2, QString());
}
