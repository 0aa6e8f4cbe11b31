#include "sqlexec/fradata.h"

#include "core/imainwindow.h"
#include "core/vlfileutil.h"
#include "core/vlinifile.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/sqllexer.h"
#include "sqlexec/resultorigin.h"
#include "ui/vldbgrid.h"
#include "ui/vldbgridh.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <mysql.h>

#include <algorithm>
#include <optional>
#include <utility>

// --- field kinds --------------------------------------------------------------------------------

TDataFieldType DataFieldType(const db::Field& Field)
{
    const bool binary = Field.characterSet == 63;
    switch (Field.mysqlType) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR:
        return TDataFieldType::ftSmallint;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return TDataFieldType::ftInteger;
    case MYSQL_TYPE_LONGLONG:
        return TDataFieldType::ftLargeint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return TDataFieldType::ftFloat;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return TDataFieldType::ftFMTBcd;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return TDataFieldType::ftDate;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
        return TDataFieldType::ftDateTime;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return TDataFieldType::ftTimeStamp;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return TDataFieldType::ftTime;
    case MYSQL_TYPE_BIT:
        // Shown, sorted and exported as the number it holds.
        return TDataFieldType::ftLargeint;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        return binary ? TDataFieldType::ftBlob : TDataFieldType::ftWideMemo;
    case MYSQL_TYPE_JSON:
        return TDataFieldType::ftWideMemo;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
        return binary ? TDataFieldType::ftVarBytes : TDataFieldType::ftWideString;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return binary ? TDataFieldType::ftBytes : TDataFieldType::ftFixedWideChar;
    default:
        return TDataFieldType::ftUnknown;
    }
}

bool IsNumberFieldType(TDataFieldType Type)
{
    switch (Type) {
    case TDataFieldType::ftSmallint:
    case TDataFieldType::ftInteger:
    case TDataFieldType::ftLargeint:
    case TDataFieldType::ftFloat:
    case TDataFieldType::ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// --- statement text -----------------------------------------------------------------------------

static bool IsLineWhite(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

static QString TrimLine(const QString& S)
{
    qsizetype b = 0;
    qsizetype e = S.size();
    while (b < e && IsLineWhite(S[b]))
        ++b;
    while (e > b && IsLineWhite(S[e - 1]))
        --e;
    return S.mid(b, e - b);
}

static bool IsBlankOrRemLine(const QString& Line)
{
    QString t = TrimLine(Line);
    for (QChar& c : t) {
        if (c.unicode() < 128)
            c = c.toUpper();
    }
    if (t.isEmpty())
        return true;
    for (const QLatin1String word : {QLatin1String("REMARK"), QLatin1String("REM")}) {
        if (t == word)
            return true;
        if (t.startsWith(word) && t.size() > word.size() && IsLineWhite(t[word.size()]))
            return true;
    }
    return false;
}

// What follows "/*" in a comment the server runs or reads as hints.
static bool IsServerComment(QStringView After)
{
    return After.startsWith(u'!') || After.startsWith(QLatin1String("M!")) || After.startsWith(u'+');
}

TPreparedSQL PrepareSQLText(const QString& SQL)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = SQL.split(breaks);
    while (!lines.isEmpty() && IsBlankOrRemLine(lines.first()))
        lines.removeFirst();
    while (!lines.isEmpty() && IsBlankOrRemLine(lines.last()))
        lines.removeLast();

    // One walk over the characters: quoted literals and names hide every comment marker and
    // ";", a block comment may span lines, and the quote state carries over a line break
    // because a literal may too. A line holding "--" is trimmed, its "--" ends the line and its
    // ";" the statement; a line without one keeps its blanks and its ";".
    TPreparedSQL out;
    bool inBlock = false;
    QChar quote;  // the open quote character, null outside
    // Inside a comment the server reads ("/*! … */", "/*M! … */", hints "/*+ … */"): kept as
    // written, over line breaks too.
    bool inServerComment = false;
    for (const QString& raw : lines) {
        const bool dashed = raw.contains(QLatin1String("--"));
        const QString line = dashed ? TrimLine(raw) : raw;
        const bool startsInBlock = inBlock;
        bool closedBlock = false;
        QString piece;
        const qsizetype n = line.size();
        qsizetype i = 0;
        bool endStatement = false;
        bool endLine = false;
        while (i < n) {
            if (inBlock) {
                const qsizetype close = line.indexOf(QLatin1String("*/"), i);
                if (close < 0) {
                    i = n;
                    break;
                }
                inBlock = false;
                closedBlock = true;
                i = close + 2;
                continue;
            }
            const QChar c = line[i];
            const QChar next = i + 1 < n ? line[i + 1] : QChar();
            if (inServerComment) {
                piece += c;
                ++i;
                if (c == u'*' && next == u'/') {
                    piece += next;
                    ++i;
                    inServerComment = false;
                }
                continue;
            }
            if (!quote.isNull()) {
                piece += c;
                if (c == u'\\' && quote != u'`' && i + 1 < n) {
                    piece += line[i + 1];
                    i += 2;
                    continue;
                }
                if (c == quote)
                    quote = QChar();
                ++i;
                continue;
            }
            if (c == u'\'' || c == u'"' || c == u'`') {
                quote = c;
                piece += c;
                ++i;
                continue;
            }
            if (c == u'/' && next == u'*' && IsServerComment(QStringView(line).mid(i + 2))) {
                inServerComment = true;
                piece += QLatin1String("/*");
                i += 2;
                continue;
            }
            if (c == u'/' && next == u'*') {
                if (dashed) {
                    // An in-line comment: deleted when it closes on the line, else cut off.
                    const qsizetype close = line.indexOf(QLatin1String("*/"), i + 2);
                    i = close < 0 ? n : close + 2;
                    continue;
                }
                out.Lines.append(piece);
                piece.clear();
                inBlock = true;
                i += 2;
                continue;
            }
            if (dashed && c == u'-' && next == u'-') {
                endLine = true;
                break;
            }
            if (dashed && c == u';') {
                endStatement = true;
                break;
            }
            piece += c;
            ++i;
        }
        if (endLine || endStatement || !inBlock) {
            // A line that lies wholly inside a block comment gives nothing.
            if (!(startsInBlock && !closedBlock))
                out.Lines.append(piece);
        }
        if (endStatement)
            break;
    }
    out.Text = out.Lines.join(u' ');
    return out;
}

namespace {
// Where a statement's own ORDER BY and LIMIT are: outside parentheses, literals and comments.
struct TTopLevelClauses {
    qsizetype OrderBy = -1;  // the last top-level ORDER BY
    bool OrderInComment = false;  // it stands in "/*! … */": the text cannot be cut there
    bool LimitAfterOrder = false;
    bool Limit = false;
};
}  // namespace

static bool WordAt(QStringView Text, qsizetype At, QLatin1String Word)
{
    if (At + Word.size() > Text.size())
        return false;
    if (At > 0 && db::detail::isWordChar(Text[At - 1].unicode()))
        return false;
    if (Text.mid(At, Word.size()).compare(Word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype end = At + Word.size();
    return end >= Text.size() || !db::detail::isWordChar(Text[end].unicode());
}

static TTopLevelClauses FindTopLevelClauses(QStringView Text)
{
    TTopLevelClauses found;
    int depth = 0;
    qsizetype i = 0;
    bool inExecutable = false;  // the text of "/*! … */" counts as the statement's
    while (i < Text.size()) {
        if (const qsizetype text = db::detail::executableCommentText(Text, i); text != i) {
            inExecutable = true;
            i = text;
            continue;
        }
        if (inExecutable && Text.mid(i, 2) == QLatin1String("*/")) {
            inExecutable = false;
            i += 2;
            continue;
        }
        const qsizetype skipped = db::detail::skipQuotedOrComment(Text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = Text[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && WordAt(Text, i, QLatin1String("ORDER"))) {
            qsizetype j = i + 5;
            while (j < Text.size() && Text[j].isSpace())
                ++j;
            if (j > i + 5 && WordAt(Text, j, QLatin1String("BY"))) {
                found.OrderBy = i;
                found.OrderInComment = inExecutable;
                found.LimitAfterOrder = false;
                i = j + 2;
                continue;
            }
        } else if (depth == 0 && WordAt(Text, i, QLatin1String("LIMIT"))) {
            found.Limit = true;
            if (found.OrderBy >= 0)
                found.LimitAfterOrder = true;
        }
        ++i;
    }
    return found;
}

// The text without a final ";" (and the blanks around it).
static QString WithoutFinalSemicolon(const QString& Text)
{
    QString t = Text;
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    if (t.endsWith(u';'))
        t.chop(1);
    return t;
}

// Whether two labels name the same column to the server, which compares them without case.
static bool HasSameLabels(const QStringList& Labels)
{
    QSet<QString> seen;
    for (const QString& label : Labels) {
        const QString key = label.toLower();
        if (seen.contains(key))
            return true;
        seen.insert(key);
    }
    return false;
}

// Text as a table t, with Tail after it: "select * from (Text) t" + Tail. A derived table
// cannot hold two columns of one name: then a WITH's column list names the columns by
// position, and the outer select gives them their Labels back.
static QString Wrapped(const QString& Text, const QStringList& Labels, const QString& Tail)
{
    if (!HasSameLabels(Labels))
        return QStringLiteral("select * from (") + Text + QStringLiteral("\r\n) t") + Tail;
    QStringList columns;
    QStringList select;
    for (qsizetype i = 0; i < Labels.size(); ++i) {
        columns << QStringLiteral("c") + QString::number(i + 1);
        select << columns.last() + QStringLiteral(" AS ") + QuoteIdentifier(Labels[i]);
    }
    return QStringLiteral("with t (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") as (") + Text
        + QStringLiteral("\r\n)\r\nselect ") + select.join(QStringLiteral(", ")) + QStringLiteral(" from t") + Tail;
}

QString SortedSQL(const TPreparedSQL& Prepared, const QString& Sort, bool Desc, const QStringList& Labels)
{
    const QString order = QStringLiteral(" ORDER BY ") + Sort + (Desc ? QStringLiteral(" DESC") : QString());
    // Line by line as the statement runs: a "#" comment ends at its line.
    const QString text = WithoutFinalSemicolon(Prepared.Lines.join(QStringLiteral("\r\n")));
    const TTopLevelClauses clauses = FindTopLevelClauses(text);
    // The rows a LIMIT picks depend on the statement's own order: keep both and reorder them.
    // So too an order the text cannot lose without breaking the comment it stands in.
    if (clauses.Limit || clauses.OrderInComment)
        return Wrapped(text, Labels, order);
    if (clauses.OrderBy >= 0)
        return text.left(clauses.OrderBy) + QStringLiteral("\r\n") + order;
    return text + QStringLiteral("\r\n") + order;
}

qint64 ParseRowLimit(const QString& Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok && n > 0 ? n : -1;
}

db::FetchOptions GridFetchOptions()
{
    db::FetchOptions options;
    options.initialRows = 1000;
    options.memoryBudget = G_Option.ResultMemoryMB > 0 ? qint64(G_Option.ResultMemoryMB) << 20
                                                       : db::FetchOptions::defaultMemoryBudget();
    return options;
}

QString DroppedRowsText(const db::DataSet& Data, bool Exported)
{
    if (!Data.isDroppingRows())
        return QString();
    const QLocale numbers(QLocale::Japanese, QLocale::Japan);
    const QString budget = numbers.toString(Data.memoryBudget() >> 20);
    const QString kept = numbers.toString(Data.keptRows());
    const QString all = numbers.toString(Data.keptRows() + Data.droppedRows());
    if (Exported) {
        return Data.isReading()
            ? QStringLiteral("メモリの上限 (%1 MiB) に達したため、出力したのは結果の先頭 %2 行だけです。").arg(budget, kept)
            : QStringLiteral("メモリの上限 (%1 MiB) に達したため、出力したのは結果 %3 行のうち先頭の %2 行だけです。")
                  .arg(budget, kept, all);
    }
    return Data.isReading()
        ? QStringLiteral("メモリの上限 (%1 MiB) に達したため、結果の先頭 %2 行だけを保持しています。残りの行は読み飛ばしています。")
              .arg(budget, kept)
        : QStringLiteral("メモリの上限 (%1 MiB) に達したため、結果 %3 行のうち先頭の %2 行だけを保持しています。")
              .arg(budget, kept, all);
}

void ShowRowLimitRefused()
{
    MsgBox(QStringLiteral("表示件数には1以上の整数を入力して下さい。"), MB_ICONWARNING);
}

QString RowLimitSQL(const QString& SQL, qint64 Limit, const QStringList& Labels)
{
    const QString text = WithoutFinalSemicolon(SQL);
    const TTopLevelClauses clauses = FindTopLevelClauses(text);
    // The server drops the ORDER BY of a derived table without a LIMIT, so an ordered statement
    // takes the limit itself; one with a LIMIT of its own keeps its order inside the wrap.
    if (clauses.OrderBy >= 0 && !clauses.Limit)
        return text + QStringLiteral("\r\n limit ") + QString::number(Limit);
    return Wrapped(text, Labels, QStringLiteral(" limit ") + QString::number(Limit));
}

// --- cell look ----------------------------------------------------------------------------------

TDataCellLook DataCellLook(const db::DataSet& Data, qsizetype Record, int Field, bool Selected,
                           bool Transposed, const QRect& Cell, const QFontMetrics& Metrics,
                           const QColor& Background, const QColor& TextColor)
{
    TDataCellLook look;
    look.Text = GridCellText(Data, Record, Field);
    look.Background = Background;
    look.TextColor = TextColor;
    look.X = Cell.left() + 2;
    look.Y = Cell.top() + 2;
    // Record numbers count from 1: the first, third, ... records carry the stripe.
    if (G_Option.AddStripe && !Selected && Record % 2 == 0) {
        look.Background = C_StripeColor;
        look.TextColor = Qt::black;
    }
    const bool isNull = Data.isNull(Record, Field);
    const TDataFieldType type = DataFieldType(Data.field(Field));
    if (IsNumberFieldType(type)) {
        if (look.Text.startsWith(u'.'))
            look.Text.prepend(u'0');
        else if (look.Text.startsWith(QLatin1String("-.")))
            look.Text.insert(1, u'0');
        if (!isNull)
            look.X = Cell.right() - Metrics.horizontalAdvance(look.Text) - 2;
    }
    if (G_Option.ShowNull && isNull) {
        look.Text = QStringLiteral("(NULL)");
        look.TextColor = QColor(0, 0, 0xFF);
    }
    if (Transposed) {
        if (G_Option.DataShowMode == 1)
            look.X = Cell.left() + 2;
        else if (G_Option.DataShowMode == 2)
            look.X = Cell.right() - Metrics.horizontalAdvance(look.Text) - 2;
    }
    return look;
}

// --- the frame ----------------------------------------------------------------------------------

static const QString kColWidthV = QStringLiteral("COLWIDTH_V");
static const QString kColWidthH = QStringLiteral("COLWIDTH_H");
static const QString kAll = QStringLiteral("(ALL)");

TfraData::TfraData(IDataFrameOwner* Owner, QWidget* Parent) : QWidget(Parent), FOwner(Owner)
{
    setObjectName(QStringLiteral("fraData"));
    qryData = std::make_unique<db::Query>(FOwner->DataConnection());
    BuildControls();
    btnGridTypeClick();
    AfterOpenClose();
}

TfraData::~TfraData()
{
    // The grids hold the data set without owning it: let go of it before it goes.
    grdData1->SetDataSet(nullptr);
    grdData2->SetDataSet(nullptr);
    // A frame closed while its date picker has the focus: the picker's editingFinished, sent as
    // the window loses it in QWidget's destructor, would reach this frame after its own is done.
    if (dtpInputDate)
        dtpInputDate->disconnect(this);
}

QToolButton* TfraData::AddButton(const char* Name, const QString& Hint, int Image, const QString& Caption)
{
    auto* b = new QToolButton(tolLeft);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    SetButtonImage(b, Image, Caption);
    b->setAutoRaise(true);
    b->setFixedSize(24, 26);
    tolLeft->addWidget(b);
    return b;
}

void TfraData::BuildControls()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    scrButton = new QScrollArea(this);
    scrButton->setObjectName(QStringLiteral("scrButton"));
    scrButton->setFrameShape(QFrame::NoFrame);
    scrButton->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrButton->setWidgetResizable(true);
    tolLeft = new QToolBar(scrButton);
    tolLeft->setObjectName(QStringLiteral("tolLeft"));
    tolLeft->setOrientation(Qt::Vertical);
    tolLeft->setIconSize(QSize(16, 16));
    tolLeft->setContentsMargins(0, 0, 0, 0);
    scrButton->setWidget(tolLeft);
    scrButton->setFixedWidth(28);

    btnUpdate = AddButton("btnUpdate", QStringLiteral("結果を編集可能にする"), 89, QStringLiteral("編集"));
    btnUpdate->setCheckable(true);
    btnGridType = AddButton("btnGridType", QStringLiteral("出力方向変更"), 88, QStringLiteral("方向"));
    btnExcel = AddButton("btnExcel", QStringLiteral("結果をExcelファイルに出力する"), 45, QStringLiteral("Excel"));
    btnCopy = AddButton("btnCopy", QStringLiteral("結果をクリップボードに出力する"), 22, QStringLiteral("コピー"));
    btnCSV = AddButton("btnCSV", QStringLiteral("結果をCSVファイルに出力する"), 174, QStringLiteral("CSV"));
    tolLeft->addSeparator()->setObjectName(QStringLiteral("btnS2"));
    btnIns = AddButton("btnIns", QStringLiteral("レコードの挿入"), 40, QStringLiteral("挿入"));
    btnDel = AddButton("btnDel", QStringLiteral("レコードの削除"), 41, QStringLiteral("削除"));
    tolLeft->addSeparator()->setObjectName(QStringLiteral("btnS1"));
    btnFirst = AddButton("btnFirst", QString(), 38, QStringLiteral("先頭"));
    btnPrev = AddButton("btnPrev", QString(), 36, QStringLiteral("前"));
    btnNext = AddButton("btnNext", QString(), 37, QStringLiteral("次"));
    btnLast = AddButton("btnLast", QString(), 39, QStringLiteral("最後"));

    btnUpdate->setChecked(G_Option.UpdateMode);
    FLocateByAllFields = G_Option.GridUpdateMode == QLatin1String("All");

    grdData1 = new TvlDBGridV(this);
    grdData1->setObjectName(QStringLiteral("grdData1"));
    grdData2 = new TvlDBGridH(this);
    grdData2->setObjectName(QStringLiteral("grdData2"));
    grdData1->SetOptions(TvlDBGridV::DefaultOptions | dgMultiSelect);
    grdData2->SetOptions(TvlDBGridV::DefaultOptions | dgMultiSelect);
    lblReadStopped = new QLabel(this);
    lblReadStopped->setObjectName(QStringLiteral("lblReadStopped"));
    lblReadStopped->setWordWrap(true);
    lblReadStopped->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblReadStopped->hide();
    // Above the grids, while a result is cut by the memory budget: what the grids hold.
    lblDroppedRows = new QLabel(this);
    lblDroppedRows->setObjectName(QStringLiteral("lblDroppedRows"));
    lblDroppedRows->setWordWrap(true);
    lblDroppedRows->setMargin(3);
    lblDroppedRows->setAutoFillBackground(true);
    QPalette notice = lblDroppedRows->palette();
    notice.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC0));
    notice.setColor(QPalette::WindowText, Qt::black);
    lblDroppedRows->setPalette(notice);
    lblDroppedRows->hide();
    auto* grids = new QVBoxLayout;
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(0);
    grids->addWidget(lblReadStopped);
    grids->addWidget(lblDroppedRows);
    grids->addWidget(grdData1, 1);
    grids->addWidget(grdData2, 1);
    layout->addWidget(scrButton);
    layout->addLayout(grids, 1);

    grdData1->OnDrawColumnCell = [this](QPainter* p, const QRect& r, int, TColumn*, const QStyleOptionViewItem&) {
        DrawCell(p, r, false);
    };
    grdData2->OnDrawRowCell = [this](QPainter* p, const QRect& r, int, TRow*, const QStyleOptionViewItem&) {
        DrawCell(p, r, true);
    };
    grdData1->OnTitleClick = [this](TColumn* c) { TitleClick(c->Index(), false); };
    grdData2->OnTitleClick = [this](TRow* r) { TitleClick(r->Index(), true); };
    grdData1->horizontalHeader()->viewport()->installEventFilter(this);
    grdData2->verticalHeader()->viewport()->installEventFilter(this);

    connect(btnGridType, &QToolButton::clicked, this, [this] { btnGridTypeClick(); });
    connect(btnFirst, &QToolButton::clicked, this, [this] { btnFirstClick(); });
    connect(btnPrev, &QToolButton::clicked, this, [this] { btnPrevClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(btnLast, &QToolButton::clicked, this, [this] { btnLastClick(); });
    connect(btnCSV, &QToolButton::clicked, this, [this] { btnCSVClick(); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    BuildEditControls();
}

void TfraData::SetSQL(const QString& Value)
{
    FSQL = Value;
    FSort.clear();
    FSortLabels.clear();
    FDesc = false;
}

void TfraData::SetPrimary(const QStringList& Value)
{
    FPrimary.clear();
    if (FOwner->IsTableOwner())
        FPrimary = Value;
}

bool TfraData::Active() const
{
    return FData != nullptr;
}

// Read with the statement that opens a result to edit (TfraData::SessionReads()).
static const QByteArray C_SESSION_SQL_MODE = QByteArrayLiteral("SELECT @@SESSION.sql_mode");

// The session's sql_mode decides whether "m" is a name or a text, and so which names the
// statement gives its tables. Its answer went out just before the statement; a caller that did
// not send it has it asked now.
static std::optional<db::detail::LexOptions> SessionQuoting(db::Connection& Connection)
{
    if (!Connection.isOpen())
        return std::nullopt;
    db::detail::LexOptions quoting;
    quoting.backslashEscapes = Connection.backslashEscapes();
    try {
        std::optional<db::Connection::Answer> sent = Connection.takeTrailing(C_SESSION_SQL_MODE);
        if (sent && sent->error)
            return std::nullopt;
        const std::unique_ptr<db::DataSet> mode =
            sent && sent->rows ? std::move(sent->rows) : Connection.openDataSetRaw(C_SESSION_SQL_MODE, db::FetchOptions());
        quoting.ansiQuotes = mode->value(0, 0).toString().split(u',').contains(QLatin1String("ANSI_QUOTES"));
    } catch (const db::DatabaseError&) {
        return std::nullopt;
    }
    return quoting;
}

void TfraData::Prepare()
{
    TWaitCursor wait;
    Close();
    FPrepared = PrepareSQLText(FSQL);
    FQuerySQL = FSort.isEmpty() ? FPrepared.Lines.join(QStringLiteral("\r\n")) : SortedSQL(FPrepared, FSort, FDesc, FSortLabels);
    // Parameter values stay with their names across the new text.
    qryData->setSql(FQuerySQL);
    FReadOnly = !btnUpdate->isChecked();
    const TDBGridOptions editing = dgEditing | dgAlwaysShowEditor;
    for (IDBGridEditHost* grid : {static_cast<IDBGridEditHost*>(grdData1), static_cast<IDBGridEditHost*>(grdData2)})
        grid->GridHideEditor();
    grdData1->SetOptions(FReadOnly ? grdData1->Options() & ~editing : grdData1->Options() | editing);
    grdData2->SetOptions(FReadOnly ? grdData2->Options() & ~editing : grdData2->Options() | editing);
}

bool TfraData::Open()
{
    TWaitCursor wait;
    Close();
    qint64 limit = 0;
    if (FOwner->HasRowLimit()) {
        limit = ParseRowLimit(FOwner->RowLimitText());
        if (limit < 0) {
            ShowRowLimitRefused();
            return false;
        }
    }
    // A wrapped statement's columns come, for the server, from the wrapper's derived table: the
    // statement as written tells where they really come from. It is described before the
    // wrapped one runs, as the result then holds the session.
    std::optional<QList<db::Field>> origins;
    const QString own = FPrepared.Lines.join(QStringLiteral("\r\n"));
    if (FQuerySQL != own || limit > 0) {
        origins.emplace();
        try {
            qryData->setSql(own);
            *origins = qryData->connection().describe(qryData->boundSql());
        } catch (const db::DatabaseError&) {
            origins->clear();  // nothing known: no column is written
        }
    }
    QString sql = FQuerySQL;
    if (limit > 0) {
        QStringList labels;
        for (const db::Field& f : *origins)
            labels << f.name;
        sql = RowLimitSQL(sql, limit, labels);
    }
    qryData->setSql(sql);
    std::unique_ptr<db::DataSet> data;
    try {
        // Whatever the statement, this run of it is the program's: a sort, a limit, the table's rows.
        db::FetchOptions options = GridFetchOptions();
        options.ownRead = true;
        data = qryData->open(options, KeyQueries(), SessionReads());
    } catch (const db::DatabaseError& e) {
        qryData->setSql(FQuerySQL);
        MsgBox(e.message(), MB_ICONERROR | MB_OK);
        AfterOpenClose();
        return false;
    }
    qryData->setSql(FQuerySQL);
    AttachData(std::move(data), origins ? &*origins : nullptr);
    FOpenedSQL = sql;
    return true;
}

QList<QByteArray> TfraData::KeyQueries() const
{
    if (FReadOnly || !CanRequery())
        return {};
    const db::Connection& connection = qryData->connection();
    // The session's quoting comes with the answer: until then a text with a double quote is read
    // both ways, and a guess that missed costs the first edit a look-up of its own.
    const QString text = FPrepared.Lines.join(QStringLiteral("\r\n"));
    db::detail::LexOptions quoting;
    quoting.backslashEscapes = connection.backslashEscapes();
    TStatementTables tables = ScanStatementTables(text, quoting);
    if (text.contains(u'"')) {
        quoting.ansiQuotes = true;
        tables.Items += ScanStatementTables(text, quoting).Items;
    }
    return KeyQueriesFor(connection, tables, connection.currentDatabase());
}

QList<QByteArray> TfraData::SessionReads() const
{
    if (FReadOnly)
        return {};
    return {C_SESSION_SQL_MODE};
}

void TfraData::ShowOpened(std::unique_ptr<db::DataSet> Data)
{
    AttachData(std::move(Data), nullptr);
    FOpenedSQL = qryData->sql();
}

void TfraData::AttachData(std::unique_ptr<db::DataSet> Data, const QList<db::Field>* Origins)
{
    Close();
    FData = std::move(Data);
    FReadsTables = false;
    for (const db::Field& f : FData->fields())
        FReadsTables = FReadsTables || !f.originName.isEmpty() || !f.originTable.isEmpty();
    QList<db::Field> fields = Origins ? *Origins : FData->fields();
    FQuoting = FReadOnly ? std::optional(db::detail::LexOptions()) : SessionQuoting(qryData->connection());
    TStatementTables tables;
    if (FQuoting)
        tables = ScanStatementTables(FPrepared.Lines.join(QStringLiteral("\r\n")), *FQuoting);
    else
        tables.Unreadable = QStringLiteral("接続の sql_mode が読めなかったため、編集できません。");
    QString refusal = ResolveFieldOrigins(fields, tables);
    if (Origins && Origins->size() != FData->fieldCount())
        refusal = QStringLiteral("結果の列がどの表から来たか分からないため、編集できません。");
    FData->setOrigins(fields, refusal);
    // One table read on its own never shows a row of it twice.
    FData->setRowsMayRepeat(tables.Items.size() != 1 || !tables.Unreadable.isEmpty());
    // Rows nothing can read again (a procedure's) are never written: the frame could not show
    // what the table holds after the change.
    FData->setReadOnly(FReadOnly || !CanRequery());
    FData->setLocateByAllFields(FLocateByAllFields);
    connect(FData.get(), &db::DataSet::viewWritten, this, [this] {
        // After the event that posted (a move off the record) is done with the data set.
        if (!std::exchange(FReadAgainQueued, true))
            QMetaObject::invokeMethod(this, [this] { ReadAgainAfterViewWrite(); }, Qt::QueuedConnection);
    });
    connect(FData.get(), &db::DataSet::rowsDropped, this, &TfraData::ShowDroppedRows);
    connect(FData.get(), &db::DataSet::keyMoved, this, [this](qsizetype, const QString& Message) {
        // Told once the event that posted is done with the data set (a paste tells of all its
        // records in one box); the record itself refuses any further write for the same reason.
        FKeysMoved << Message;
        if (FKeysMoved.size() > 1)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QStringList told = std::exchange(FKeysMoved, QStringList());
                QString text = told.value(0);
                if (told.size() > 1)
                    text += QStringLiteral("\n(ほかに %1 件のレコードも同じです。)").arg(told.size() - 1);
                MsgBox(text, MB_ICONWARNING | MB_OK);
            },
            Qt::QueuedConnection);
    });
    grdData1->SetDataSet(FData.get());
    grdData2->SetDataSet(FData.get());
    // A result whose rows stopped coming (its session lost while they were read) is never shown
    // as the whole answer.
    connect(FData.get(), &db::DataSet::readStopped, this, &TfraData::ShowReadStopped);
    // Columns of their own keep the widths they are given to the pixel; the grid's default
    // columns would turn a width into characters and back.
    grdData1->Columns()->SetState(csCustomized);
    AfterOpenClose();
}

void TfraData::ShowReadStopped()
{
    if (!FData || !FData->isIncomplete())
        return;
    lblReadStopped->setText(QStringLiteral("結果の行の読み込みが途中で止まりました。表示しているのは先頭の %1 件だけです。\n%2")
                                .arg(FData->recordCount())
                                .arg(FData->stopReason()));
    lblReadStopped->show();
}

void TfraData::Close()
{
    lblReadStopped->hide();
    if (!FData)
        return;
    BeforeClose();
    grdData1->SetDataSet(nullptr);
    grdData2->SetDataSet(nullptr);
    grdData1->Columns()->SetState(csDefault);
    FData.reset();
    lblDroppedRows->hide();
    AfterOpenClose();
}

void TfraData::ShowDroppedRows()
{
    if (!FData || !FData->isDroppingRows())
        return;
    const QString text = DroppedRowsText(*FData, false);
    lblDroppedRows->setText(text);
    lblDroppedRows->show();
    // The status bar speaks for the active window only.
    QWidget* w = this;
    while (w && !qobject_cast<QMdiSubWindow*>(w))
        w = w->parentWidget();
    auto* sub = qobject_cast<QMdiSubWindow*>(w);
    const bool active = sub ? sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub : isActiveWindow();
    if (active && isVisible() && MainWindow())
        MainWindow()->SetStatusPanelText(2, text);
}

QString TfraData::ColumnWidthFileName() const
{
    return QDir(G_Option.TempDir).filePath(SanitizeFileName(FTableName) + QStringLiteral(".ini"));
}

void TfraData::AfterOpenClose()
{
    const bool open = Active();
    for (QToolButton* b : {btnFirst, btnPrev, btnNext, btnLast})
        b->setEnabled(open);
    for (QToolButton* b : {btnExcel, btnCopy, btnCSV})
        b->setEnabled(open);
    btnUpdate->setEnabled(!open || CanRequery());
    // A result read whole already costs one look at its table's keys to know whether it can be
    // written back; a longer one is decided at its first edit rather than read whole now.
    if (open && !FData->isReadOnly() && !FData->isReading()) {
        try {
            FData->checkWritable();
        } catch (const db::DatabaseError&) {
            // The first edit asks again and reports what failed.
        }
    }
    FShownRefusal.clear();
    if (open && !FData->isReadOnly() && (FReadsTables || !FData->updateTable().isEmpty()) && !FData->canModify()
        && MainWindow()) {
        FShownRefusal = FData->writeRefusal();
        MainWindow()->SetStatusPanelText(2, FShownRefusal);
    }
    const bool writable = open && FData->canModify();
    btnIns->setEnabled(writable);
    btnDel->setEnabled(writable);
    mnuIns->setEnabled(writable);
    mnuDel->setEnabled(writable);
    mnuPaste->setEnabled(writable);
    mnuCopy->setEnabled(open);
    // Sorting and the aggregates run the statement again.
    for (QAction* a : popColumn->actions())
        a->setEnabled(open && (CanRequery() || a->objectName() == QLatin1String("mnuEditCopy")));
    if (!open)
        return;
    for (int i = 0; i < FData->fieldCount(); ++i) {
        const TDataFieldType type = DataFieldType(FData->field(i));
        if (type == TDataFieldType::ftBlob && !FOwner->IsTableOwner())
            FData->setFieldReadOnly(i, true, QStringLiteral("列 %1 はバイナリ値のため、表ウィンドウのデータタブでのみ編集できます。").arg(FData->field(i).name));
        else if (type == TDataFieldType::ftBytes)
            FData->setFieldReadOnly(i, true, QStringLiteral("列 %1 は固定長のバイナリ値のため、編集できません。").arg(FData->field(i).name));
    }
    RestoreColumnWidths();
    SetLargeValueButtons();
    SetTextButtons();
    SetDateButtons();
}

void TfraData::RestoreColumnWidths()
{
    TDBGridColumns* columns = grdData1->Columns();
    if (columns->Count() >= 100 && !G_Option.Draw100ColOver)
        return;
    const int maxW = QFontMetrics(grdData1->font()).horizontalAdvance(QString(G_Option.DataColWidthV, u'A'));
    if (FOwner->IsTableOwner() && !FTableName.isEmpty()) {
        QDir().mkpath(G_Option.TempDir);
        const TvlIniFile ini(ColumnWidthFileName());
        for (int i = columns->Count() - 1; i >= 0; --i) {
            TColumn* c = columns->Items(i);
            const int w = ini.ReadInteger(kColWidthV, c->Title()->Caption(), 0);
            c->SetWidth(w >= 1 ? w : std::min(c->Width(), maxW));
        }
        const int h = ini.ReadInteger(kColWidthH, kAll, 0);
        if (h > 0)
            grdData2->SetDefaultColWidth(h);
        return;
    }
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn* c = columns->Items(i);
        c->SetWidth(std::min(c->Width(), maxW));
    }
}

void TfraData::BeforeClose()
{
    if (!FData || !FOwner->IsTableOwner() || FTableName.isEmpty() || !grdData1->DataSet())
        return;
    TDBGridColumns* columns = grdData1->Columns();
    if (columns->Count() >= 100 && !G_Option.Draw100ColOver)
        return;
    QDir().mkpath(G_Option.TempDir);
    TvlIniFile ini(ColumnWidthFileName());
    for (int i = 0; i < columns->Count(); ++i)
        ini.WriteInteger(kColWidthV, columns->Items(i)->Title()->Caption(), columns->Items(i)->Width());
    ini.WriteInteger(kColWidthH, kAll, grdData2->DefaultColWidth());
    ini.UpdateFile();
}

void TfraData::SetFieldButtons(bool (*Rule)(const db::Field&, TDataFieldType))
{
    if (!FData)
        return;
    for (int i = 0; i < FData->fieldCount(); ++i) {
        const db::Field& f = FData->field(i);
        if (!Rule(f, DataFieldType(f)))
            continue;
        if (TColumn* c = grdData1->DataSet() ? ColumnOfField(i) : nullptr)
            c->SetButtonStyle(cbsEllipsis);
        if (TRow* r = grdData2->DataSet() ? RowOfField(i) : nullptr)
            r->SetButtonStyle(cbsEllipsis);
    }
}

// The column (row) that shows a field; a moved one stands elsewhere than its field.
TColumn* TfraData::ColumnOfField(int Field) const
{
    TDBGridColumns* columns = grdData1->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        if (columns->Items(i)->Field() == Field)
            return columns->Items(i);
    }
    return nullptr;
}

TRow* TfraData::RowOfField(int Field) const
{
    TDBGridRows* rows = grdData2->Rows();
    for (int i = 0; i < rows->Count(); ++i) {
        if (rows->Items(i)->Field() == Field)
            return rows->Items(i);
    }
    return nullptr;
}

void TfraData::SetLargeValueButtons()
{
    SetFieldButtons([](const db::Field& f, TDataFieldType t) {
        return !f.readOnly
            && (t == TDataFieldType::ftVarBytes || t == TDataFieldType::ftBlob || t == TDataFieldType::ftMemo
                || t == TDataFieldType::ftWideMemo);
    });
}

void TfraData::SetTextButtons()
{
    SetFieldButtons([](const db::Field&, TDataFieldType t) {
        return t == TDataFieldType::ftString || t == TDataFieldType::ftFixedChar || t == TDataFieldType::ftWideString
            || t == TDataFieldType::ftFixedWideChar;
    });
}

void TfraData::SetDateButtons()
{
    SetFieldButtons([](const db::Field&, TDataFieldType t) {
        return t == TDataFieldType::ftDate || t == TDataFieldType::ftDateTime || t == TDataFieldType::ftTimeStamp;
    });
}

void TfraData::btnGridTypeClick()
{
    FGridType = !FGridType;
    grdData1->setVisible(FGridType);
    grdData2->setVisible(!FGridType);
    grdData1->SetDataSet(FData.get());
    grdData2->SetDataSet(FData.get());
    SetLargeValueButtons();
}

void TfraData::TitleClick(int Index, bool Transposed)
{
    if (!Active() || !CanRequery())
        return;
    const QString ordinal = FieldOrdinal(Index, Transposed);
    const QString sort = FSort != ordinal ? ordinal : FSort;
    const bool desc = FSort != ordinal ? false : !FDesc;
    if (Transposed)
        SortByRow(grdData2->Rows()->Items(Index), sort, desc);
    else
        SortByColumn(grdData1->Columns()->Items(Index), sort, desc);
}

void TfraData::SortByColumn(TColumn* Column, const QString& SortText, bool Desc)
{
    Sort(Column ? Column->Field() : -1, SortText, Desc);
}

void TfraData::SortByRow(TRow* Row, const QString& SortText, bool Desc)
{
    Sort(Row ? Row->Field() : -1, SortText, Desc);
}

void TfraData::Sort(int Field, const QString& SortText, bool Desc)
{
    if (!Active() || !CanRequery() || Field < 0 || Field >= FData->fieldCount())
        return;
    const TDataFieldType type = DataFieldType(FData->field(Field));
    if (type == TDataFieldType::ftBlob || type == TDataFieldType::ftMemo)
        return;
    FSort = SortText;
    FDesc = Desc;
    FSortLabels.clear();
    for (const db::Field& f : FData->fields())
        FSortLabels << f.name;
    Prepare();
    Open();
}

void TfraData::Navigate(void (db::DataSet::*Move)())
{
    if (!Active())
        return;
    // A move by the buttons starts a new selection, as a plain click in the grid does.
    if (grdData1->isVisible())
        grdData1->SelectedRows()->Clear();
    if (grdData2->isVisible())
        grdData2->SelectedCols()->Clear();
    // A move past the rows read reads more, which can fail (a lost session, a server error
    // part way): the user is told, and the grid keeps what it has.
    CatchAndShow([&] { (FData.get()->*Move)(); });
}

void TfraData::btnFirstClick()
{
    Navigate(&db::DataSet::first);
}

void TfraData::btnPrevClick()
{
    Navigate(&db::DataSet::prior);
}

void TfraData::btnNextClick()
{
    Navigate(&db::DataSet::next);
}

void TfraData::btnLastClick()
{
    Navigate(&db::DataSet::last);
}

void TfraData::DrawCell(QPainter* Painter, const QRect& Cell, bool Transposed)
{
    if (!FData || FData->fieldCount() == 0)
        return;
    QTableView* grid = Transposed ? static_cast<QTableView*>(grdData2) : static_cast<QTableView*>(grdData1);
    const QModelIndex index = grid->indexAt(Cell.center());
    if (!index.isValid())
        return;
    const qsizetype record = Transposed ? index.column() : index.row();
    if ((Transposed ? index.row() >= grdData2->Rows()->Count() : index.column() >= grdData1->Columns()->Count()))
        return;
    // The grids' model lines are the data set's fields, wherever the user moved them.
    const int field = Transposed ? index.row() : index.column();
    if (field < 0 || record >= FData->recordCount())
        return;
    const bool selected = Transposed ? grdData2->SelectedCols()->RowSelected(record)
                                     : grdData1->SelectedRows()->RowSelected(record);
    const bool high = Transposed ? grdData2->HighlightCell(grdData2->DataLineOf(index.row()), record, index == grid->currentIndex())
                                 : grdData1->HighlightCell(grdData1->DataLineOf(index.column()), record, index == grid->currentIndex());
    // The grid painted the cell already, in these colours; the frame paints it again over them.
    const QColor base = high ? grid->palette().color(QPalette::Highlight) : grid->palette().color(QPalette::Base);
    const QColor text = high ? grid->palette().color(QPalette::HighlightedText) : grid->palette().color(QPalette::Text);
    const QFontMetrics fm(Painter->font());
    const TDataCellLook look = DataCellLook(*FData, record, field, selected || high, Transposed, Cell, fm, base, text);
    Painter->save();
    Painter->setClipRect(Cell);
    Painter->fillRect(Cell, look.Background);
    Painter->setPen(look.TextColor);
    Painter->drawText(QRect(look.X, look.Y, Cell.right() - look.X + 1, Cell.height() - 2),
                      int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextSingleLine, look.Text);
    Painter->restore();
}

int TfraData::KeyFieldIndex(const QString& Name) const
{
    if (!FData)
        return -1;
    for (int i = 0; i < FData->fieldCount(); ++i) {
        if (FData->field(i).name == Name)
            return i;
    }
    return -1;
}

void TfraData::PaintKeyTitles(QWidget* Viewport, bool Transposed)
{
    if (FPrimary.isEmpty() || !FData)
        return;
    auto* header = static_cast<QHeaderView*>(Viewport->parentWidget());
    QPainter p(Viewport);
    p.setFont(Transposed ? grdData2->TitleFont() : grdData1->TitleFont());
    for (const QString& name : FPrimary) {
        const int i = KeyFieldIndex(name);
        if (i < 0 || i >= header->count())
            continue;
        const int pos = header->sectionViewportPosition(i);
        const int size = header->sectionSize(i);
        const QRect r = Transposed ? QRect(0, pos, Viewport->width(), size) : QRect(pos, 0, size, Viewport->height());
        const TRow* row = Transposed ? RowOfField(i) : nullptr;
        const TColumn* column = Transposed ? nullptr : ColumnOfField(i);
        if (!row && !column)
            continue;
        const QString caption = row ? row->Title()->Caption() : column->Title()->Caption();
        p.fillRect(r.adjusted(0, 0, -1, -1), C_KeyTitleColor);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(2, 0, -2, 0), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                   VisibleControls(caption));
    }
}

bool TfraData::eventFilter(QObject* Watched, QEvent* Event)
{
    // Key titles are painted over the header's own painting: the header comes first.
    if (Event->type() == QEvent::Paint && !FInHeaderPaint) {
        const bool transposed = Watched == grdData2->verticalHeader()->viewport();
        if (transposed || Watched == grdData1->horizontalHeader()->viewport()) {
            FInHeaderPaint = true;
            QCoreApplication::sendEvent(Watched, Event);
            FInHeaderPaint = false;
            PaintKeyTitles(static_cast<QWidget*>(Watched), transposed);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
