#include "sqlexec/fsql.h"

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/vlregistry.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/scriptsplitter.h"
#include "sqlexec/fmemoframe.h"
#include "sqlexec/scriptrunner.h"
#include "sqltext/vlerrpos.h"
#include "ui/connectioncombo.h"
#include "ui/flatsplitter.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString C_ExecSQLKey = C_REG_ROOT + QStringLiteral("\\EXECSQL");

class TSQLWaitCursor {
public:
    TSQLWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSQLWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The tests below run on every statement of a script: they look at views of the text and make
// no upper-cased copies.
bool IsRemarkLine(QStringView Line)
{
    const QStringView t = Line.trimmed();
    if (t.isEmpty())
        return true;
    for (const QLatin1String word : {QLatin1String("REM"), QLatin1String("REMARK")}) {
        if (!t.startsWith(word, Qt::CaseInsensitive))
            continue;
        if (t.size() == word.size())
            return true;
        // The trimmed text ends in no blank, so a REM followed by one has more after it.
        const QChar c = t[word.size()];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

bool IsQueryLine(QStringView Line)
{
    qsizetype i = 0;
    while (i < Line.size() && Line[i].unicode() <= ' ')
        ++i;
    return Line.mid(i).startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

// The editor's own UTF-8 buffer, valid until its next change (QScintilla's text() copies it).
QByteArrayView EditorBytes(TvlMemo& Memo)
{
    const auto* bytes = reinterpret_cast<const char*>(Memo.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QByteArrayView(bytes, Memo.length());
}

QString WholeText(TvlMemo& Memo)
{
    return QString::fromUtf8(EditorBytes(Memo));
}

// Line breaks as LF, as the run counts lines: CR LF becomes LF and a CR at the very end goes.
QString LfText(QString Text)
{
    // A script without CR (the usual case) is passed on as it is, not scanned for CR LF again.
    if (!Text.contains(QLatin1Char('\r')))
        return Text;
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (Text.endsWith(QLatin1Char('\r')))
        Text.chop(1);
    return Text;
}

// The UTF-8 size of LfText of these bytes.
qsizetype LfSize(QByteArrayView Bytes)
{
    qsizetype n = Bytes.size();
    for (qsizetype i = Bytes.indexOf('\r'); i >= 0; i = Bytes.indexOf('\r', i + 1))
        if (i + 1 == Bytes.size() || Bytes[i + 1] == '\n')
            --n;
    return n;
}

// The line of the last character that is not blank (0 when there is none), counted in LfText.
int LastTextLine(QStringView Text)
{
    qsizetype last = Text.size() - 1;
    while (last >= 0 && Text[last].isSpace())
        --last;
    return last < 0 ? 0 : int(Text.left(last + 1).count(QLatin1Char('\n')));
}

// The same over the editor's bytes, without decoding more than the last lines that are blank.
int LastTextLine(QByteArrayView Bytes)
{
    for (qsizetype end = Bytes.size(); end > 0;) {
        const qsizetype begin = Bytes.first(end).lastIndexOf('\n') + 1;
        const QString line = QString::fromUtf8(Bytes.sliced(begin, end - begin));
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return !c.isSpace(); }))
            return int(std::count(Bytes.data(), Bytes.data() + begin, '\n'));
        end = begin - 1;
    }
    return 0;
}

bool EndsWithSemicolon(QStringView Text)
{
    qsizetype i = Text.size() - 1;
    while (i >= 0 && Text[i].isSpace())
        --i;
    return i >= 0 && Text[i] == QLatin1Char(';');
}

QString StripFinalSemicolon(const QString& Text)
{
    const QString t = Text.trimmed();
    return t.endsWith(QLatin1Char(';')) ? t.chopped(1) : Text;
}

}  // namespace

TEditorPieces::TEditorPieces(TvlMemo& Memo, qsizetype Size) : FMemo(Memo), FSize(Size) {}

bool TEditorPieces::AtEnd() const
{
    return FOffset >= FMemo.length();
}

bool TEditorPieces::Next(QString& Text, qsizetype Want)
{
    // The buffer is asked for each time: the pointer holds only until the editor's next change.
    const QByteArrayView bytes = EditorBytes(FMemo);
    if (FOffset >= bytes.size())
        return false;
    qsizetype end = bytes.size();
    const qsizetype from = FOffset + std::max(Want, FSize) - 1;
    if (from < bytes.size()) {
        const qsizetype eol = bytes.indexOf('\n', from);
        if (eol >= 0)
            end = eol + 1;
    }
    const QByteArrayView piece = bytes.sliced(FOffset, end - FOffset);
    FOffset = end;
    if (piece.contains('\r')) {
        // Only the last piece can end in a CR, and LfText drops that one as it does for the whole.
        Text += LfText(QString::fromUtf8(piece));
        return true;
    }
    // Decoded straight behind the rest the caller kept, into a block sized once (a piece never
    // has more UTF-16 units than bytes): appending a decoded copy held the piece twice and let
    // the string grow to twice what it needed.
    const qsizetype kept = Text.size();
    Text.reserve(kept + piece.size());
    Text.resize(kept + piece.size());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar* stop = decoder.appendToBuffer(Text.data() + kept, piece);
    Text.truncate(stop - Text.constData());
    return true;
}

void TfrmSQL::Register()
{
    G_OpenSQLWindow = [] { TfrmSQL::Open(dynamic_cast<QObject*>(MainWindow())); };
    G_RunInSQLWindow = [](QObject* AOwner, const QString& Text) {
        if (TfrmSQL* form = TfrmSQL::Open(AOwner)) {
            form->Editor()->setText(Text);
            form->actExecExecute();
        }
    };
}

TfrmSQL::TfrmSQL(QObject* AOwner) : TvlForm(AOwner)
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SQL 実行"));
    BuildControls();
    SetWindowMenu(mnuSQL);
    if (MainWindow()) {
        if (QMdiSubWindow* sub = MainWindow()->AddWindow(this)) {
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->resize(900, 650);
        }
    }
    CreateTaskButton();
    UpdateTaskIcon(11);

    FillConnectionCombo(*this, cmbDBName);
    cmbDBNameSelect();
    LoadSemicolonMode();
    fraMemo->ShowData();
    ShowResultArea(false);
    if (QWidget* frame = FrameWidget())
        frame->show();
    show();
    Editor()->setFocus();
}

TfrmSQL::~TfrmSQL()
{
    FreeRunFrames();
}

TvlMemo* TfrmSQL::Editor() const
{
    return fraMemo->Editor();
}

void TfrmSQL::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bars = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bars);
    barLayout->setContentsMargins(2, 2, 2, 2);
    tolCmd = new QToolBar(bars);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto addButton = [](QToolBar* Bar, const char* Name, const QString& Text, bool Checkable) {
        auto* b = new QToolButton(Bar);
        b->setObjectName(QLatin1String(Name));
        b->setText(Text);
        b->setCheckable(Checkable);
        Bar->addWidget(b);
        return b;
    };
    btnExec = addButton(tolCmd, "btnExec", QStringLiteral("実行"), false);
    btnPrev = addButton(tolCmd, "btnPrev", QStringLiteral("前"), false);
    btnNext = addButton(tolCmd, "btnNext", QStringLiteral("次"), false);
    btnLog = addButton(tolCmd, "btnLog", QStringLiteral("履歴"), false);
    btnExit = addButton(tolCmd, "btnExit", QStringLiteral("閉じる"), false);
    tolOption = new QToolBar(bars);
    tolOption->setObjectName(QStringLiteral("tolOption"));
    btnOpen = addButton(tolOption, "btnOpen", QStringLiteral("開く"), false);
    btnExplan = addButton(tolOption, "btnExplan", QStringLiteral("実行計画"), true);
    btnHideResult = addButton(tolOption, "btnHideResult", QStringLiteral("結果を隠す"), false);
    btnShowDesign = addButton(tolOption, "btnShowDesign", QStringLiteral("ビルダー"), true);

    pnlName = new QWidget(bars);
    pnlName->setObjectName(QStringLiteral("pnlName"));
    auto* nameLayout = new QHBoxLayout(pnlName);
    nameLayout->setContentsMargins(4, 0, 4, 0);
    nameLayout->addWidget(new QLabel(QStringLiteral("　データベース"), pnlName));
    cmbDBName = new QComboBox(pnlName);
    cmbDBName->setObjectName(QStringLiteral("cmbDBName"));
    cmbDBName->setMinimumWidth(220);
    nameLayout->addWidget(cmbDBName);
    chkSemikoron = new QCheckBox(QStringLiteral("SQL行末のセミコロンを区切り文字として使用可能にする"), bars);
    chkSemikoron->setObjectName(QStringLiteral("chkSemikoron"));

    // Two rows: in one, the bars, the combo and the long check box need some 1,200 pixels, and
    // at the window's first width the bars kept only their first button, the rest behind the
    // overflow arrow.
    barLayout->addWidget(tolCmd);
    barLayout->addWidget(tolOption);
    barLayout->addStretch(1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(2, 0, 2, 2);
    nameRow->addWidget(pnlName);
    nameRow->addWidget(chkSemikoron);
    nameRow->addStretch(1);
    layout->addWidget(bars);
    layout->addLayout(nameRow);

    splResult = new QSplitter(Qt::Vertical, this);
    splResult->setObjectName(QStringLiteral("splResult"));
    // The builder panel sits above the editor in a splitter of their own.
    splBuild = new TvlFlatSplitter(Qt::Vertical, QColor(BuilderHandleColour), splResult);
    splBuild->setObjectName(QStringLiteral("splBuild"));
    pnlBuild = new QWidget(splBuild);
    pnlBuild->setObjectName(QStringLiteral("pnlBuild"));
    pnlSQL = new QSplitter(Qt::Horizontal, splBuild);
    pnlSQL->setObjectName(QStringLiteral("pnlSQL"));
    fraMemo = new TfraMemo(pnlSQL);
    fraMemo->setObjectName(QStringLiteral("fraMemo"));
    grdParam = new TvlStringGrid(pnlSQL);
    grdParam->setObjectName(QStringLiteral("grdParam"));
    // The fixed column counts in the column count: none first, or the grid keeps two columns.
    grdParam->SetFixedCols(0);
    grdParam->SetColCount(3);
    grdParam->SetFixedRows(1);
    grdParam->SetRowCount(1);
    grdParam->SetGridMode(geNormal);
    grdParam->verticalHeader()->setDefaultSectionSize(16);
    grdParam->SetHeader({QStringLiteral("バインド変数名"), QStringLiteral("値"), QStringLiteral("型")});
    grdParam->SetEditStyles(2, gePickList);
    grdParam->OnGetPickListitems = [](int ACol, int, QStringList& Items) {
        if (ACol == 2)
            Items = {QString(), QStringLiteral("char"), QStringLiteral("varchar"), QStringLiteral("nchar"),
                     QStringLiteral("nvarchar")};
    };
    // The name column is the parameter's own: it is never edited.
    grdParam->OnSelectCell = [this](TvlStringGrid*, int ACol, int, bool&) {
        if (ACol == 0)
            grdParam->HideEditor();
        grdParam->SetEditing(ACol != 0);
    };
    grdParam->hide();
    pnlSQL->setStretchFactor(0, 1);

    pagData = new QTabWidget(splResult);
    pagData->setObjectName(QStringLiteral("pagData"));
    tabData = new QWidget(pagData);
    tabData->setObjectName(QStringLiteral("tabData"));
    auto* tabLayout = new QVBoxLayout(tabData);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    pagData->addTab(tabData, QStringLiteral("結果"));
    splResult->setStretchFactor(0, 1);
    splResult->setStretchFactor(1, 1);
    BuildPlanPage();
    layout->addWidget(splResult, 1);

    auto* actExec = new QAction(QStringLiteral("実行"), this);
    actExec->setObjectName(QStringLiteral("actExec"));
    actExec->setShortcut(QKeySequence(Qt::Key_F5));
    actExec->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actExec);
    connect(actExec, &QAction::triggered, this, &TfrmSQL::actExecExecute);
    connect(btnExec, &QToolButton::clicked, this, &TfrmSQL::actExecExecute);
    // The command needs a text: not empty and not only one line break.
    // Called on every change: the text is read only when it is short enough to be one line break
    // (copying a script of megabytes per keystroke would make typing lag).
    const auto update = [this, actExec] {
        const int length = Editor()->length();
        const bool on = length > 2
                        || (length > 0 && Editor()->text() != QLatin1String("\r\n")
                            && Editor()->text() != QLatin1String("\n"));
        actExec->setEnabled(on);
        btnExec->setEnabled(on);
    };
    connect(Editor(), &QsciScintilla::textChanged, this, update);
    update();
    connect(btnExplan, &QToolButton::clicked, this, [this] { btnExplanClick(); });
    connect(chkSemikoron, &QCheckBox::toggled, this, [this](bool On) { FAllowSemikoron = On; });
    connect(cmbDBName, &QComboBox::activated, this, [this] { cmbDBNameSelect(); });
    ComboBoxDBNameDrawItem(cmbDBName);
    BuildCommands();
    BuildBuilder();
}

void TfrmSQL::cmbDBNameSelect()
{
    IConnectionWindow* form = SwitchToComboConnection(*this, cmbDBName);
    if (!form)
        return;
    RecreateOwnFrame();
    fraMemo->DBChanged();
    BuildConnectionChanged();
    const QString name = ConnectionEntryText(form);
    setWindowTitle(QStringLiteral("SQL 実行 - ") + name);
    SetTaskCaption(name);
}

// The frame's query lives on one session, so a frame is made anew for another connection.
void TfrmSQL::RecreateOwnFrame()
{
    const bool gridType = fraData ? fraData->GridType() : false;
    const bool hadFrame = fraData != nullptr;
    delete fraData;
    fraData = new TfraData(this, tabData);
    fraData->setObjectName(QStringLiteral("fraData"));
    if (hadFrame && fraData->GridType() != gridType)
        fraData->btnGridTypeClick();
    tabData->layout()->addWidget(fraData);
}

void TfrmSQL::DBChange(QObject*)
{
    if (FillConnectionCombo(*this, cmbDBName) < 0)
        FrameWidget()->close();
}

db::Connection& TfrmSQL::DataConnection()
{
    if (!OwnerForm())
        throw db::DatabaseError(db::DatabaseError::NotConnected, QString(),
                                QStringLiteral("接続がありません。"));
    return OwnerForm()->dbsMain();
}

void TfrmSQL::FormClose(TCloseAction& Action)
{
    SaveSemicolonMode();
    Action = caFree;
}

void TfrmSQL::LoadSemicolonMode()
{
    bool on = false;
    if (G_Registry) {
        TvlRegistry reg(&G_Registry->Store());
        if (reg.OpenKey(C_ExecSQLKey, true)) {
            on = reg.GetBool(QStringLiteral("AllowSemikoron"), false);
            reg.CloseKey();
        }
    }
    chkSemikoron->setChecked(on);
    FAllowSemikoron = on;
}

void TfrmSQL::SaveSemicolonMode()
{
    if (!G_Registry)
        return;
    TvlRegistry reg(&G_Registry->Store());
    if (reg.OpenKey(C_ExecSQLKey, true)) {
        reg.WriteBool(QStringLiteral("AllowSemikoron"), chkSemikoron->isChecked());
        reg.CloseKey();
    }
}

void TfrmSQL::ShowResultArea(bool Visible)
{
    // One result page at a time: the plan in plan mode, the data pages otherwise.
    const bool plan = btnExplan->isChecked();
    pagData->setVisible(Visible && !plan);
    pagExplan->setVisible(Visible && plan);
    if (Visible) {
        const int shown = plan ? 2 : 1;
        const QList<int> sizes = splResult->sizes();
        if (sizes.value(shown) <= 30) {
            const int half = splResult->height() / 2;
            splResult->setSizes({half, plan ? 0 : half, plan ? half : 0});
        }
    }
}

void TfrmSQL::ShowBindGrid(bool Visible)
{
    if (Visible && fraMemo->PaletteShown())
        fraMemo->actHidePaletteExecute();
    grdParam->setVisible(Visible);
}

void TfrmSQL::FreeRunFrames()
{
    for (TfraData* frame : FRunFrames)
        delete frame;
    FRunFrames.clear();
    FSQLCount = 0;
    while (pagData && pagData->count() > 1) {
        QWidget* page = pagData->widget(pagData->count() - 1);
        pagData->removeTab(pagData->count() - 1);
        delete page;
    }
    FTab = 0;
}

void TfrmSQL::TrimRemarkLines(QStringList& Lines)
{
    const QString text = StatementText(Lines.join(QLatin1Char('\n')));
    Lines = text.isEmpty() ? QStringList() : text.chopped(1).split(QLatin1Char('\n'));
}

QString TfrmSQL::StatementText(QStringView Lines)
{
    // The first and the last line that is no remark, found without cutting the text.
    qsizetype begin = 0;
    for (;;) {
        qsizetype end = Lines.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = Lines.size();
        if (!IsRemarkLine(Lines.mid(begin, end - begin)))
            break;
        if (end == Lines.size())
            return QString();
        begin = end + 1;
    }
    qsizetype stop = Lines.size();  // just after the last kept line
    qsizetype lastStart = 0;
    for (;;) {
        lastStart = stop == 0 ? 0 : Lines.lastIndexOf(QLatin1Char('\n'), stop - 1) + 1;
        if (lastStart < begin)
            lastStart = begin;
        if (!IsRemarkLine(Lines.mid(lastStart, stop - lastStart)))
            break;
        stop = lastStart - 1;
    }
    const qsizetype firstEnd = Lines.indexOf(QLatin1Char('\n'), begin);
    const bool query = IsQueryLine(Lines.mid(begin, (firstEnd < 0 ? Lines.size() : firstEnd) - begin))
                       || IsQueryLine(Lines.mid(lastStart, stop - lastStart));
    QString text;
    text.reserve(stop - begin + 1);
    text.append(Lines.mid(begin, stop - begin));
    text.append(QLatin1Char('\n'));
    if (query)
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

bool TfrmSQL::KeepsFinalSemicolon(const QString& Text)
{
    // Only a CREATE can keep it: most statements of a script end at the first test, without the
    // regular expression.
    if (!Text.contains(QLatin1String("CREATE "), Qt::CaseInsensitive))
        return false;
    static const QRegularExpression routine(
        QStringLiteral("([ \\t\\f\\r\\n]+)(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE)([ \\t\\f\\r\\n]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return routine.match(Text).hasMatch();
}

void TfrmSQL::SetProcessTime()
{
    // Formatting the time costs more than a short statement: only a new figure is written.
    // Why a result cannot be edited is news the user needs before the time: it stays.
    if (!MainWindow() || FElapsedMs == FShownMs || !FRefusalShown.isEmpty())
        return;
    FShownMs = FElapsedMs;
    const QTime t = QTime(0, 0).addMSecs(int(FElapsedMs));
    MainWindow()->SetStatusPanelText(2, QStringLiteral("処理時間(HH:MM:SS.Ms)：") + t.toString(QStringLiteral("hh:mm:ss.zzz")));
}

void TfrmSQL::actExecExecute()
{
    if (!OwnerForm() || !fraData)
        return;
    TSQLWaitCursor wait;
    TvlMemo* memo = Editor();
    // The text is taken once and cut by views: a script of some megabytes must not live as a
    // list of lines beside its copies. The history writes the same text that the run cuts.
    const bool partial = G_Option.UsePartial && memo->hasSelectedText();
    QString text;
    if (partial)
        text = LfText(memo->selectedText());
    const QByteArrayView bytes = partial ? QByteArrayView() : EditorBytes(*memo);
    const bool semicolon = FAllowSemikoron && (partial ? text.contains(QLatin1Char(';')) : bytes.contains(';'));
    const bool explain = btnExplan->isChecked();
    if (semicolon && !explain && G_Option.QueryAnalysisAlertSizeKB > 0
        && (partial ? text.toUtf8().size() : LfSize(bytes)) / 1024 >= G_Option.QueryAnalysisAlertSizeKB) {
        const int answer = MsgBox(
            QStringLiteral("実行に時間がかかる可能性があります。よろしいですか？\n"
                           "※「SQLの区切り文字に、セミコロンも使用可能にする」をOFFにすると\n"
                           "　高速に実行できますが区切り文字にセミコロンは使用できません。\n"),
            MB_ICONQUESTION | MB_OKCANCEL);
        if (answer == IDCANCEL) {
            memo->SetSelectMode(memo->DefaultSelectMode);
            return;
        }
    }

    // A script run in semicolon mode is decoded and cut a piece at a time; the other ways of
    // running take the text whole.
    const bool inPieces = !partial && semicolon && !explain;
    if (!partial && !inPieces)
        text = LfText(WholeText(*memo));
    if (memo->isModified() && !RecordHistory())
        return;
    memo->setModified(false);

    FreeRunFrames();

    FLastTextLine = inPieces ? LastTextLine(EditorBytes(*memo)) : LastTextLine(text);
    FIsSelect = false;
    FContinue = false;
    FQuiet = false;
    FElapsedMs = 0;
    FShownMs = -1;
    FRefusalShown.clear();
    FRunNames.clear();
    FRunBound = false;
    if (explain) {
        RunPlan(text.split(QLatin1Char('\n')), semicolon);
        memo->SetSelectMode(memo->DefaultSelectMode);
        return;
    }
    if (inPieces)
        RunSemicolonPieces();
    else if (semicolon)
        RunSemicolon(text);
    else
        RunPlain(text);
    if (FRunBound)
        DropUnusedParamRows();
    else if (grdParam->isVisible() && FSQLCount > 0)
        ShowBindGrid(false);
    ShowResultArea(pagData->count() >= 2 || (fraData->Data() && fraData->Data()->fieldCount() > 0));
    memo->SetSelectMode(memo->DefaultSelectMode);
}

void TfrmSQL::RunPlain(const QString& Text)
{
    // A statement is the run of lines between two separator lines.
    qsizetype begin = 0;
    int first = 0;
    int line = 0;
    for (qsizetype pos = 0;; ++line) {
        qsizetype end = Text.indexOf(QLatin1Char('\n'), pos);
        const bool lastLine = end < 0;
        if (lastLine)
            end = Text.size();
        if (QStringView(Text).mid(pos, end - pos).trimmed() == QLatin1String(";")) {
            const qsizetype stop = pos > begin ? pos - 1 : begin;
            if (ExecuteStatement(StatementText(QStringView(Text).mid(begin, stop - begin)), first, line))
                return;
            begin = end + 1;
            first = line + 1;
        }
        if (lastLine)
            break;
        pos = end + 1;
    }
    const QStringView rest = begin <= Text.size() ? QStringView(Text).mid(begin) : QStringView();
    ExecuteStatement(StatementText(rest), first, line);
}

void TfrmSQL::RunSemicolon(const QString& Text)
{
    db::ScriptSplitter splitter(Text);
    RunSteps(splitter);
}

void TfrmSQL::RunSemicolonPieces()
{
    // Each piece ends just after a line end, and the splitter reads line by line, holding what
    // a piece leaves open (a statement, a quote, a comment) until the next one goes on with it.
    TEditorPieces pieces(*Editor(), RunPieceBytes);
    db::ScriptSplitter splitter{db::detail::LexOptions()};
    QString text;
    while (pieces.Next(text)) {
        splitter.feed(text, pieces.AtEnd());
        text.clear();
        if (RunSteps(splitter))
            return;
    }
}

bool TfrmSQL::RunSteps(db::ScriptSplitter& Splitter)
{
    db::ScriptStatement st;
    for (;;) {
        Splitter.setBackslashEscapes(SessionBackslashEscapes());
        if (OwnerForm())
            Splitter.setAnsiQuotes(OwnerForm()->dbsMain().ansiQuotes());
        if (!Splitter.next(st))
            return false;
        if (!st.isCommand()) {
            if (ExecuteStatement(StatementText(st.text), st.firstLine, st.lastLine))
                return true;
            continue;
        }
        switch (st.command) {
        case db::ClientCommand::Delimiter:
            if (st.commandError && RefuseCommand(st))
                return true;
            break;
        case db::ClientCommand::Go:
        case db::ClientCommand::Ego:
        case db::ClientCommand::Clear:
        case db::ClientCommand::Quit:
        case db::ClientCommand::Sandbox:
            // The splitter has done what they do to the text; "\-" guards files the window
            // never reads.
            break;
        case db::ClientCommand::Use:
            // The server's USE does what the client's command does.
            if (st.commandError ? RefuseCommand(st)
                                : ExecuteStatement(QStringLiteral("use ") + QuoteIdentifier(st.argument) + u'\n',
                                                   st.firstLine, st.lastLine))
                return true;
            break;
        default:
            if (RefuseCommand(st))
                return true;
            break;
        }
    }
}

bool TfrmSQL::SessionBackslashEscapes()
{
    return OwnerForm() ? OwnerForm()->dbsMain().backslashEscapes() : true;
}

bool TfrmSQL::RefuseCommand(const db::ScriptStatement& Step)
{
    // A command of the client that the window does not carry out (or not as written): an error
    // of the run like a statement's, which the user may go on past.
    TvlCheckList checks;
    if (Step.lastLine < FLastTextLine)
        checks.append({QStringLiteral("処理を続行する"), &FContinue});
    MsgBoxWithChecks(ClientCommandMessage(Step), MB_ICONWARNING, checks);
    return !FContinue;
}

bool TfrmSQL::BindVariables(db::Query& Query)
{
    const QStringList names = Query.paramNames();
    if (names.isEmpty())
        return true;
    FRunBound = true;
    bool changed = false;
    if (!grdParam->isVisible()) {
        const int width = pnlSQL->width() / 3;
        pnlSQL->setSizes({pnlSQL->width() - width, width});
        for (int c = 0; c < 3; ++c)
            grdParam->setColumnWidth(c, width / 3 - 2);
        changed = true;
    }
    grdParam->SetHeader({QStringLiteral("バインド変数名"), QStringLiteral("値"), QStringLiteral("型")});
    // Rows are only added during a run, so that values typed for earlier statements of the
    // run stay; names the run did not use go when it ends.
    for (const QString& name : names) {
        if (!FRunNames.contains(name))
            FRunNames << name;
        if (ParamRow(name) < 0) {
            const int row = grdParam->RowCount();
            grdParam->SetRowCount(row + 1);
            grdParam->SetCells(0, row, name);
            grdParam->SetCells(1, row, QString());
            grdParam->SetCells(2, row, QString());
            changed = true;
        }
    }
    grdParam->SetRow(1);
    grdParam->SetCol(1);
    ShowBindGrid(true);
    if (changed) {
        if (MainWindow())
            MainWindow()->SetStatusPanelText(2, QStringLiteral("バインド変数値を入力して下さい。"));
        return false;
    }
    for (const QString& name : names) {
        const int r = ParamRow(name);
        const QString value = grdParam->Cells(1, r);
        const QString type = grdParam->Cells(2, r);
        if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR2"))
            Query.setParam(name, value.toLocal8Bit());
        else
            Query.setParam(name, value);
    }
    return true;
}

int TfrmSQL::ParamRow(const QString& Name) const
{
    // A grid without parameters still has its one empty data row.
    for (int r = 1; r < grdParam->RowCount(); ++r)
        if (grdParam->Cells(0, r) == Name && !Name.isEmpty())
            return r;
    return -1;
}

void TfrmSQL::DropUnusedParamRows()
{
    QList<QStringList> kept;
    for (int r = 1; r < grdParam->RowCount(); ++r)
        if (FRunNames.contains(grdParam->Cells(0, r)))
            kept.append({grdParam->Cells(0, r), grdParam->Cells(1, r), grdParam->Cells(2, r)});
    grdParam->SetRowCount(int(kept.size()) + 1);
    for (int r = 1; r < grdParam->RowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            grdParam->SetCells(c, r, r - 1 < kept.size() ? kept[r - 1][c] : QString());
}

TfraData* TfrmSQL::NewRunFrame()
{
    auto* frame = new TfraData(this, this);
    frame->hide();
    FRunFrames.push_back(frame);
    int n = FSQLCount;
    while (findChild<TfraData*>(QStringLiteral("fraData%1").arg(n)))
        ++n;
    frame->setObjectName(QStringLiteral("fraData%1").arg(n));
    // The grid type flag alone would not switch the grids: the frame's own button does.
    if (frame->GridType() != fraData->GridType())
        frame->btnGridTypeClick();
    return frame;
}

void TfrmSQL::PlaceOnResultPage(TfraData* Frame)
{
    // The run's first result stays on the page "結果"; each later one gets a page of its own.
    if (FTab > 0) {
        auto* page = new QWidget(pagData);
        page->setObjectName(QStringLiteral("tabData%1").arg(FTab + 1));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        Frame->setParent(page);
        pageLayout->addWidget(Frame);
        Frame->show();
        pagData->addTab(page, QStringLiteral("結果") + QString::number(FTab + 1));
    }
    ++FTab;
}

bool TfrmSQL::ExecuteStatement(const QString& Text, int FirstLine, int LastLine)
{
    if (Text.isEmpty())
        return false;

    ShowResultArea(false);
    // After a SELECT a statement's rows go to a frame of its own, made only once it has rows to
    // show: a frame made for every statement turned a SELECT and thousands of INSERTs into as
    // many hidden frames, each new one's name searched among all their widgets.
    TfraData* frame = FIsSelect ? nullptr : fraData;
    if (frame)
        frame->SetTableName(QStringLiteral("SQL"));
    const auto statementFrame = [this, &frame] {
        if (!frame) {
            frame = NewRunFrame();
            frame->SetTableName(QStringLiteral("SQL"));
        }
        return frame;
    };

    bool stop = false;
    bool isSelect = false;
    QElapsedTimer timer;
    try {
        // A session already lost reaches no server: the frames keep what they show (the rows read
        // before the loss) rather than being emptied for a statement that cannot run.
        DataConnection().ensureOpen();
        db::Query query(DataConnection());
        query.setParamCreation(!Text.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive));
        // The text is set once, its final ";" already gone where the server would refuse it:
        // each setting scans it for parameters.
        using K = db::StatementKind;
        const db::StatementKind kind = query.kindOf(Text);
        bool strip = false;
        switch (kind) {
        case K::Delete: case K::Insert: case K::Update: case K::Create: case K::Alter:
        case K::Drop: case K::Commit: case K::Rollback:
            strip = EndsWithSemicolon(Text) && !KeepsFinalSemicolon(Text);
            break;
        case K::Other:
            strip = EndsWithSemicolon(Text) && Text.contains(QLatin1String("TRUNCATE "), Qt::CaseInsensitive);
            break;
        default:
            break;
        }
        query.setSql(strip ? StripFinalSemicolon(Text) : Text);
        if (!BindVariables(query)) {
            stop = true;
        } else {
            timer.start();
            if (kind == K::Select || kind == K::SelectForUpdate) {
                isSelect = true;
                PlaceOnResultPage(statementFrame());
                frame->SetSQL(StripFinalSemicolon(Text));
                frame->Prepare();
                db::Query& data = frame->DataQuery();
                for (const QString& name : query.paramNames())
                    data.setParam(name, query.param(name));
                // Sent once: a failing SELECT opened again would repeat its locks and side effects.
                frame->ShowOpened(data.open(GridFetchOptions(), frame->KeyQueries(), frame->SessionReads()));
                if (FRefusalShown.isEmpty())
                    FRefusalShown = frame->ShownRefusal();
            } else {
                if (frame == fraData) {
                    fraData->SetSQL(QString());
                    fraData->Close();
                }
                db::ExecResult result;
                std::vector<std::unique_ptr<db::DataSet>> sets = query.executeAll(&result);
                FElapsedMs += timer.elapsed();
                timer.invalidate();
                SetProcessTime();
                // Output arguments of a CALL come back to the grid.
                for (const QString& name : query.paramNames())
                    if (const int row = ParamRow(name); row > 0)
                        grdParam->SetCells(1, row, query.param(name).toString());
                // Rows a CALL, ANALYZE, CHECK … return are results like a SELECT's, and what the
                // statement reports: the session's count is only that of the last statement a
                // procedure ran (0 after its SELECT).
                qint64 targets = sets.empty() ? qint64(result.affectedRows) : 0;
                for (const std::unique_ptr<db::DataSet>& set : sets)
                    targets += set->recordCount();
                for (std::size_t k = 0; k < sets.size(); ++k) {
                    TfraData* target = k == 0 ? statementFrame() : NewRunFrame();
                    PlaceOnResultPage(target);
                    target->ShowOpened(std::move(sets[k]));
                    isSelect = true;
                }
                if (!FQuiet) {
                    TvlCheckList checks;
                    if (LastLine < FLastTextLine)
                        checks.append({QStringLiteral("以降の結果ダイアログを表示しない"), &FQuiet});
                    MsgBoxWithChecks(QStringLiteral(" SQLを実行しました。\n(対象：") + QString::number(targets) +
                                         QStringLiteral(" レコード )"),
                                     MB_ICONINFORMATION, checks);
                }
            }
            if (timer.isValid()) {
                FElapsedMs += timer.elapsed();
                SetProcessTime();
            }
        }
    } catch (const db::DatabaseError& e) {
        if (timer.isValid())
            FElapsedMs += timer.elapsed();
        SetProcessTime();
        Editor()->setFocus();
        LocateSQLErrorToken(*Editor(), FirstLine, LastLine, e.message());
        TvlCheckList checks;
        if (LastLine < FLastTextLine)
            checks.append({QStringLiteral("処理を続行する"), &FContinue});
        MsgBoxWithChecks(e.message(), MB_ICONWARNING, checks);
        stop = !FContinue;
    }
    if (isSelect)
        FIsSelect = true;
    ++FSQLCount;
    return stop;
}
