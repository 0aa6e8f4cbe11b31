#include "editors/table/tableddl.h"

#include "core/vlstrutil.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "db/connection.h"
#include "editors/table/ftable.h"
#include "editors/table/rstorage.h"
#include "editors/table/servercreate.h"
#include "editors/table/tabledefinition.h"
#include "ui/fprint.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace {

enum { cKey, cName, cType, cLength, cNotNull, cDefault, cGenerated, cCollation, cVisible, cComment };

// The types whose values are written bare: numbers and bits. Every other type takes its value
// as a string, strings and dates as much as MariaDB's inet4, inet6 and uuid (bare, 1.2.3.4 is
// no SQL at all).
bool BareValueType(const QString& Type)
{
    static const QStringList list = {"tinyint", "smallint", "mediumint", "int",  "integer", "bigint",
                                     "decimal", "dec",      "numeric",   "fixed", "float",  "double",
                                     "real",    "double precision", "bit", "bool", "boolean", "serial"};
    QString t = Type.trimmed().toLower();
    t.remove(QStringLiteral(" unsigned"));
    t.remove(QStringLiteral(" zerofill"));
    t.remove(QStringLiteral(" signed"));
    return list.contains(t.trimmed());
}

// A binary string's value that no text shows whole (0x41FF) stays a hex literal.
bool BinaryHexValue(const QString& Type, const QString& Default)
{
    static const QRegularExpression hex(QStringLiteral("^0x(?:[0-9A-Fa-f]{2})+$"));
    return IsBinaryStringType(Type) && hex.match(Default.trimmed()).hasMatch();
}

bool Empty(const QString& S)
{
    return S.trimmed().isEmpty();
}

// A default that is SQL text rather than a value: it must reach the server unquoted.
bool IsSqlDefault(const QString& D)
{
    // A time function with its precision (current_timestamp(3)): as a string it is a value no
    // temporal column takes.
    static const QRegularExpression precise(
        QStringLiteral("^(?:current_timestamp|now|localtime|localtimestamp|current_time|curtime|sysdate|utc_timestamp|"
                       "utc_time)\\s*\\(\\s*\\d+\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString t = D.trimmed();
    return t.contains(QStringLiteral("()")) || (t.startsWith(u'(') && t.endsWith(u')'))
           || t.compare(QStringLiteral("current_timestamp"), Qt::CaseInsensitive) == 0 || precise.match(t).hasMatch()
           || t.startsWith(u'\'') || t.contains(QStringLiteral(" on update "), Qt::CaseInsensitive);
}

QString TypeWithoutAttributes(const QString& Type)
{
    QString t = Type;
    t.remove(QStringLiteral(" unsigned"));
    t.remove(QStringLiteral(" zerofill"));
    return t;
}

QString LengthText(const QString& Length)
{
    if (Empty(Length))
        return QString();
    const QString t = Length.trimmed();
    if (t.startsWith(u'(') && t.endsWith(u')'))
        return Length;
    return QLatin1Char('(') + Length + QLatin1Char(')');
}

// The server lists enum and set members with backslashes escaped, whatever the session's
// sql_mode; a session under NO_BACKSLASH_ESCAPES reads each member written without them.
QString MembersForSession(const QString& Type, const QString& Length, bool BackslashEscapes)
{
    const QString word = TypeWithoutAttributes(Type).trimmed().toLower();
    if (BackslashEscapes || (word != QLatin1String("enum") && word != QLatin1String("set")))
        return Length;
    QStringList members;
    QString member;
    bool inside = false;
    for (qsizetype i = 0; i < Length.size(); ++i) {
        const QChar c = Length[i];
        if (!inside) {
            if (c == u'\'')
                inside = true;
            continue;
        }
        if (c == u'\\' && i + 1 < Length.size()) {
            const QChar n = Length[++i];
            switch (n.unicode()) {
            case 'n': member += u'\n'; break;
            case 'r': member += u'\r'; break;
            case 't': member += u'\t'; break;
            case '0': member += QChar(0); break;
            case 'Z': member += QChar(26); break;
            default: member += n; break;
            }
        } else if (c == u'\'' && i + 1 < Length.size() && Length[i + 1] == u'\'') {
            member += c;
            ++i;
        } else if (c == u'\'') {
            members << QuoteString(member, false);
            member.clear();
            inside = false;
        } else {
            member += c;
        }
    }
    // Anything that is not a list of quoted members goes out as it stands.
    return inside || members.isEmpty() ? Length : members.join(u',');
}

QString Attributes(const QString& Type)
{
    const QString lower = Type.toLower();
    QString out;
    if (lower.contains(QStringLiteral("unsigned")))
        out += QStringLiteral(" unsigned");
    if (lower.contains(QStringLiteral("zerofill")))
        out += QStringLiteral(" zerofill");
    return out;
}

QString Invisible(const QStringList& Cells, bool InvisibleColumns)
{
    return InvisibleColumns && Cells.value(cVisible) != QLatin1String("1") ? QStringLiteral(" invisible") : QString();
}

}  // namespace

bool IsRowPeriodKind(const QString& Generated)
{
    const QString g = Generated.trimmed();
    return g.compare(QLatin1String("row start"), Qt::CaseInsensitive) == 0 || g.compare(QLatin1String("row end"), Qt::CaseInsensitive) == 0;
}

bool IsAutoIncrementCell(const QString& Default)
{
    return Default.compare(QStringLiteral("auto_increment"), Qt::CaseInsensitive) == 0;
}

bool IsBinaryStringType(const QString& Type)
{
    static const QStringList binary = {"binary", "varbinary", "tinyblob", "blob", "mediumblob", "longblob"};
    return binary.contains(Type.trimmed().toLower());
}

QString DefaultClause(const QString& Type, const QString& Default, bool BackslashEscapes)
{
    if (Empty(Default) || IsAutoIncrementCell(Default))
        return QString();
    if (IsSqlDefault(Default))
        return QStringLiteral(" default ") + Default;
    if (BareValueType(Type) || BinaryHexValue(Type, Default))
        return QStringLiteral(" default ") + Default;
    return QStringLiteral(" default ") + QuoteString(Default, BackslashEscapes);
}

QString ColumnDefinition(const QStringList& Cells, bool InvisibleColumns, TColumnClause Clause, bool KeepAutoIncrement,
                         bool BackslashEscapes, const QStringList& TypeAttributes)
{
    const QString type = Cells.value(cType);
    const QString def = Cells.value(cDefault);
    QString out = TypeWithoutAttributes(type) + LengthText(MembersForSession(type, Cells.value(cLength), BackslashEscapes))
                  + Attributes(type);
    for (const QString& attribute : TypeAttributes)
        out += u' ' + attribute;
    const bool generated = Clause != TColumnClause::Change && !Empty(Cells.value(cGenerated));
    if (!generated) {
        if (Cells.value(cNotNull) == QLatin1String("1"))
            out += QStringLiteral(" not null");
        out += DefaultClause(type, def, BackslashEscapes);
        out += Invisible(Cells, InvisibleColumns);
        const bool autoInc = Clause == TColumnClause::Create || Clause == TColumnClause::Add
                             || (Clause == TColumnClause::Modify && KeepAutoIncrement);
        if (autoInc && IsAutoIncrementCell(def))
            out += QStringLiteral(" auto_increment");
        if (!Empty(Cells.value(cCollation)))
            out += QStringLiteral(" collate ") + Cells.value(cCollation);
    } else if (IsRowPeriodKind(Cells.value(cGenerated))) {
        // The server makes it NOT NULL itself and takes no NOT NULL before it.
        out += QStringLiteral(" generated always as ") + Cells.value(cGenerated).trimmed().toLower();
        out += Invisible(Cells, InvisibleColumns);
    } else {
        if (!Empty(Cells.value(cCollation)))
            out += QStringLiteral(" collate ") + Cells.value(cCollation);
        out += QStringLiteral(" generated always as (") + def
               + (Cells.value(cGenerated) == QLatin1String("virtual") ? QStringLiteral(") virtual")
                                                                      : QStringLiteral(") stored"));
        if (Cells.value(cNotNull) == QLatin1String("1"))
            out += QStringLiteral(" not null");
        out += Invisible(Cells, InvisibleColumns);
    }
    if (!Empty(Cells.value(cComment)))
        out += QStringLiteral(" comment ") + QuoteString(Cells.value(cComment), BackslashEscapes);
    return out;
}

QString CreateColumnHead(const QString& QuotedName)
{
    QString line = QStringLiteral("    ") + QuotedName;
    const int pad = 31 - DisplayWidth(QuotedName);
    if (pad > 0)
        line += QString(pad, u' ');
    if (!line.endsWith(u' '))
        line += u' ';
    return line;
}

bool NeedsAutoQuote(const QStringList& Cells)
{
    const QString def = Cells.value(cDefault);
    if (def.isEmpty() || def.startsWith(u'\'') || !Empty(Cells.value(cGenerated)) || IsAutoIncrementCell(def))
        return false;
    bool number = false;
    def.trimmed().toDouble(&number);
    return !number && !IsSqlDefault(def);
}

QStringList JoinCreateBody(const QStringList& Lines)
{
    QStringList out = Lines;
    for (qsizetype i = 0; i + 1 < out.size(); ++i)
        out[i] += u',';
    return out;
}

// ---------------------------------------------------------------------------------------------
// The table window's generators.


namespace {

// The list is built whole and only then handed over, so an error leaves the caller's list as
// it was; the wait cursor is restored in every case.
class TBuildGuard {
public:
    TBuildGuard() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TBuildGuard() { QApplication::restoreOverrideCursor(); }
    TBuildGuard(const TBuildGuard&) = delete;
    TBuildGuard& operator=(const TBuildGuard&) = delete;
};

// Every node in tree order with its level (0 for the roots).
std::vector<std::pair<TvlTreeNode*, int>> TreeNodes(QTreeWidget* Tree)
{
    std::vector<std::pair<TvlTreeNode*, int>> out;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        auto* root = static_cast<TvlTreeNode*>(Tree->topLevelItem(i));
        out.emplace_back(root, 0);
        for (int j = 0; j < root->childCount(); ++j)
            out.emplace_back(static_cast<TvlTreeNode*>(root->child(j)), 1);
    }
    return out;
}

bool IsConstraintNode(const std::pair<TvlTreeNode*, int>& N)
{
    return N.second == 1 && N.first->Data().toInt() == otConstraint;
}

const QString C_PrimaryKey = QStringLiteral("PRIMARY KEY");

// The column names of a key's list as the catalog gives it ("(`a b`, `c``d`, id)"): a quoted name
// may hold blanks, commas and doubled backticks, so the list is read, not split.
static QStringList KeyListNames(const QString& List)
{
    QStringList names;
    QString name;
    bool quoted = false;
    bool started = false;
    // After the name: its order word (DESC) and anything else up to the next part.
    bool ended = false;
    const auto finish = [&] {
        if (started)
            names << name;
        name.clear();
        started = ended = false;
    };
    for (qsizetype i = 0; i < List.size(); ++i) {
        const QChar c = List[i];
        if (quoted) {
            if (c != u'`')
                name += c;
            else if (i + 1 < List.size() && List[i + 1] == u'`')
                name += List[++i];
            else
                quoted = false;
            ended = !quoted;
        } else if (c == u',' || c == u'(' || c == u')') {
            finish();
        } else if (c.isSpace()) {
            ended = started;
        } else if (ended) {
            continue;
        } else if (c == u'`') {
            quoted = started = true;
        } else {
            name += c;
            started = true;
        }
    }
    finish();
    return names;
}

}  // namespace

int TfrmTable::VersionEx() const
{
    return Owner() ? Owner()->DBVerEx() : 0;
}

bool TfrmTable::BackslashEscapes() const
{
    return !Owner() || !Owner()->dbsMain().isOpen() || Owner()->dbsMain().backslashEscapes();
}

bool TfrmTable::InvisibleColumns() const
{
    if (!Owner())
        return false;
    // A version given on the command line stands for the server's, whatever it calls itself.
    return HasInvisibleColumns(Owner()->DBVerEx(), G_nVersionOverride > 0 ? QString() : Owner()->dbsMain().serverVersion());
}

QStringList TfrmTable::RowCells(int Row) const
{
    QStringList cells;
    for (int c = 0; c < colCount; ++c)
        cells << grdColumn->Cells(c, Row);
    return cells;
}

QString TfrmTable::SavedCell(int Col, int Row) const
{
    return Row >= 0 && Row < grdColumn->SaveRowCount() ? grdColumn->SaveRows(Row).value(Col) : QString();
}

int TfrmTable::Ordinal(int Row) const
{
    return grdColumn->Objects(colName, Row).toInt();
}

void TfrmTable::BuildCreateScript(QStringList& Lines)
{
    TBuildGuard guard;
    const bool copy = !CopyDatabase.isEmpty() && !CopyTable.isEmpty();
    const QString schema = copy ? CopyDatabase : Schema();
    const QString table = copy ? CopyTable : !RecreateAs.isEmpty() ? RecreateAs : TableName();
    const QString T = SchemaPrefix(schema) + QuoteIdentifierIfNeeded(table);
    const bool invisible = InvisibleColumns();
    const int rows = grdColumn->RowCount();
    const auto keyChecked = [this](int r) { return grdColumn->Cells(colKey, r) == QLatin1String("1"); };

    // What the server showed of the table: what the grid, the tree and the storage tab have no
    // place for goes back as the server wrote it.
    const TServerTable& server = fraStorage->ServerTable();
    const bool carry = !IsNew() && server.Read;
    if (carry && server.Sequence) {
        // A sequence's definition is its own statement, its comment included.
        Lines << QStringLiteral("create sequence ") + T + u' ' + FSequenceOptions << QStringLiteral(";");
        return;
    }
    // A sequence of the table's own schema is named as the script names the table.
    const bool sequencesUnqualified = SchemaPrefix(schema).isEmpty();

    QStringList out{QStringLiteral("create table ") + T, QStringLiteral("(")};
    QStringList body;
    for (int r = 1; r < rows; ++r) {
        if (grdColumn->IsNull(colName, r))
            continue;
        QStringList cells = RowCells(r);
        if (sequencesUnqualified)
            cells[colDefault] = DefaultWithoutSchema(cells[colDefault], Schema());
        const TServerColumn* column = carry && Ordinal(r) > 0 ? server.Column(SavedCell(colName, Ordinal(r))) : nullptr;
        QString line = CreateColumnHead(QuoteIdentifierIfNeeded(cells[colName]))
                       + ColumnDefinition(cells, invisible, TColumnClause::Create, false, BackslashEscapes(),
                                          column ? column->AfterType : QStringList());
        if (column)
            for (const QString& attribute : column->Carried)
                line += u' ' + attribute;
        body << line + ColumnCheckClause(cells[colName], cells[colType]);
    }
    // Periods name columns: they follow them, ahead of the keys that may name a period.
    if (carry)
        for (const QString& period : server.PeriodClauses())
            body << QStringLiteral("    ") + period;

    const auto nodes = TreeNodes(lstConst);
    if (!copy || CopyIndex) {
        for (const auto& node : nodes) {
            if (IsNew()) {
                QStringList keys;
                for (int r = 1; r <= rows - 2; ++r)
                    if (keyChecked(r))
                        keys << QuoteIdentifierIfNeeded(grdColumn->Cells(colName, r));
                PKCol = keys.isEmpty() ? QString() : QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else if (node.first->SubItems().isEmpty()) {
                continue;
            }
            if (IsConstraintNode(node) && node.first->SubItems().value(0) == C_PrimaryKey && PKCol.isEmpty())
                break;
            if (!PKCol.isEmpty()) {
                body << QStringLiteral("    primary key ") + PKCol;
                break;
            }
        }
    }

    for (const auto& node : nodes) {
        if (!IsConstraintNode(node))
            continue;
        const QStringList sub = node.first->SubItems();
        if (copy && (!CopyIndex || sub.value(0) != C_PrimaryKey))
            break;
        if (sub.value(0) == QLatin1String("CHECK") && FColumnChecks.contains(node.first->text(0)))
            continue;  // written with its column
        if (SkipCreateConstraint && SkipCreateConstraint(node.first))
            continue;
        // A key the tree cannot say whole (WITHOUT OVERLAPS, a prefix, USING, a comment) as the
        // server wrote it.
        const TServerKey* shown =
            !carry                                  ? nullptr
            : sub.value(0) == C_PrimaryKey          ? server.Key(TServerKeyKind::Primary, QStringLiteral("PRIMARY"))
            : sub.value(0) == QLatin1String("UNIQUE") ? server.Key(TServerKeyKind::Unique, node.first->text(0))
                                                    : nullptr;
        const bool asShown = shown && !ConstraintClauseModelled(shown->Clause);
        if (sub.value(0) == C_PrimaryKey) {
            if (PKCol.isEmpty() && !CreatedPrimaryKey().isEmpty())
                body << (asShown ? QStringLiteral("    ") + shown->Clause : QStringLiteral("    constraint primary key ") + sub.value(1));
            continue;
        }
        if (asShown) {
            body << QStringLiteral("    ") + shown->Clause;
            continue;
        }
        QString line = QStringLiteral("    constraint ") + QuoteIdentifierIfNeeded(node.first->text(0)) + u' '
                       + sub.value(0).toLower() + u' ' + sub.value(1);
        if (sub.value(0) == QLatin1String("CHECK") && sub.value(2) == QLatin1String("DISABLED"))
            line += QStringLiteral(" not enforced");
        body << line;
    }
    // A part of the table that no reading of the window knows by its kind goes as written.
    if (carry && !copy)
        for (const TServerKey& key : server.Keys)
            if (key.Kind == TServerKeyKind::Other)
                body << QStringLiteral("    ") + key.Clause;
    body << RecreateKeys;
    if (!copy || CopyIndex)
        if (const TServerKey key = AutoIncrementKeyInCreate(); !key.Clause.isEmpty())
            body << QStringLiteral("    ") + key.Clause;
    out << JoinCreateBody(body);
    out << QStringLiteral(")");
    // Among the table options, ahead of a partition clause.
    if (RecreateAutoIncrement > 0)
        out << QStringLiteral("auto_increment = ") + QString::number(RecreateAutoIncrement);
    fraStorage->GetSourceCreate(out);
    out << QStringLiteral(";");
    if (!txtComment->text().isEmpty())
        out << QStringLiteral("alter table ") + T + QStringLiteral(" comment = ") + QuoteString(txtComment->text(), BackslashEscapes())
            << QStringLiteral(";");
    Lines << out;
}

// The first column of a key as SHOW CREATE TABLE writes it (every name in backticks): after
// the key's own name, where it has one.
static QString FirstKeyColumn(const TServerKey& Key)
{
    QStringList names;
    const QString& c = Key.Clause;
    for (qsizetype i = 0; i < c.size() && names.size() < 2; ++i) {
        if (c[i] != u'`')
            continue;
        QString name;
        for (++i; i < c.size(); ++i) {
            if (c[i] == u'`' && i + 1 < c.size() && c[i + 1] == u'`')
                name += c[++i];
            else if (c[i] == u'`')
                break;
            else
                name += c[i];
        }
        names << name;
    }
    return names.value(Key.Kind == TServerKeyKind::Primary ? 0 : 1);
}

TServerKey TfrmTable::AutoIncrementKeyInCreate() const
{
    const TServerTable& server = fraStorage->ServerTable();
    if (IsNew() || !server.Read || !RecreateAs.isEmpty())
        return {};
    QString column;
    for (int r = 1; r < grdColumn->RowCount() && column.isEmpty(); ++r)
        if (!grdColumn->IsNull(colName, r) && IsAutoIncrementCell(grdColumn->Cells(colDefault, r)))
            column = grdColumn->Cells(colName, r);
    if (column.isEmpty())
        return {};
    const TServerKey* index = nullptr;
    for (const TServerKey& key : server.Keys) {
        if (FirstKeyColumn(key) != column)
            continue;
        // The constraints are written in the CREATE already.
        if (key.Kind == TServerKeyKind::Primary || key.Kind == TServerKeyKind::Unique)
            return {};
        if (key.Kind == TServerKeyKind::Index && !index)
            index = &key;
    }
    return index ? *index : TServerKey();
}

QStringList TfrmTable::CreatedPrimaryKey() const
{
    if (!PKCol.isEmpty())
        return KeyListNames(PKCol);
    const int rows = grdColumn->RowCount();
    for (const auto& node : TreeNodes(lstConst)) {
        if (!IsConstraintNode(node) || node.first->SubItems().value(0) != C_PrimaryKey)
            continue;
        // The tree's key stays while one of its columns is still ticked.
        const QStringList parts = KeyListNames(node.first->SubItems().value(1));
        for (int r = 1; r <= rows - 2; ++r)
            if (grdColumn->Cells(colKey, r) == QLatin1String("1") && parts.contains(grdColumn->Cells(colName, r)))
                return parts;
        return {};
    }
    return {};
}

QStringList TfrmTable::PrimaryKeyNote(bool Ascii) const
{
    QStringList ticked;
    for (int r = 1; r <= grdColumn->RowCount() - 2; ++r)
        if (grdColumn->Cells(colKey, r) == QLatin1String("1") && !grdColumn->IsNull(colName, r))
            ticked << grdColumn->Cells(colName, r);
    QStringList written = CreatedPrimaryKey();
    QStringList a = ticked, b = written;
    a.sort();
    b.sort();
    if (a == b)
        return {};
    QStringList quoted;
    for (const QString& c : std::as_const(written))
        quoted << QuoteIdentifierIfNeeded(c);
    const QString key = quoted.join(QStringLiteral(", "));
    if (Ascii)
        return {QStringLiteral("-- The primary key ticks are not applied by this re-creation of the table;"),
                written.isEmpty() ? QStringLiteral("-- no primary key is made.") : QStringLiteral("-- the primary key stays (%1).").arg(key)};
    return {QStringLiteral("-- 主キーのチェックの変更は、テーブルを作り直すこのコンパイルでは反映されません。"),
            written.isEmpty() ? QStringLiteral("-- このテーブルに主キーは作成されません。")
                              : QStringLiteral("-- 主キーは (%1) のままです。").arg(key)};
}

QString TfrmTable::ColumnCheckClause(const QString& Column, const QString& Type) const
{
    const auto it = FColumnChecks.constFind(Column);
    if (it == FColumnChecks.constEnd())
        return QString();
    // A JSON column brings its json_valid check along by itself on MariaDB.
    static const QRegularExpression jsonValid(QStringLiteral("^json_valid\\(`?([^`]*)`?\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = jsonValid.match(it.value().trimmed());
    if (Type.trimmed().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0 && m.hasMatch() && m.captured(1) == Column)
        return QString();
    return QStringLiteral(" check (") + it.value() + u')';
}

void TfrmTable::BuildAlterScript(QStringList& Lines)
{
    TBuildGuard guard;
    const QString T = SchemaPrefix(Schema()) + QuoteIdentifierIfNeeded(TableName());
    const QString D = QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(TableName());
    const bool invisible = InvisibleColumns();
    const int rows = grdColumn->RowCount();
    const auto named = [this](int r) { return !grdColumn->IsNull(colName, r); };
    const auto end = [&](QStringList& out) { out << QStringLiteral(";"); };
    QStringList out;

    bool keyChanged = false;
    for (int r = 1; r < rows && !keyChanged; ++r) {
        if (!named(r))
            continue;
        keyChanged = Ordinal(r) > 0 ? grdColumn->IsChangedCell(colKey, r)
                                    : grdColumn->Cells(colKey, r) == QLatin1String("1");
    }
    if (keyChanged) {
        for (const auto& node : TreeNodes(lstConst)) {
            if (IsConstraintNode(node) && node.first->SubItems().value(0) == C_PrimaryKey) {
                out << QStringLiteral("alter table ") + T + QStringLiteral(" drop primary key");
                end(out);
            }
        }
    }

    for (int r = 1; r < rows; ++r) {
        if (!named(r))
            continue;
        const QStringList cells = RowCells(r);
        // The clause goes on a line of its own: the statement's lines are joined with the line
        // end once, when it is sent.
        const QString head = QStringLiteral("alter table ") + T;
        if (Ordinal(r) == 0) {
            out << head << QStringLiteral("add ") + QuoteIdentifierIfNeeded(cells[colName]) + u' '
                       + ColumnDefinition(cells, invisible, TColumnClause::Add, false, BackslashEscapes());
            end(out);
            continue;
        }
        const QString oldName = QuoteIdentifierIfNeeded(SavedCell(colName, r));
        const bool wasAutoInc = IsAutoIncrementCell(SavedCell(colDefault, r));
        if (grdColumn->IsChangedCell(colDefault, r) && wasAutoInc && !IsAutoIncrementCell(cells[colDefault])) {
            out << head << QStringLiteral("change ") + oldName + u' ' + oldName + u' '
                       + ColumnDefinition(cells, invisible, TColumnClause::Change, false, BackslashEscapes());
            end(out);
            continue;
        }
        bool changed = false;
        for (int c = colType; c <= colComment && !changed; ++c)
            changed = grdColumn->IsChangedCell(c, r);
        if (changed) {
            // A column that keeps auto_increment must say so again, or MODIFY takes it away.
            out << head << QStringLiteral("modify ") + oldName + u' '
                       + ColumnDefinition(cells, invisible, TColumnClause::Modify,
                                          wasAutoInc && IsAutoIncrementCell(cells[colDefault]), BackslashEscapes());
            end(out);
        }
    }

    for (int r = 1; r < rows; ++r) {
        if (!named(r) || Ordinal(r) == 0 || grdColumn->Cells(colName, r) == SavedCell(colName, r))
            continue;
        out << QStringLiteral("alter table ") + D + QStringLiteral(" rename column ")
                   + QuoteIdentifierIfNeeded(SavedCell(colName, r)) + QStringLiteral(" to ")
                   + QuoteIdentifierIfNeeded(grdColumn->Cells(colName, r));
        end(out);
    }

    for (int r = 1; r < grdColumn->SaveRowCount(); ++r) {
        const QString before = SavedCell(colName, r);
        if (before.trimmed().isEmpty())
            continue;
        if (r < rows) {
            const QString now = grdColumn->Cells(colName, r);
            if (now == before || (!now.trimmed().isEmpty() && Ordinal(r) != 0))
                continue;
        }
        out << QStringLiteral("alter table ") + D + QStringLiteral(" drop column ") + QuoteIdentifierIfNeeded(before);
        end(out);
    }

    if (keyChanged) {
        QStringList keys;
        for (int r = 1; r < rows; ++r)
            if (named(r) && grdColumn->Cells(colKey, r) == QLatin1String("1"))
                keys << QuoteIdentifierIfNeeded(grdColumn->Cells(colName, r));
        if (!keys.isEmpty()) {
            PKCol = QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
            out << QStringLiteral("alter table ") + T + QStringLiteral(" add constraint ")
                << QStringLiteral("primary key ") + PKCol;
            end(out);
        }
    }

    for (int r = 1; r < rows; ++r) {
        if (!grdColumn->IsChangedCell(colDefault, r) || !IsAutoIncrementCell(grdColumn->Cells(colDefault, r)))
            continue;
        const QStringList cells = RowCells(r);
        const QString name = QuoteIdentifierIfNeeded(cells[colName]);
        QString clause = name + u' ' + name + u' ' + QString(cells[colType]).remove(QStringLiteral(" unsigned")).remove(QStringLiteral(" zerofill"));
        if (!cells[colLength].trimmed().isEmpty())
            clause += u'(' + cells[colLength] + u')';
        const QString lower = cells[colType].toLower();
        if (lower.contains(QStringLiteral("unsigned")))
            clause += QStringLiteral(" unsigned");
        if (lower.contains(QStringLiteral("zerofill")))
            clause += QStringLiteral(" zerofill");
        if (invisible && cells[colVisible] != QLatin1String("1"))
            clause += QStringLiteral(" invisible");
        clause += QStringLiteral(" auto_increment");
        if (!cells[colComment].trimmed().isEmpty())
            clause += QStringLiteral(" comment ") + QuoteString(cells[colComment], BackslashEscapes());
        out << QStringLiteral("alter table ") + T + QStringLiteral(" change ") + clause;
        end(out);
        break;
    }

    if (txtComment->IsChanged()) {
        out << QStringLiteral("alter table ") + T + QStringLiteral(" comment = ") + QuoteString(txtComment->text(), BackslashEscapes());
        end(out);
    }

    // The options go only when one of them changed: written unchanged they rebuild the table for
    // nothing. The frame writes no option lines when storage text is switched off: no bare ALTER
    // then.
    if (fraStorage && pagObject->currentWidget() == tabStorage && fraStorage->OptionsChanged()) {
        QStringList storage;
        fraStorage->GetSourceAlterN(storage);
        if (!storage.isEmpty()) {
            out << QStringLiteral("alter table ") + D << storage;
            end(out);
        }
    }
    // A partition's or subpartition's comment typed on the storage tab, whichever tab is active
    // at the compile.
    if (fraStorage) {
        QStringList partitions;
        fraStorage->GetSourceAlterComments(partitions);
        if (!partitions.isEmpty()) {
            out << QStringLiteral("alter table ") + D << partitions;
            end(out);
        }
    }
    Lines << out;
}

bool TfrmTable::NeedsCreateScript() const
{
    if (IsNew() || SourceMode == smText || pagObject->currentWidget() == tabSource
        || (fraStorage && fraStorage->IsCreate()))
        return true;
    if (!grdColumn->IsChanged())
        return false;
    const int last = grdColumn->RowCount() - 2;
    int expected = 0;
    for (int r = 1; r <= last; ++r) {
        const int ordinal = Ordinal(r);
        if (ordinal > 0) {
            if (ordinal != ++expected)
                return true;
        } else if (r != last) {
            return true;
        }
    }
    return false;
}

void TfrmTable::BuildDropScript(QStringList& Lines)
{
    TBuildGuard guard;
    Lines << QStringLiteral("drop table ") + QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(TableName())
          << QStringLiteral(";");
}

void TfrmTable::PrintDefinition()
{
    TfrmPrint::BeginPrint();
    const TSourceMode before = SourceMode;
    SourceMode = smText;
    try {
        QStringList lines;
        BuildCreateScript(lines);
        TfrmPrint::PrintSource(Schema() + u'.' + TableName(), lines, true);
    } catch (...) {
        SourceMode = before;
        TfrmPrint::EndPrint();
        throw;
    }
    SourceMode = before;
    TfrmPrint::EndPrint();
}
