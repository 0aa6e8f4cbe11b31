/*
 * Completes names in the SQL editor: it reads the dotted token left of the caret, asks the catalog
 * what its parts are, and offers matching objects, columns or keywords in a popup list.
 * `CodeAssist` is the way in; `GetCodeAssistToken` supplies the token, `Lookup` the catalog
 * answers, and `EnsurePopup` makes the popup once there is something to list. Candidates are
 * collected first, and `ShowItems` then filters them by the hidden line edit `Buf`. While the
 * popup has the focus, it handles the keys itself and passes edits on to the editor, so `Buf` and
 * the editor's word must move together. `Accept` replaces that word with the chosen name.
 */
#include "ui/vlcodeassist.h"

#include "core/imagelist.h"
#include "core/tabletypes.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "sqltext/vlsqlparse.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <memory>

// Image indexes of the main image list.
static constexpr int C_IMG_TABLE = 46;
static constexpr int C_IMG_KEY = 47;   // an index, and a primary-key column
static constexpr int C_IMG_VIEW = 48;
static constexpr int C_IMG_PROCEDURE = 52;
static constexpr int C_IMG_FUNCTION = 53;
static constexpr int C_IMG_TRIGGER = 58;
static constexpr int C_IMG_CONSTRAINT = 67;
static constexpr int C_IMG_KEYWORD = 11;

// The accept step counts the partial word by the editor's delimiters, except that a backtick
// belongs to the word: a quoted name is replaced as a whole.
static bool IsAcceptDelimiter(QChar C)
{
    return C != u'`' && TvlMemo::IsWordDelimiter(C);
}

// Sends a press and its release straight to Target. `sendEvent` returns only after the target has
// handled the event, so the events can live on the stack and the caller may rely on the key's
// effect in its next line.
static void SendKey(QWidget* Target, int Key, const QString& Text = {}, Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
    QCoreApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
    QCoreApplication::sendEvent(Target, &release);
}

TvlCodeAssist::TvlCodeAssist(TvlMemo* AEdit, QWidget* AOwner, int X, int Y)
    : QTreeWidget(AOwner), FOwner(AEdit)
{
    setObjectName(QStringLiteral("CodeAssist"));
    hide();
    setFrameShape(QFrame::Box);
    setMinimumSize(200, 100);
    // The size the user left last time is used again, but not below the 200 × 100 minimum set just
    // before.
    resize(std::max(200, AEdit->CASize.Width), std::max(100, AEdit->CASize.Height));
    setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 10));

    // The caret position is in the editor's viewport; the popup lives in the owner window, just
    // below the caret's row.
    const QPoint at = AEdit->viewport()->mapTo(AOwner, QPoint(X, Y));
    int left = at.x();
    const int top = at.y() + int(AEdit->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0));
    if (AEdit->width() < width())
        resize(AEdit->width(), height());
    // How far the popup would pass the editor's right side, with 30 pixels to spare. With an
    // editor 600 wide, a popup 400 wide and X = 300, over is 300 + 400 - 600 + 30 = 130: the popup
    // moves 130 to the left and gets the height 150. The `max` in the `move` below keeps it from
    // starting left of the owner window.
    const int over = X + width() - AEdit->width() + 30;
    if (over > 0) {
        left -= over;
        resize(width(), 150);
    }
    move(std::max(0, left), top);

    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformRowHeights(true);
    setColumnCount(2);
    // The remembered widths may be fewer than two, so the loop stops at whichever count is
    // smaller.
    for (int i = 0; i < 2 && i < int(AEdit->CASize.ColumnWidth.size()); ++i)
        setColumnWidth(i, AEdit->CASize.ColumnWidth[i]);
    header()->setStretchLastSection(true);

    // Holds the typed part of the name and a cursor within it. It stays hidden and gets its keys
    // through `SendKey`; its text is the filter of `ShowItems`.
    Buf = new QLineEdit(this);
    Buf->setObjectName(QStringLiteral("Buf"));
    Buf->hide();

    // Every step the user scrolls brings a few more candidates, so the list's end is reachable.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        // `wheelEvent` has already added its own rows, so a scroll that comes from the wheel must
        // not add six more.
        if (FInWheel)
            return;
        for (int i = 0; i < 6; ++i)
            AddItems();
    });
}

// The three lists run in parallel: one index means one candidate in each of them, so they may only
// grow together. Nothing appears until `ShowItems` copies the matches. A negative Image means no
// icon.
void TvlCodeAssist::AddCandidate(const QString& Name, const QString& Detail, int Image)
{
    CaptionList << Name;
    SubItemList << Detail;
    ImageList.push_back(Image);
}

QString TvlCodeAssist::FilterText() const
{
    return Buf->text();
}

// The cursor goes to the end because the token was cut off at the editor's caret: both cursors
// then stand behind the same character, which the key handling builds on.
void TvlCodeAssist::SetBuffer(const QString& Buffer)
{
    Buf->setText(Buffer);
    Buf->setCursorPosition(int(Buffer.size()));
}

// Index counts within the filtered lists (the W ones), not within the full candidate lists.
void TvlCodeAssist::AddVisible(int Index)
{
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, CaptionListW[Index]);
    item->setText(1, SubItemListW[Index]);
    if (ImageListW[Index] >= 0)
        item->setIcon(0, ImageIcon(ImageListW[Index]));
}

// Rebuilds the filtered lists and the rows from all candidates, so it also serves when the filter
// gets shorter. A candidate matches when it starts with the filter, compared in upper case: `na`
// keeps `name` and `NATION` and drops `tname`. An empty filter keeps everything.
void TvlCodeAssist::ShowItems()
{
    if (isVisible())
        setFocus();
    clear();
    CaptionListW.clear();
    SubItemListW.clear();
    ImageListW.clear();
    const QString filter = Buf->text().trimmed().toUpper();
    const QLocale locale;
    for (int i = 0; i < int(CaptionList.size()); ++i) {
        if (!filter.isEmpty() && !locale.toUpper(CaptionList[i]).startsWith(filter))
            continue;
        CaptionListW << CaptionList[i];
        SubItemListW << SubItemList[i];
        ImageListW.push_back(ImageList[i]);
        // Every match goes into the filtered lists, but only the first `ItemMax` become rows at
        // once; `AddItems` brings the others as the user moves on. The first row is made current
        // so that `Accept` has something to take without an arrow key.
        if (topLevelItemCount() < ItemMax) {
            AddVisible(int(CaptionListW.size()) - 1);
            if (topLevelItemCount() == 1)
                setCurrentItem(topLevelItem(0));
        }
    }
}

// Adds one more row, if a match is left. Rows are appended in the order of the filtered lists, so
// the row count is also the index of the next match: with 12 rows shown, match 12 (counted from 0)
// follows.
void TvlCodeAssist::AddItems()
{
    if (topLevelItemCount() < CaptionListW.size())
        AddVisible(topLevelItemCount());
}

// The closing itself is the editor's job. The editor is held in a local variable so that the step
// after `CloseCodeAssist` reads no member of the popup.
void TvlCodeAssist::Close()
{
    TvlMemo* editor = FOwner;
    if (!editor)
        return;
    editor->CloseCodeAssist();
    editor->setFocus();
}

// Puts the current candidate in place of the word around the caret, closes the popup and then
// types Key into the editor. `\r` stands for a plain accept and types nothing. With no selected
// row the text stays as it is, but the popup still closes and Key is still sent.
void TvlCodeAssist::Accept(QChar Key)
{
    TvlMemo* editor = FOwner;
    if (!editor)
        return;
    if (QTreeWidgetItem* item = currentItem(); item && item->isSelected()) {
        const QString name = item->text(0);
        int row = 0, index = 0;
        editor->getCursorPosition(&row, &index);
        QString line = editor->text(row);
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        // Count the word's characters on both sides of the caret. In `name` with the caret after
        // `na`, left and right are both 2, so the whole word is replaced and no `me` stays behind
        // the inserted name. A caret index outside the line is set to its end first.
        int right = 0, left = 0;
        if (row >= 0 && row < editor->lines()) {
            if (index < 0 || index > line.size())
                index = int(line.size());
            while (index + right < line.size() && !IsAcceptDelimiter(line[index + right]))
                ++right;
            while (index - left > 0 && !IsAcceptDelimiter(line[index - left - 1]))
                ++left;
        }
        // A reserved word goes in as listed; `QuoteCandidateName` would otherwise put `SELECT` in
        // backticks for its capitals.
        const bool asListed = !UseUpperName || RWTable.contains(name, Qt::CaseSensitive);
        editor->setSelection(row, index - left, row, index + right);
        editor->replaceSelectedText(asListed ? name : QuoteCandidateName(name));
    }
    Close();
    // From here on only locals are used, since the popup has been closed. For the punctuation that
    // `keyPressEvent` hands over, Qt's key code equals the character code, so the plain conversion
    // is enough; Tab needs its own key code.
    if (!Key.isNull() && Key != u'\r') {
        const int key = Key == u'\t' ? Qt::Key_Tab : Key == u' ' ? Qt::Key_Space : int(Key.unicode());
        SendKey(editor, key, QString(Key));
    }
}

// Does nothing once the editor no longer has this popup as its current one, so a key cannot reach
// the editor from a popup that has been replaced or dropped.
void TvlCodeAssist::ForwardToEditor(QKeyEvent* e)
{
    if (FOwner && FOwner->CodeAssist == this)
        SendKey(FOwner, e->key(), e->text(), e->modifiers());
}

// Sorts the keys into four groups: moving in the list, editing the typed part, accepting and
// leaving. An editing key is applied to `Buf` first and then forwarded to the editor. If only one
// of the two got it, the filter would no longer agree with the word in the text.
void TvlCodeAssist::keyPressEvent(QKeyEvent* e)
{
    if (!FOwner)
        return QTreeWidget::keyPressEvent(e);
    const int key = e->key();
    const QString text = e->text();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (key) {
    // The row to move to must exist before the base class handles the key, otherwise the selection
    // would stop at the last loaded row. Page Down and End load ahead for the same reason, End all
    // the remaining matches.
    case Qt::Key_Down:
        AddItems();
        QTreeWidget::keyPressEvent(e);
        return;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
        QTreeWidget::keyPressEvent(e);
        return;
    case Qt::Key_PageDown:
        for (int i = 0; i < 8; ++i)
            AddItems();
        QTreeWidget::keyPressEvent(e);
        return;
    case Qt::Key_End:
        while (topLevelItemCount() < CaptionListW.size())
            AddItems();
        QTreeWidget::keyPressEvent(e);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool atEdge = key == Qt::Key_Left ? Buf->cursorPosition() == 0
                                                : Buf->cursorPosition() == Buf->text().size();
        // At the edge of the typed part the caret is about to leave the word, so the popup closes
        // and the editor alone gets the key. Inside it both cursors move; the text is unchanged,
        // so the list needs no new filtering.
        if (atEdge) {
            TvlMemo* editor = FOwner;
            Close();
            SendKey(editor, key);
        } else {
            SendKey(Buf, key);
            ForwardToEditor(e);
        }
        return;
    }
    case Qt::Key_Delete:
        SendKey(Buf, key);
        ShowItems();
        ForwardToEditor(e);
        return;
    case Qt::Key_Escape:
        Close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Accept(u'\r');
        return;
    case Qt::Key_Tab:
        Accept(u'\t');
        return;
    case Qt::Key_Backspace:
        // With nothing of the typed part left of the cursor, the key deletes a character before
        // the word: the completion is over and the editor handles it alone.
        if (Buf->cursorPosition() == 0) {
            TvlMemo* editor = FOwner;
            Close();
            SendKey(editor, Qt::Key_Backspace);
        } else {
            SendKey(Buf, key);
            ShowItems();
            ForwardToEditor(e);
        }
        return;
    default:
        break;
    }
    if (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) {
        if (key == Qt::Key_V)
            FOwner->paste();
        else
            FOwner->cut();
        return;
    }
    // These characters end a name: they accept the current row and are typed after it, so `.` on
    // the row `orders` gives `orders.`. The test has to come before the one for printable text,
    // which would add them to the filter.
    if (text.size() == 1 && !ctrl) {
        const QChar c = text[0];
        if (c == u' ' || c == u'%' || c == u',' || c == u'.' || c == u';') {
            Accept(c);
            return;
        }
    }
    // Other printable text narrows the list. It goes in at the cursor of `Buf`, which may stand in
    // the middle after a Left key.
    if (!text.isEmpty() && !ctrl && text[0].isPrint()) {
        Buf->insert(text);
        ShowItems();
        ForwardToEditor(e);
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

// The `isEnabled` test works with `closeEvent`, which disables the popup: a focus loss after that
// does not ask the editor to close it again.
void TvlCodeAssist::focusOutEvent(QFocusEvent* e)
{
    QTreeWidget::focusOutEvent(e);
    // Losing the focus to anything but the editor ends the popup; the editor's own focus loss
    // (to anything but the popup) closes it from the other side.
    if (FOwner && isEnabled() && FOwner->CodeAssist == this && QApplication::focusWidget() != FOwner
        && e->reason() != Qt::PopupFocusReason)
        FOwner->CloseCodeAssist();
}

void TvlCodeAssist::closeEvent(QCloseEvent* e)
{
    // The next popup of this editor opens the way the user left this one.
    if (!FOwner)
        return QTreeWidget::closeEvent(e);
    FOwner->CASize.Width = width();
    FOwner->CASize.Height = height();
    FOwner->CASize.ColumnWidth = {columnWidth(0), columnWidth(1)};
    setEnabled(false);
    QTreeWidget::closeEvent(e);
}

// Rows are loaded before the base class scrolls, so that the wheel has something to scroll to even
// at the last loaded row.
void TvlCodeAssist::wheelEvent(QWheelEvent* e)
{
    for (int i = 0; i < 8; ++i)
        AddItems();
    // The wheel moves the scroll bar too; that move is the wheel's, not a scroll-bar step.
    FInWheel = true;
    QTreeWidget::wheelEvent(e);
    FInWheel = false;
}

// The base class goes first, while the popup is still open; `Accept` closes it.
void TvlCodeAssist::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    Accept(u'\r');
}

// Puts a name in backticks where the plain spelling could be misread or would lose its case: one
// with brackets, a space, `@`, `=`, a minus, a capital letter, or a blank or control character at
// either end. `orders` stays as it is, `Orders` and `my-table` are quoted. A backtick inside a
// quoted name is doubled, so `a b` followed by a backtick and `c` gets two of them before the `c`.
QString QuoteCandidateName(const QString& Name)
{
    auto quoted = [&] { return u'`' + QString(Name).replace(u'`', QStringLiteral("``")) + u'`'; };
    for (const QChar c : Name)
        if (c == u'(' || c == u')' || c == QChar(0xFF08) || c == QChar(0xFF09) || c == u' ' || c == u'@' || c == u'=')
            return quoted();
    if (Name.trimmed().startsWith(u'`'))
        return Name;
    bool upper = false, minus = false;
    for (const QChar c : Name) {
        upper = upper || c.toLower() != c;
        minus = minus || c == u'-';
    }
    const bool edges = !Name.isEmpty() && (Name.front().unicode() <= 32 || Name.back().unicode() <= 32);
    return upper || minus || edges ? quoted() : Name;
}

// Brings a typed name to the form used in the catalog reads. A backtick shows that the case was
// meant, so the quotes go and the case stays; a plain `Orders` becomes `orders` unless the option
// keeps names as typed.
QString NormalizeCatalogName(const QString& Name)
{
    if (Name.contains(u'`'))
        return QString(Name).remove(u'`');
    return G_Option.UseUpperName ? Name : QLocale().toLower(Name);
}

// Reads from the opening backtick to the first single one; a doubled backtick yields one character
// and reading goes on. Whatever follows the closing backtick is dropped, and without a closing one
// the rest of the name counts. A name that does not start with a backtick comes back unchanged.
QString UnquoteBacktickName(const QString& Name)
{
    if (!Name.startsWith(u'`'))
        return Name;
    QString out;
    for (qsizetype i = 1; i < Name.size(); ++i) {
        if (Name[i] == u'`') {
            if (i + 1 < Name.size() && Name[i + 1] == u'`') {
                out += u'`';
                ++i;
                continue;
            }
            break;
        }
        out += Name[i];
    }
    return out;
}

// For names taken from the parsed FROM list, where the statement's end may still hang on the last
// table: `Orders;` becomes `orders`. A quoted name keeps its case.
QString NormalizeTableReference(const QString& Name)
{
    QString s = Name;
    if (s.endsWith(u';'))
        s.chop(1);
    return s.startsWith(u'`') ? UnquoteBacktickName(s) : QLocale().toLower(s);
}

// Lists one schema's objects as name, type and sort number: tables first, then indexes, views,
// procedures, functions, triggers and constraints. The type texts are compared literally when the
// popup picks its images, so a change here needs one there. A name may come up under two types, as
// `PRIMARY` does as an index and as a constraint.
QString GetSchemaObjectListSQL(bool MariaDB)
{
    // The catalog's names compare case-blind (MariaDB): a distinct union, or a distinct part,
    // would make `CaseT` and `caset` one name on a server that keeps case. Each part is
    // distinct by itself, index and constraint names (one row per column or table) grouped on
    // their bytes; ties of the case-blind order are broken by the bytes, so the list is stable.
    return QStringLiteral("select table_name as object_name, 'TABLE' as object_type, 1 as order_no"
                          " from information_schema.tables where table_schema = :OWNER and table_type in (")
           + TableTypesSQL(MariaDB)
           + QStringLiteral(")"
                            " union all "
                            "select table_name, 'VIEW', 3"
                            " from information_schema.tables where table_schema = :OWNER and table_type = 'VIEW'"
                            " union all "
                            "select routine_name, upper(routine_type), case when upper(routine_type) = 'PROCEDURE' "
                            "then 7 else 8 end"
                            " from information_schema.routines where routine_schema = :OWNER"
                            " union all "
                            "select min(index_name), 'INDEX', 2"
                            " from information_schema.statistics where index_schema = :OWNER"
                            " group by binary index_name"
                            " union all "
                            "select min(constraint_name), 'CONSTRAINT', 22"
                            " from information_schema.table_constraints where constraint_schema = :OWNER"
                            " group by binary constraint_name"
                            " union all "
                            "select trigger_name, 'TRIGGER', 13"
                            " from information_schema.triggers where trigger_schema = :OWNER"
                            " order by order_no, object_name, binary object_name");
}

// Returns the dotted text that ends at the caret; what stands right of the caret is ignored.
// `select t.na` gives `t.na`, `select t.` gives `t.`. The result is empty at the start of a line
// or behind a delimiter other than a dot, which the caller takes as an empty prefix.
QString TvlMemo::GetCodeAssistToken() const
{
    int row = 0, index = 0;
    getCursorPosition(&row, &index);
    QString line = text(row);
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    if (index <= 0 || index > line.size())
        return {};
    const qsizetype i1 = index - 1;
    const QChar c1 = line[i1];
    const bool noC0 = i1 == 0;
    const QChar c0 = noC0 ? QChar() : line[i1 - 1];
    // A dot with no name before it is a request of its own: the caller looks for the first FROM
    // table without an alias and lists its columns.
    if (c1 == u'.' && (noC0 || c0 == u' ' || c0.unicode() < 32))
        return QStringLiteral(".");
    // On such a line a dot after a quote or after another dot counts as a lone dot too, so the
    // text before it does not become part of the token.
    if (c1 == u'.' && !noC0 && line.contains(QLatin1String("csv"), Qt::CaseInsensitive)
        && (c0 == u'"' || c0 == u'\'' || c0 == u'.'))
        return QStringLiteral(".");
    if (c1 != u'.' && IsWordDelimiter(c1))
        return {};
    // Dots and backticks do not end the walk to the left, so a qualified and quoted name stays in
    // one piece; the caller splits it at the dots.
    qsizetype start = i1;
    while (start > 0) {
        const QChar c = line[start - 1];
        if (c != u'.' && c != u'`' && IsWordDelimiter(c))
            break;
        --start;
    }
    return line.mid(start, i1 - start + 1);
}

namespace {

// What a part of the token turned out to be. Prefix is the unfinished last part, which is not
// looked up; the sequence of kinds decides which list is shown.
enum class PartKind { Prefix, Schema, Table, Alias };

// Views are added to the table types because their columns are offered in the same way.
QString IsTableSQL(bool MariaDB)
{
    return QStringLiteral("select table_name from information_schema.tables where table_schema = :OWNER "
                          "and table_name = :TABLE_NAME and table_type in (")
           + TableTypesSQL(MariaDB) + QStringLiteral(", 'VIEW')");
}
const QString C_IS_SCHEMA = QStringLiteral("select * from information_schema.schemata where schema_name = :USERNAME");
const QString C_COLUMNS = QStringLiteral("select column_name, column_type from information_schema.columns where "
                                         "table_schema = :OWNER and table_name = :TABLENAME order by ordinal_position");
// MySQL and MariaDB give every primary key the constraint name `PRIMARY`, so no lookup of the name
// is needed.
const QString C_KEY_COLUMNS = QStringLiteral(
    "select column_name from information_schema.key_column_usage where table_schema = :OWNER and "
    "table_name = :TABLENAME and constraint_name = 'PRIMARY' order by ordinal_position");

// The popup's catalog reads. Every one its answers may call for is sent at the start, together,
// so that a remote server is waited for once (an answer nobody asks for is dropped); a read
// that was not among them is asked on its own.
struct Lookup {
    db::Query& query;
    // The bound statements as sent; `answers` holds the result for the same index.
    QList<QByteArray> sent;
    std::vector<db::Connection::Answer> answers;

    // The finished statement text doubles as the key of an answer, so equal SQL and values must be
    // bound the same way when sending and when asking. The shared query's SQL and parameters are
    // overwritten each time.
    QByteArray Bound(const QString& Sql, const QVariantList& Values)
    {
        query.setSql(Sql);
        query.setParams(Values);
        return query.boundSql();
    }

    void Send(const QList<std::pair<QString, QVariantList>>& Reads)
    {
        for (const auto& [sql, values] : Reads)
            sent << Bound(sql, values);
        answers = query.connection().pipeline(sent);
    }

    // Finds the answer by its statement text. The error of a read sent ahead is thrown only here,
    // so one that nobody asks for does no harm. The rows are handed over to the caller: asking for
    // the same read again goes to the server.
    std::unique_ptr<db::DataSet> Open(const QString& Sql, const QVariantList& Values)
    {
        const QByteArray sql = Bound(Sql, Values);
        const qsizetype i = sent.indexOf(sql);
        if (i >= 0 && answers[size_t(i)].error)
            throw *answers[size_t(i)].error;
        if (i >= 0 && answers[size_t(i)].rows)
            return std::move(answers[size_t(i)].rows);
        return query.connection().openDataSetRaw(sql, db::FetchOptions());
    }

    bool HasRow(const QString& Sql, const QVariantList& Values) { return Open(Sql, Values)->recordCount() > 0; }
};

}  // namespace

// The table of the statement's FROM list whose alias is Alias (an empty alias finds the first
// table written without one); the parse is lenient, so unfinished text still yields the tables
// written before the fault.
static bool FindAlias(TvlMemo* Editor, const QString& Alias, QString& Reference)
{
    QStringList lines = Editor->text().split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    StripSQLComments(lines, false);
    TvlParseList columns, tables, orderBy;
    QStringList where, groupBy, having;
    QString viewName;
    try {
        ParseSQL(lines.join(QStringLiteral("\r\n")), columns, tables, orderBy, where, groupBy, having, QString(),
                 viewName);
    } catch (const ESQLParseError&) {
    }
    // The first match in the list wins, and case does not count. Reference may still be quoted or
    // carry a schema; the caller splits and normalizes it.
    for (int i = 0; i < tables.Count(); ++i) {
        if (tables.Alias(i).compare(Alias, Qt::CaseInsensitive) == 0) {
            Reference = tables.ObjectName(i);
            return true;
        }
    }
    return false;
}

// Makes the popup on first need, so a request that finds nothing leaves none behind. A second call
// returns the same one, which lets catalog objects and keywords share a list. `RWTable` and
// `UseUpperName` are set here because `Accept` decides on quoting by them.
static TvlCodeAssist* EnsurePopup(TvlMemo* Editor, QWidget* OwnerForm, int X, int Y)
{
    if (auto* popup = qobject_cast<TvlCodeAssist*>(Editor->CodeAssist.data()))
        return popup;
    auto* popup = new TvlCodeAssist(Editor, OwnerForm, X, Y);
    Editor->CodeAssist = popup;
    popup->RWTable = G_slReserveWord;
    popup->UseUpperName = G_Option.UseUpperName;
    return popup;
}

// Works in steps: split the token, send the likely reads, find out what each part is, pick the
// list by the pattern, fill and show the popup. For `db.t.na` the parts are a schema, a table and
// a prefix, which gives the columns of `db.t` starting with `na`. It returns without a popup
// wherever a step finds nothing to offer.
static void CodeAssistUnguarded(TvlMemo* Editor, QWidget* OwnerForm, db::Query& Query, const QString& DefaultSchema,
                                int X, int Y)
{
    QString token = Editor->GetCodeAssistToken();
    // A closing dot means that every part is complete and everything below it is wanted: `t.`
    // leaves the one part `t`, while `t.na` has `t` and the unfinished `na`.
    const bool partial = !token.endsWith(u'.');
    if (!partial)
        token.chop(1);
    // A lone dot is empty by now and goes on as the request for the unaliased table; several dots
    // name nothing.
    if (!token.isEmpty() && token.count(u'.') == token.size())
        return;
    QStringList parts = token.split(u'.');
    if (parts.size() > 4)
        return;
    Query.setParamCreation(true);
    Lookup look{Query};
    const bool mariadb = VersionTextIsMariaDB(Query.connection().serverVersion());
    const QString isTable = IsTableSQL(mariadb);
    const QString objectList = GetSchemaObjectListSQL(mariadb);

    const int n = int(parts.size());
    // The parts that must name a schema, a table or an alias: all but a partial last one.
    const int named = partial ? n - 1 : n;
    QString reference;
    const bool alias = named > 0 && FindAlias(Editor, parts[0], reference);
    QString referenceSchema, referenceTable;
    if (alias) {
        const qsizetype dot = reference.indexOf(u'.');
        // A table written without a schema belongs to the default one. With `from db.Orders o`,
        // the token `o.` leads to schema `db` and table `orders`.
        referenceSchema = dot >= 0 ? NormalizeTableReference(reference.left(dot)) : NormalizeCatalogName(DefaultSchema);
        referenceTable = NormalizeTableReference(dot >= 0 ? reference.mid(dot + 1) : reference);
    }
    {
        const QString login = NormalizeCatalogName(DefaultSchema);
        const QString first = named > 0 ? NormalizeCatalogName(parts[0]) : QString();
        QList<std::pair<QString, QVariantList>> reads;
        // The values must be formed exactly as in the questions further down, since `Open`
        // compares statement texts. A difference would not give a wrong list, only another wait
        // for the server.
        for (int i = 0; i < named; ++i)
            reads.append({isTable, {i == 0 ? login : first, NormalizeCatalogName(parts[i])}});
        if (named > 0 && !alias)
            reads.append({C_IS_SCHEMA, {first}});
        // The lists those answers can lead to (the patterns below).
        const auto columns = [&reads](const QString& Schema, const QString& Table) {
            reads.append({C_COLUMNS, {Schema, Table}});
            reads.append({C_KEY_COLUMNS, {Schema, Table}});
        };
        if (named == 0) {
            reads.append({objectList, {login}});
        } else if (named == 1) {
            columns(login, first);
            if (alias)
                columns(referenceSchema, referenceTable);
            else
                reads.append({objectList, {first}});
        } else if (named == 2) {
            columns(first, NormalizeCatalogName(parts[1]));
        }
        look.Send(reads);
    }

    std::vector<PartKind> kinds;
    for (int i = 0; i < n; ++i) {
        if (partial && i == n - 1) {
            kinds.push_back(PartKind::Prefix);
            break;
        }
        // The first part is looked for in the default schema, later ones in the schema that the
        // first part names.
        const QString owner = NormalizeCatalogName(i == 0 ? DefaultSchema : parts[0]);
        // A table or a view: one question.
        if (look.HasRow(isTable, {owner, NormalizeCatalogName(parts[i])})) {
            kinds.push_back(PartKind::Table);
            continue;
        }
        // Only the first part can be an alias or a schema, and the order of the tests settles a
        // clash: a table of that name in the default schema comes before an alias, an alias before
        // a schema.
        if (i == 0) {
            if (alias) {
                kinds.push_back(PartKind::Alias);
                continue;
            }
            if (look.HasRow(C_IS_SCHEMA, {NormalizeCatalogName(parts[0])})) {
                kinds.push_back(PartKind::Schema);
                continue;
            }
        }
        // A complete part that is none of these ends the request, as nothing can be listed below
        // it.
        return;
    }

    using K = PartKind;
    enum { None, Objects, Columns } list = None;
    bool keywords = false;
    QString schema, table, filter;
    // Compares the whole sequence, its length included, so {Table} does not match a token of a
    // table and a prefix.
    const auto is = [&](std::initializer_list<K> want) { return std::equal(kinds.begin(), kinds.end(), want.begin(), want.end()); };
    auto fromReference = [&] {
        schema = referenceSchema;
        table = referenceTable;
    };
    if (is({K::Prefix})) {
        list = Objects, keywords = true, schema = NormalizeCatalogName(DefaultSchema), filter = NormalizeCatalogName(parts[0]);
    } else if (is({K::Schema})) {
        list = Objects, schema = NormalizeCatalogName(parts[0]);
    } else if (is({K::Table})) {
        list = Columns, schema = NormalizeCatalogName(DefaultSchema), table = NormalizeCatalogName(parts[0]);
    } else if (is({K::Alias})) {
        list = Columns, fromReference();
    } else if (is({K::Schema, K::Prefix})) {
        list = Objects, schema = NormalizeCatalogName(parts[0]), filter = NormalizeCatalogName(parts[1]);
    } else if (is({K::Schema, K::Table})) {
        list = Columns, schema = NormalizeCatalogName(parts[0]), table = NormalizeCatalogName(parts[1]);
    } else if (is({K::Table, K::Prefix})) {
        list = Columns, schema = NormalizeCatalogName(DefaultSchema), table = NormalizeCatalogName(parts[0]),
        filter = NormalizeCatalogName(parts[1]);
    } else if (is({K::Alias, K::Prefix})) {
        list = Columns, fromReference(), filter = NormalizeCatalogName(parts[1]);
    } else if (is({K::Schema, K::Table, K::Prefix})) {
        list = Columns, schema = NormalizeCatalogName(parts[0]), table = NormalizeCatalogName(parts[1]),
        filter = NormalizeCatalogName(parts[2]);
    }
    // Some sequences have no pattern, such as two tables in a row.
    if (list == None)
        return;

    TvlCodeAssist* popup = nullptr;
    if (list == Columns) {
        const std::unique_ptr<db::DataSet> cols = look.Open(C_COLUMNS, {schema, table});
        if (cols->recordCount() == 0)
            return;
        popup = EnsurePopup(Editor, OwnerForm, X, Y);
        QStringList keys;
        {
            const std::unique_ptr<db::DataSet> pk = look.Open(C_KEY_COLUMNS, {schema, table});
            for (qsizetype r = 0; r < pk->recordCount(); ++r)
                keys << pk->value(r, 0).toString();
        }
        popup->setHeaderLabels({QStringLiteral("列名"), QStringLiteral("データ型")});
        // The star stands for all columns and is offered first; any typed prefix filters it out.
        popup->AddCandidate(QStringLiteral("*"), QString(), -1);
        for (qsizetype r = 0; r < cols->recordCount(); ++r) {
            const QString name = cols->value(r, 0).toString();
            popup->AddCandidate(name, cols->value(r, 1).toString(),
                                keys.contains(name, Qt::CaseInsensitive) ? C_IMG_KEY : -1);
        }
    } else {
        const std::unique_ptr<db::DataSet> objects = look.Open(objectList, {schema});
        if (objects->recordCount() > 0) {
            popup = EnsurePopup(Editor, OwnerForm, X, Y);
            popup->setHeaderLabels({QStringLiteral("オブジェクト名"), QStringLiteral("タイプ")});
            for (qsizetype r = 0; r < objects->recordCount(); ++r) {
                const QString type = objects->value(r, 1).toString();
                // The texts are those of `GetSchemaObjectListSQL`; another type would be listed
                // without an icon.
                const int image = type == u"TABLE"       ? C_IMG_TABLE
                                  : type == u"INDEX"      ? C_IMG_KEY
                                  : type == u"VIEW"       ? C_IMG_VIEW
                                  : type == u"PROCEDURE"  ? C_IMG_PROCEDURE
                                  : type == u"FUNCTION"   ? C_IMG_FUNCTION
                                  : type == u"TRIGGER"    ? C_IMG_TRIGGER
                                  : type == u"CONSTRAINT" ? C_IMG_CONSTRAINT
                                                          : -1;
                popup->AddCandidate(objects->value(r, 0).toString(), type, image);
            }
        }
        // Keywords are offered only for a bare word and come after the schema's objects, also when
        // the schema has none.
        if (keywords) {
            popup = EnsurePopup(Editor, OwnerForm, X, Y);
            if (popup->headerItem()->text(0).isEmpty())
                popup->setHeaderLabels({QStringLiteral("オブジェクト名"), QStringLiteral("タイプ")});
            for (const QString& word : Editor->EditorProp().ReserveWordList)
                popup->AddCandidate(word, QStringLiteral("KEYWORD"), C_IMG_KEYWORD);
        }
        if (!popup)
            return;
    }
    // The filter is the normalized prefix, without a typed backtick: the listed names carry no
    // quotes, so with one none of them would match.
    if (partial)
        popup->SetBuffer(filter);
    popup->ShowItems();
    // A single row needs no choice: it is accepted without the popup being shown. `Accept` also
    // closes the popup, so it must not be used after this.
    if (popup->topLevelItemCount() == 1) {
        popup->Accept(u'\r');
        return;
    }
    // With the focus, the popup gets the user's keys from here on and forwards the edits to the
    // editor.
    popup->show();
    popup->raise();
    popup->setFocus();
    if (popup->topLevelItemCount() > 0)
        popup->setCurrentItem(popup->topLevelItem(0));
}

void CodeAssist(TvlMemo* Editor, QWidget* OwnerForm, db::Query& Query, const QString& DefaultSchema, int DBVer,
                bool SuperUser, int X, int Y)
{
    Q_UNUSED(DBVer);
    Q_UNUSED(SuperUser);
    // One popup per editor: a request made while one exists is ignored.
    if (Editor->CodeAssist)
        return;
    try {
        CodeAssistUnguarded(Editor, OwnerForm, Query, DefaultSchema, X, Y);
    } catch (...) {
        // A popup made before the failure must not outlive it: the editor would ignore every
        // later request while a hidden one hangs on to it.
        Editor->CloseCodeAssist();
        throw;
    }
}
