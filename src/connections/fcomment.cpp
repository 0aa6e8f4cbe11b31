/*
 * Lists the comment lines of the scripts of a set of database objects in a grid, with a command
 * that opens the source at a listed line. Reload writes each program's script into a buffer,
 * splits it into lines and keeps those IsCommentLine accepts, carrying the scan state from line to
 * line. ScanStep is the one scanner behind both that choice and CommentLineRuns, which the grid's
 * delegate uses for colouring, so the two agree on what a comment is. Each cell also carries its
 * program's identity and the block state at the start of its line, which ShowSource and the
 * delegate read back. The copy and workbook commands work from the texts in the grid.
 */
#include "connections/fcomment.h"

#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/conmgr.h"
#include "core/editorsettings.h"
#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/xlsxbook.h"
#include "ui/reportoutput.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Item data roles that tie a grid row to its program. The visible name and type are blank from a
// program's second row on, so the cell texts alone could not identify it.
enum TRowRole {
    rrName = Qt::UserRole + 10,
    rrType,
    rrSchema,
    rrInBlock,
    rrTable,
};

// Advances the scan over Line[i] (and the character after it when the two make a comment
// mark). Returns true when a comment mark opened or closed there.
bool ScanStep(const QString& Line, qsizetype& i, TCommentState& State)
{
    const QChar c = Line[i];
    // At the end of the line this is a null character, which matches neither half of a mark; a
    // lone "/" or "-" there opens nothing.
    const QChar next = i + 1 < Line.size() ? Line[i + 1] : QChar();
    switch (State) {
    case TCommentState::Normal:
        if (c == u'"') {
            State = TCommentState::Double;
        } else if (c == u'\'') {
            State = TCommentState::Single;
        } else if (c == u'/' && next == u'*') {
            State = TCommentState::Block;
            ++i;
            return true;
        } else if (c == u'-' && next == u'-') {
            State = TCommentState::Line;
            ++i;
            return true;
        }
        break;
    case TCommentState::Double:
        if (c == u'"')
            State = TCommentState::Normal;
        break;
    case TCommentState::Single:
        // A doubled quote inside a literal needs no case of its own: in 'it''s' the second quote
        // closes the literal and the third opens it again, so the scan is back inside it for the
        // rest.
        if (c == u'\'')
            State = TCommentState::Normal;
        break;
    case TCommentState::Block:
        if (c == u'*' && next == u'/') {
            State = TCommentState::Normal;
            ++i;
            return true;
        }
        break;
    // Nothing within the line ends this state; IsCommentLine resets it when the line is done.
    case TCommentState::Line:
        break;
    }
    return false;
}

// Draws the comment column in the colours of the scan; every other cell as usual.
class TCommentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 3) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws the cell with its text removed, which leaves the background and
        // selection as usual; the coloured runs are then painted on top.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        // drawText does not stop at the cell's edge, so the clip keeps long lines inside it. The
        // painter is shared with the other cells, hence the save and restore around clip and pen.
        painter->setClipRect(option.rect);
        // Centres the text vertically. With a height of 20, an ascent of 11 and a descent of 3 the
        // baseline is 14 below the top, and the text spans 3 to 17, with 3 free on both sides.
        const int baseline = option.rect.top() + (option.rect.height() + opt.fontMetrics.ascent()
                                                  - opt.fontMetrics.descent()) / 2;
        int x = option.rect.left() + 2;
        if (text == TfrmComment::NoCommentText()) {
            painter->setPen(Qt::red);
            painter->drawText(x, baseline, text);
        } else {
            // The state at the start of the line cannot be told from its text: a line in the
            // middle of a block comment holds no mark, yet has to be green from its first
            // character.
            const bool inBlock = index.data(rrInBlock).toBool();
            for (const TCommentRun& run : CommentLineRuns(text, inBlock, G_EditorProp.CaretTabSpaceCount)) {
                painter->setPen(run.Comment ? QColor(Qt::darkGreen) : QColor(Qt::black));
                painter->drawText(x, baseline, run.Text);
                x += opt.fontMetrics.horizontalAdvance(run.Text);
            }
        }
        painter->restore();
    }
};

}  // namespace

bool IsCommentLine(const QString& Line, TCommentState& State)
{
    bool counts = false;
    // ScanStep has to stand left of the "||": on the right it would be skipped once a mark was
    // found, and the state would no longer follow the rest of the line.
    for (qsizetype i = 0; i < Line.size(); ++i)
        counts = ScanStep(Line, i, State) || counts;
    const bool accepted = counts || State == TCommentState::Block;
    // A "--" comment ends with its line, while open blocks and quotes carry over to the next one.
    if (State == TCommentState::Line)
        State = TCommentState::Normal;
    return accepted;
}

std::vector<TCommentRun> CommentLineRuns(const QString& Line, bool StartsInBlock, int TabWidth)
{
    std::vector<TCommentRun> runs;
    TCommentState state = StartsInBlock ? TCommentState::Block : TCommentState::Normal;
    int column = 0;
    const auto append = [&](QChar c, bool comment) {
        if (runs.empty() || runs.back().Comment != comment)
            runs.push_back({QString(), comment});
        if (c == u'\t') {
            // A width of zero or less counts as 1, which avoids a division by zero in the
            // remainder below.
            const int width = TabWidth > 0 ? TabWidth : 1;
            // A tab fills up to the next multiple of the width: at column 5 with width 4 it
            // becomes 3 blanks and the column moves to 8. The column counts across runs, so a
            // colour change does not shift the tab stops.
            const int blanks = width - column % width;
            runs.back().Text += QString(blanks, u' ');
            column += blanks;
        } else {
            runs.back().Text += c;
            ++column;
        }
    };
    for (qsizetype i = 0; i < Line.size(); ++i) {
        if (Line[i] == u'\r' || Line[i] == u'\n')
            break;
        const qsizetype start = i;
        const bool wasComment = state == TCommentState::Block || state == TCommentState::Line;
        ScanStep(Line, i, state);
        // A mark that opens a comment is green, and so is the "*/" that closes one.
        const bool comment = wasComment || state == TCommentState::Block || state == TCommentState::Line;
        // ScanStep may have consumed two characters; both go into the same run.
        for (qsizetype k = start; k <= i && k < Line.size(); ++k)
            append(Line[k], comment);
    }
    return runs;
}

// Reload writes this text into the grid and the delegate compares against it to paint it red, so
// both must take it from here.
QString TfrmComment::NoCommentText()
{
    return QStringLiteral("（コメントはありません）");
}

TfrmComment* TfrmComment::Create(TfrmObject& AOwner, const QList<TCommentProgram>& Programs)
{
    auto* form = new TfrmComment(AOwner, Programs);
    if (MainWindow())
        MainWindow()->AddWindow(form)->show();
    else
        form->show();
    // Filling comes after showing and has its own error handling: if a script cannot be read, the
    // error is shown and the window stays open for another try with the refresh command.
    CatchAndShow([form] { form->Reload(); });
    return form;
}

TfrmComment::TfrmComment(TfrmObject& AOwner, const QList<TCommentProgram>& Programs)
    : TvlForm(&AOwner), FOwner(&AOwner), ProgramList(Programs)
{
    CreateTaskButton();
    UpdateTaskIcon(89);
    BuildForm();
}

void TfrmComment::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout();
    auto* tolCmd = Named(new QToolBar(this), "tolCmd");
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    VL_ACTION(this, actRefresh, QStringLiteral("最新(&R)"), {}, 17);
    VL_ACTION(this, actExcel, QStringLiteral("Excel出力(&E)"), {}, 45);
    VL_ACTION(this, actCopy, QStringLiteral("クリップボード出力(&C)"), {}, 22);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), {}, 43);
    QAction* actOutput = NewAction(this, "actOutput", QStringLiteral("出力(&P)"), {}, 37);
    auto* popOutput = Named(new QMenu(this), "popOutput");
    popOutput->addAction(actExcel);
    popOutput->addAction(actCopy);
    actOutput->setMenu(popOutput);
    tolCmd->addAction(actRefresh);
    tolCmd->addAction(actOutput);
    tolCmd->addAction(actExit);
    btnRefresh = Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actRefresh)), "btnRefresh");
    btnOutput = Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput)), "btnOutput");
    btnOutput->setPopupMode(QToolButton::InstantPopup);
    btnExit = Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actExit)), "btnExit");
    for (QToolButton* b : {btnRefresh, btnOutput, btnExit})
        b->setMinimumWidth(78);
    top->addWidget(tolCmd, 1);
    auto* pnlPersonalColor = Named(new QLabel(this), "pnlPersonalColor");
    pnlPersonalColor->setFixedWidth(24);
    pnlPersonalColor->setAutoFillBackground(true);
    if (G_ConectionMgr) {
        QPalette pal = pnlPersonalColor->palette();
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(FOwner->MYSID())));
        pnlPersonalColor->setPalette(pal);
    }
    top->addWidget(pnlPersonalColor);
    layout->addLayout(top);
    auto* lblComment = Named(new QLabel(QStringLiteral(
        "ソースからコメント行のみ抽出し一覧表示します。※不要なコメントの消し忘れや、コメント規約の確認などに使用することができます。"), this),
        "lblComment");
    lblComment->setWordWrap(true);
    lblComment->setMargin(4);
    layout->addWidget(lblComment);

    VL_NAMED(grdComment, new QTableWidget(this));
    grdComment->setColumnCount(4);
    grdComment->setHorizontalHeaderLabels({QStringLiteral("プログラム名"), QStringLiteral("タイプ"),
                                           QStringLiteral("行番号"), QStringLiteral("コメント")});
    grdComment->verticalHeader()->setVisible(false);
    // The comment column takes the rest of the width whenever the grid is laid out anew.
    grdComment->horizontalHeader()->setStretchLastSection(true);
    grdComment->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdComment->setSelectionMode(QAbstractItemView::SingleSelection);
    grdComment->setItemDelegate(new TCommentDelegate(grdComment));
    // With this policy the grid's own actions form its context menu, so adding mnuSource below is
    // enough to make it appear there.
    grdComment->setContextMenuPolicy(Qt::ActionsContextMenu);
    grdComment->verticalHeader()->setDefaultSectionSize(grdComment->fontMetrics().height() + 4);
    mnuSource = NewAction(grdComment, "mnuSource", QStringLiteral("ソースを表示(&V)"),
                          QStringLiteral("該当のソースを表示します。"));
    grdComment->addAction(mnuSource);
    layout->addWidget(grdComment, 1);

    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(); }); });
    connect(actExcel, &QAction::triggered, this, [this] { CatchAndShow([this] { actExcelExecute(); }); });
    connect(actCopy, &QAction::triggered, this, [this] { CatchAndShow([this] { actCopyExecute(); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    connect(mnuSource, &QAction::triggered, this, [this] { ShowSource(grdComment->currentRow()); });
    connect(grdComment, &QTableWidget::cellDoubleClicked, this, [this](int Row, int) { ShowSource(Row); });
    resize(720, 420);
}

void TfrmComment::FitCommentColumn()
{
    // The first three numbers are the widths Reload gives the other columns and must change with
    // them. A viewport of 720 leaves 417 for the comments; one of 300 would leave -3, and the
    // minimum of 50 applies.
    const int rest = grdComment->viewport()->width() - 150 - 100 - 50 - 3;
    grdComment->setColumnWidth(3, std::max(rest, 50));
}

void TfrmComment::resizeEvent(QResizeEvent* e)
{
    TvlForm::resizeEvent(e);
    // A resize event may come before BuildForm has made the grid.
    if (grdComment)
        FitCommentColumn();
}

// Only a program's first row shows its name and type, but every cell gets the full identity, so
// ShowSource works from any row.
void TfrmComment::SetRow(int row, const TCommentProgram& P, bool First, const QString& LineNo, const QString& Text,
                         bool InBlock)
{
    const QStringList cells = {First ? P.Name : QString(), First ? P.TypeName : QString(), LineNo, Text};
    for (int c = 0; c < 4; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setData(rrName, P.Name);
        item->setData(rrType, P.ObjectType);
        item->setData(rrSchema, P.Schema);
        item->setData(rrInBlock, InBlock);
        item->setData(rrTable, P.TableName);
        grdComment->setItem(row, c, item);
    }
}

void TfrmComment::Reload(QObject*)
{
    const QString who = FOwner->UserName() + QStringLiteral(" @ ") + FOwner->SID();
    setWindowTitle(QStringLiteral("コメントチェック - ") + who);
    SetTaskCaption(who);
    grdComment->setColumnWidth(0, 150);
    grdComment->setColumnWidth(1, 100);
    grdComment->setColumnWidth(2, 50);
    FitCommentColumn();
    grdComment->setRowCount(0);
    TWaitCursor wait;
    // Painting the grid after every row would cost more than reading the scripts.
    grdComment->setUpdatesEnabled(false);
    const auto paint = qScopeGuard([this] { grdComment->setUpdatesEnabled(true); });
    // The two-character break comes first in the pattern. Otherwise "\r\n" would split twice,
    // adding an empty line each time and putting the line numbers off.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QList<TObjectScriptArgs> objects;
    for (const TCommentProgram& p : ProgramList) {
        TObjectScriptArgs a;
        a.ObjectType = p.ObjectType;
        a.Database = p.Schema;
        a.ObjectName = p.Name;
        a.TableName = p.TableName;
        objects.append(a);
    }
    // The result needs a name although nothing reads it: the handles stay alive until Reload
    // returns, and so through all the OutputScript calls below; an unnamed result would be
    // released at once.
    const std::vector<std::shared_ptr<void>> prepared = PrepareObjectScripts(*FOwner, objects);
    // The rows go into the grid after the loop: each row inserted before the next Escape poll
    // would have the grid lay itself out anew for every object.
    struct TRow {
        // Points into ProgramList, which therefore must not change before the rows are written to
        // the grid.
        const TCommentProgram* Program;
        bool First;
        QString LineNo;
        QString Text;
        bool InBlock;
    };
    std::vector<TRow> rows;
    for (const TCommentProgram& p : ProgramList) {
        // Escape ends the reading only; the rows of the programs read so far are still listed.
        if (EscapePressed())
            break;
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        {
            // The listed numbers must be the lines the object's window shows, so that the source
            // command lands on the comment; the window keeps the empty lines the script option
            // NullLine would drop from the script.
            const bool nullLine = std::exchange(G_ScriptOption.NullLine, false);
            // Puts the global option back even when OutputScript throws, so other script output
            // keeps the user's setting.
            const auto restore = qScopeGuard([nullLine] { G_ScriptOption.NullLine = nullLine; });
            FOwner->OutputScript(p.ObjectType, p.Schema, p.Name, stream, QString(), QString(), p.TableName);
        }
        // The buffer is read as UTF-16, two bytes to a character: 10 bytes make 5 characters.
        const QByteArray bytes = stream.data();
        QStringList lines = QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)
                                .split(lineBreak);
        // A final line break ends the last line; it opens no empty one.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // Each program starts afresh, so a block or quote left open in one script does not colour
        // or select lines of the next.
        TCommentState state = TCommentState::Normal;
        bool first = true;
        for (int n = 0; n < lines.size(); ++n) {
            // Has to be read before IsCommentLine moves the state on to the end of this line; the
            // delegate needs the state at its start.
            const bool inBlock = state == TCommentState::Block;
            if (IsCommentLine(lines[n], state)) {
                rows.push_back({&p, first, QString::number(n + 1), lines[n], inBlock});
                first = false;
            }
        }
        // Still true only when no line was accepted. The program then gets one row with "-" for
        // its line number, which ShowSource cannot convert and so opens the source without a jump.
        if (first)
            rows.push_back({&p, true, QStringLiteral("-"), NoCommentText(), false});
    }
    grdComment->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        SetRow(int(r), *rows[r].Program, rows[r].First, rows[r].LineNo, rows[r].Text, rows[r].InBlock);
    // The grid always shows one row below its header, empty when nothing was listed.
    if (grdComment->rowCount() == 0)
        grdComment->setRowCount(1);
}

// Finds or opens the object's window and moves it to the listed line. Returns null for a row
// without items, such as the empty one Reload leaves in an empty list, for a current row of -1,
// and when opening fails.
QWidget* TfrmComment::ShowSource(int Row)
{
    QTableWidgetItem* cell = Row >= 0 ? grdComment->item(Row, 0) : nullptr;
    if (!cell)
        return nullptr;
    const QString name = cell->data(rrName).toString();
    const QString schema = cell->data(rrSchema).toString();
    const int type = cell->data(rrType).toInt();
    QWidget* window = nullptr;
    try {
        // Object windows are captioned with the connection's SID: the search finds an open one.
        const QString caption = ObjectTypeName(type) + QStringLiteral(" - ") + schema + u'.' + name
                                + QStringLiteral(" @ ") + FOwner->SID();
        if (MainWindow())
            window = MainWindow()->FindWindow(QWidget::staticMetaObject, caption, true);
        if (!window) {
            // Triggers, procedures and functions open on their source, where the line number
            // applies; other types open in the mode the user has set.
            const bool hasSource = type == otTrigger || type == otProcedure || type == otFunction;
            window = FOwner->OpenObject(type, schema, name, hasSource ? omSource : G_Option.OpenMode, false, 0,
                                        cell->data(rrTable).toString());
        }
    } catch (...) {
        // Opening the source is a convenience: without a window nothing happens.
        return nullptr;
    }
    bool isNumber = false;
    const int line = grdComment->item(Row, 2) ? grdComment->item(Row, 2)->text().toInt(&isNumber) : 0;
    if (window && isNumber) {
        // Not every window can jump to a line; one without this interface is returned as it
        // opened.
        if (auto* source = dynamic_cast<ISourceLineWindow*>(window))
            source->JumpToSourceLine(line);
    }
    return window;
}

void TfrmComment::actCopyExecute()
{
    CopyRowsToClipboard(grdComment->rowCount(), [this](int Row) {
        QStringList cells;
        // Cells without an item become empty strings, so each row yields four columns.
        for (int c = 0; c < 4; ++c)
            cells << (grdComment->item(Row, c) ? grdComment->item(Row, c)->text() : QString());
        return cells;
    });
}

// Writes the grid's texts to a workbook. The returned text is an error message, and empty means
// success; actExcelExecute hands it on to the report either way.
QString TfrmComment::WriteXlsx(const QString& FileName) const
{
    if (const QString error = MakeWayForWorkbook(FileName); !error.isEmpty())
        return error;
    TXlsxBook book(FileName, QString());
    // Close also delivers the reason why the book could not be opened, so it is called on this
    // path too.
    if (!book.IsOpen())
        return book.Close();
    book.SetColumn(3, 100, false);
    for (int c = 0; c < 4; ++c)
        book.WriteText(0, c, JoinedLines(grdComment->horizontalHeaderItem(c)->text()));
    for (int r = 0; r < grdComment->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            if (const QTableWidgetItem* item = grdComment->item(r, c))
                book.WriteText(r + 1, c, JoinedLines(item->text()));
    return book.Close();
}

void TfrmComment::actExcelExecute()
{
    const QString fileName = ChooseWorkbookFile(this, QStringLiteral("COMMENT"));
    if (fileName.isEmpty())
        return;
    QString error;
    {
        // The inner block ends the wait cursor before the result is reported.
        TWaitCursor wait;
        error = WriteXlsx(fileName);
    }
    ReportWorkbookWritten(fileName, error);
}

void TfrmComment::RestoreWindowSize()
{
    // The name must match the one in SaveWindowSize, or the saved layout would not be found again.
    RestoreWindowLayout(QStringLiteral("COMMENT"));
}

void TfrmComment::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("COMMENT"));
}

void TfrmComment::FormCloseQuery(bool& CanClose)
{
    if (MainWindow())
        MainWindow()->SetDefMessage();
    // Closing is not refused: the grid is read-only and holds nothing to save.
    CanClose = true;
}
