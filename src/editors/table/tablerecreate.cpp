// The table window's re-creation: the statements around the CREATE that keep the rows and
// everything that hangs on the table, and what the window does once the run is over.
#include "editors/table/tablerecreate.h"

#include "connections/dbversion.h"
#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/databaseerror.h"
#include "db/scriptsplitter.h"
#include "editors/common/replacedefinition.h"
#include "editors/common/servertext.h"
#include "editors/table/ftable.h"
#include "editors/table/recreatesource.h"
#include "editors/table/rstorage.h"
#include "editors/table/servercreate.h"
#include "editors/table/tableddl.h"
#include "editors/table/writergate.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QRegularExpression>

#include <algorithm>

void TTableRecreation::AddScript(TRecreateKind Kind, QStringList Script)
{
    for (const QStringList& s : SplitStatements(std::move(Script)))
        Add(Kind, s);
}

QStringList TTableRecreation::Script() const
{
    QStringList out;
    for (const TRecreateStatement& s : Statements)
        out << s.Lines << QStringLiteral(";");
    return out;
}

const TRecreateStatement* TTableRecreation::Find(const QStringList& Lines) const
{
    const QString text = Lines.join(u'\n').trimmed();
    for (const TRecreateStatement& s : Statements)
        if (s.Lines.join(u'\n').trimmed() == text)
            return &s;
    // A quote left open in a statement makes the lexer run it together with the ones after it:
    // the run's statement is then named by the first of them.
    for (const TRecreateStatement& s : Statements)
        if (text.startsWith(s.Lines.join(u'\n').trimmed() + QStringLiteral("\n;")))
            return &s;
    return nullptr;
}

int TTableRecreation::KindOf(const QStringList& Lines) const
{
    const TRecreateStatement* s = Find(Lines);
    return s ? int(s->Kind) : -1;
}

QString TTableRecreation::Qualified(const QString& Name) const
{
    return QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Name);
}

std::vector<QStringList> SplitStatements(QStringList Script)
{
    // Quotes read as the server reads them, a trigger's own sql_mode included.
    db::detail::LexOptions options;
    std::vector<QStringList> out;
    while (!Script.isEmpty()) {
        QStringList s = TakeStatement(Script, options);
        if (const std::optional<bool> escapes = db::backslashEscapesAfter(s.join(u'\n')))
            options.backslashEscapes = *escapes;
        if (!s.isEmpty())
            out.push_back(std::move(s));
    }
    return out;
}

QString RecreateStepName(TRecreateKind Kind)
{
    switch (Kind) {
    case TRecreateKind::Create: return QStringLiteral("テーブルの作成");
    case TRecreateKind::CopyRows: return QStringLiteral("データの複写");
    case TRecreateKind::Index: return QStringLiteral("インデックスの作成");
    case TRecreateKind::Session: return QStringLiteral("セッションの設定");
    case TRecreateKind::Swap: return QStringLiteral("テーブルの入れ替え");
    case TRecreateKind::Lock: return QStringLiteral("テーブルのロック");
    case TRecreateKind::DropOwnKey: return QStringLiteral("元のテーブルの外部キーの削除");
    case TRecreateKind::DropReference: return QStringLiteral("他のテーブルの外部キーの削除");
    case TRecreateKind::AddOwnKey: return QStringLiteral("外部キーの再作成");
    case TRecreateKind::AddReference: return QStringLiteral("他のテーブルの外部キーの再作成");
    case TRecreateKind::Trigger: return QStringLiteral("トリガーの再作成");
    case TRecreateKind::Grant: return QStringLiteral("権限の付与");
    case TRecreateKind::DropBackup: return QStringLiteral("バックアップテーブルの削除");
    }
    return QString();
}

QString RecreationFailureText(const TTableRecreation& Plan, const std::vector<QStringList>& Run, int Failed, bool Lost)
{
    const QString table = Plan.Qualified(Plan.Table);
    const QString backup = Plan.Qualified(Plan.Backup);
    // What ran before the failure; a run cut short without a failure is judged as if the
    // statement it stopped in might have run.
    const int done = Failed >= 0 ? Failed : int(Run.size());
    bool swapped = false, created = false;
    std::vector<const TRecreateStatement*> ran;
    for (int i = 0; i < done && i < int(Run.size()); ++i) {
        const TRecreateStatement* s = Plan.Find(Run[size_t(i)]);
        if (!s)
            continue;
        ran.push_back(s);
        swapped |= s->Kind == TRecreateKind::Swap;
        created |= s->Kind == TRecreateKind::Create;
    }
    const TRecreateStatement* failed =
        Failed >= 0 && Failed < int(Run.size()) ? Plan.Find(Run[size_t(Failed)]) : nullptr;
    // A statement whose session was lost may have run to its end on the server: the client
    // never heard back.
    const bool maySwap = (Lost || Failed < 0) && (!failed || failed->Kind == TRecreateKind::Swap) && !swapped;

    QString text;
    if (Failed >= 0 && Failed < int(Run.size())) {
        const QString step = failed ? RecreateStepName(failed->Kind) : QStringLiteral("%1 番目の文").arg(Failed + 1);
        text = Lost ? QStringLiteral("テーブルの再作成は「%1」の実行中にサーバーとの接続が切れたため、中断しました。").arg(step)
                    : QStringLiteral("テーブルの再作成は「%1」でエラーになったため、中断しました。").arg(step);
    } else {
        text = QStringLiteral("テーブルの再作成は途中で中断されました。");
    }
    text += QStringLiteral("\r\n");

    const bool rowsCopied = Plan.KeepRows;
    if (maySwap && rowsCopied) {
        text += QStringLiteral("テーブル %1 は元のテーブルか再作成したテーブルのどちらかで、どちらも全ての行を持っています。"
                               "元のテーブルは %2 に改名されているかもしれません。確認してください。")
                    .arg(table, backup);
    } else if (maySwap) {
        text += QStringLiteral("テーブル %1 は元のテーブルか再作成したテーブルのどちらかです。"
                               "元のテーブルは %2 に改名されているかもしれません。確認してください。")
                    .arg(table, backup);
    } else if (!swapped) {
        text += QStringLiteral("テーブル %1 は元のままです。").arg(table);
        if (created && !Plan.Temporary.isEmpty())
            text += QStringLiteral("\r\n作成途中のテーブル %1 が残っていれば削除してください。").arg(Plan.Qualified(Plan.Temporary));
    } else if (Plan.FromSource) {
        text += Plan.KeepRows ? QStringLiteral("テーブル %1 は作成され、同じ名前の列のデータも複写されています。").arg(table)
                              : QStringLiteral("テーブル %1 は作成されました。").arg(table);
        text += QStringLiteral("\r\n元のテーブルとデータはバックアップテーブル %1 に残っています。").arg(backup);
    } else {
        text += Plan.KeepRows ? QStringLiteral("テーブル %1 は再作成され、データも複写されています。").arg(table)
                              : QStringLiteral("テーブル %1 は再作成されています。").arg(table);
        text += QStringLiteral("\r\n元のテーブルはバックアップテーブル %1 として残しています。").arg(backup);
    }

    // What the run was to re-create and did not: each object once, in the plan's order. Table
    // privileges are not among them: the server keeps them by the table's name, so they stay in
    // force on the new table whatever the run did.
    QStringList missing;
    for (const TRecreateStatement& s : Plan.Statements) {
        if (s.Kind == TRecreateKind::Grant)
            continue;
        for (const QString& object : s.Object.split(u'\n', Qt::SkipEmptyParts)) {
            if (missing.contains(object))
                continue;
            bool madeIt = false;
            for (const TRecreateStatement* r : ran)
                madeIt |= r->Object.split(u'\n').contains(object)
                          && (r->Kind == TRecreateKind::AddOwnKey || r->Kind == TRecreateKind::AddReference
                              || r->Kind == TRecreateKind::Grant || r->Kind == TRecreateKind::Index
                              || (r->Kind == TRecreateKind::Trigger
                                  && r->Lines.value(0).startsWith(QLatin1String("create"), Qt::CaseInsensitive)));
            if (!madeIt)
                missing << object;
        }
    }
    if (swapped && !missing.isEmpty()) {
        text += QStringLiteral("\r\nまだ再作成していないもの: ") + missing.join(QStringLiteral(", "));
        // What never left the backup (its drop there did not run) is still on it, where the
        // table window's bar finds it too.
        QStringList onBackup;
        for (const QString& object : std::as_const(missing)) {
            bool dropped = false, movesOff = false;
            for (const TRecreateStatement& s : Plan.Statements) {
                const bool drop = s.Kind == TRecreateKind::DropOwnKey || s.Kind == TRecreateKind::DropReference
                                  || (s.Kind == TRecreateKind::Trigger && s.Lines.value(0).startsWith(QLatin1String("drop"), Qt::CaseInsensitive));
                if (drop && s.Object.split(u'\n').contains(object)) {
                    movesOff = true;
                    for (const TRecreateStatement* r : ran)
                        dropped |= r == &s;
                }
            }
            if (movesOff && !dropped)
                onBackup << object;
        }
        if (!onBackup.isEmpty())
            text += QStringLiteral("\r\nそのうち元のテーブル %1 に残っているもの: ").arg(backup) + onBackup.join(QStringLiteral(", "));
    }
    return text;
}

bool IsRecreationLeftover(const QString& Table, const QString& Name)
{
    const QString prefix = TempTableName(Table) + u'_';
    if (!Name.startsWith(prefix))
        return false;
    static const QRegularExpression tail(QStringLiteral("^\\d{10}(_new)?$"));
    return tail.match(Name.mid(prefix.size())).hasMatch();
}

namespace {

// The lines of a SHOW CREATE TABLE text, trimmed, without the comma that ends a clause.
QStringList CreateClauses(const QString& CreateText)
{
    QStringList out;
    for (QString line : CreateText.split(u'\n')) {
        line = line.trimmed();
        if (line.endsWith(u','))
            line.chop(1);
        out << line;
    }
    return out;
}

}  // namespace

QString ForeignKeyClause(const QString& CreateText, const QString& Name)
{
    const QString head = QStringLiteral("CONSTRAINT ") + QuoteIdentifier(Name) + QStringLiteral(" FOREIGN KEY ");
    for (const QString& clause : CreateClauses(CreateText))
        if (clause.startsWith(head))
            return clause;
    return QString();
}

QString ForeignKeyRules(const QString& UpdateRule, const QString& DeleteRule)
{
    QString rules;
    if (UpdateRule.compare(QLatin1String("RESTRICT"), Qt::CaseInsensitive) != 0 && !UpdateRule.isEmpty())
        rules += QStringLiteral(" on update ") + UpdateRule.toLower();
    if (DeleteRule.compare(QLatin1String("RESTRICT"), Qt::CaseInsensitive) != 0 && !DeleteRule.isEmpty())
        rules += QStringLiteral(" on delete ") + DeleteRule.toLower();
    return rules;
}

QStringList ForeignKeyReAddClauses(const QString& CreateText, const QStringList& Names)
{
    QStringList keys, lines, adds;
    static const QRegularExpression plain(QStringLiteral("^(?:SPATIAL )?KEY (`(?:[^`]|``)*`)"));
    for (const QString& clause : CreateClauses(CreateText)) {
        if (const QRegularExpressionMatch m = plain.match(clause); m.hasMatch()) {
            keys << m.captured(1);
            lines << clause;
        }
    }
    for (const QString& name : Names) {
        const QString clause = ForeignKeyClause(CreateText, name);
        if (clause.isEmpty())
            return {};
        adds << QStringLiteral("add ") + clause;
    }
    qsizetype first = keys.size();
    for (const QString& name : Names)
        if (const qsizetype at = keys.indexOf(QuoteIdentifier(name)); at >= 0)
            first = std::min(first, at);
    // Keys made for the foreign keys themselves, last in the table: added back in their order
    // they come back where they were.
    bool tailOfKeys = true;
    QStringList ordered;
    for (qsizetype i = first; i < keys.size(); ++i) {
        const qsizetype at = Names.indexOf(keys[i].mid(1, keys[i].size() - 2).replace(QStringLiteral("``"), QStringLiteral("`")));
        tailOfKeys &= at >= 0;
        if (at >= 0)
            ordered << adds[at];
    }
    if (tailOfKeys) {
        for (const QString& add : std::as_const(adds))
            if (!ordered.contains(add))
                ordered << add;
        return ordered;
    }
    QStringList out;
    for (qsizetype i = first; i < keys.size(); ++i)
        out << QStringLiteral("drop key ") + keys[i];
    for (qsizetype i = first; i < keys.size(); ++i)
        out << QStringLiteral("add ") + lines[i];
    return out << adds;
}

std::vector<TRecreateStatement> MergedIndexStatements(const std::vector<TRecreateStatement>& Statements, const QString& Table)
{
    // The index window writes "create [unique ]index name", "on table", then the key parts,
    // type, comment and visibility a line each: from "add" on, the same clause ALTER takes.
    const auto clause = [&Table](const TRecreateStatement& s) -> QStringList {
        const QStringList& l = s.Lines;
        if (s.Kind != TRecreateKind::Index || l.size() < 3 || l[1] != QStringLiteral("on ") + Table)
            return {};
        if (!l[0].startsWith(QLatin1String("create index ")) && !l[0].startsWith(QLatin1String("create unique index ")))
            return {};
        return QStringList{QStringLiteral("add ") + l[0].mid(7)} + l.mid(2);
    };
    std::vector<TRecreateStatement> out;
    for (size_t i = 0; i < Statements.size();) {
        size_t end = i;
        while (end < Statements.size() && !clause(Statements[end]).isEmpty())
            ++end;
        if (end - i < 2) {
            out.push_back(Statements[i]);
            ++i;
            continue;
        }
        TRecreateStatement merged{TRecreateKind::Index, {QStringLiteral("alter table ") + Table}};
        for (size_t k = i; k < end; ++k) {
            if (k > i)
                merged.Lines.last() += u',';
            merged.Lines << clause(Statements[k]);
            merged.Object += (k > i ? QStringLiteral("\n") : QString()) + Statements[k].Object;
        }
        out.push_back(std::move(merged));
        i = end;
    }
    return out;
}

namespace {

// A name in the server's file-name form; false when it holds a character whose form this
// does not know for certain (letters beyond ASCII have forms of their own).
bool FileNameForm(const QString& Name, QString& Out)
{
    Out.clear();
    for (const QChar c : Name) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_')
            Out += c;
        else if (u < 128 && u > 0)
            Out += QStringLiteral("@%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            return false;
    }
    return true;
}

}  // namespace

bool ReferencingSchemas(const std::vector<std::pair<QString, QString>>& ForeignRefs, const QStringList& AllSchemas,
                        const QString& Schema, const QString& Table, bool LowerCaseNames, QStringList& Out)
{
    Out.clear();
    const Qt::CaseSensitivity cs = LowerCaseNames ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString s, t;
    if (!FileNameForm(Schema, s) || !FileNameForm(Table, t))
        return false;
    const QString target = s + u'/' + t;
    for (const auto& [from, to] : ForeignRefs) {
        if (to.compare(target, cs) != 0)
            continue;
        const QString db = from.section(u'/', 0, 0);
        bool known = false;
        for (const QString& schema : AllSchemas) {
            QString form;
            if (FileNameForm(schema, form) && form.compare(db, cs) == 0) {
                if (!Out.contains(schema))
                    Out << schema;
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

namespace {

// Text written by a script writer into a memory stream (UTF-16LE), as lines.
QStringList StreamLines(const QByteArray& Bytes)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

QStringList TfrmTable::ScriptOf(int ObjectType, const QString& Database, const QString& Name, const QString& Table,
                               const QString& NewDatabase, const QString& NewName)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        Owner()->OutputScript(ObjectType, Database, Name, buffer, NewDatabase, NewName, Table);
    } catch (const std::exception&) {
        // One dependent that cannot be scripted is written another way by the caller.
        return {};
    }
    return StreamLines(buffer.data());
}

namespace {

// Every scripted statement names its schema while a compile scripts it, whatever the script
// option says: that option governs files written for the user, not statements run.
struct TQualifyNames {
    int Saved = G_ScriptOption.Owner;
    TQualifyNames() { G_ScriptOption.Owner = 0; }
    ~TQualifyNames() { G_ScriptOption.Owner = Saved; }
    TQualifyNames(const TQualifyNames&) = delete;
    TQualifyNames& operator=(const TQualifyNames&) = delete;
};

}  // namespace

std::vector<TTableGrant> TfrmTable::HeldTableGrants(const QString& Schema, const QString& Table) const
{
    std::vector<QStringList> holders;
    try {
        holders = ReadRows(QStringLiteral("select User, Host from mysql.tables_priv where Db = :OWNER and Table_name = :NAME "
                                          "order by User, Host"),
                           {Schema, Table});
    } catch (const db::DatabaseError& e) {
        if (e.isConnectionLost())
            throw;
        // Not allowed to read the grant tables: the grants stay with the table's name through
        // the swap (RENAME TABLE moves none), so nothing is written for them.
        return {};
    }
    const db::detail::LexOptions options = SessionLexOptions(Owner()->dbsMain());
    std::vector<TTableGrant> out;
    for (const QStringList& h : holders) {
        const QString user = h.value(0);
        const QString host = h.value(1);
        // A role is named without a host.
        const QString account = host.isEmpty() ? QuoteIdentifier(user) : QuoteIdentifier(user) + u'@' + QuoteIdentifier(host);
        for (const QStringList& row : ReadRows(QStringLiteral("show grants for ") + account, {})) {
            const QString line = row.value(0);
            const std::vector<TSqlWord> w = SqlWords(line, options);
            if (w.empty() || !w[0].Is("grant"))
                continue;
            size_t on = 1;
            while (on < w.size() && !w[on].Is("on"))
                ++on;
            // GRANT privileges ON schema . table TO …, table privileges only: a column's stays
            // with its name and may name a column the new table has not.
            if (on + 4 >= w.size() || w[on + 2].Text != QLatin1String(".") || !w[on + 4].Is("to")
                || w[on + 1].Text != Schema || w[on + 3].Text != Table)
                continue;
            QStringList privileges;
            QString privilege;
            bool columns = false;
            for (size_t i = 1; i < on; ++i) {
                if (w[i].Kind == TSqlWord::Symbol && w[i].Text == QLatin1String("("))
                    columns = true;
                if (w[i].Kind == TSqlWord::Symbol && w[i].Text == QLatin1String(",")) {
                    privileges << privilege;
                    privilege.clear();
                } else {
                    privilege += (privilege.isEmpty() ? QString() : QStringLiteral(" ")) + w[i].Text.toUpper();
                }
            }
            privileges << privilege;
            if (columns)
                continue;
            out.push_back({line, line.mid(w[on + 5].Start, w.back().End - w[on + 5].Start).section(QStringLiteral(" WITH "), 0, 0).trimmed(),
                           QStringLiteral("'%1'@'%2'").arg(user, host), privileges});
        }
    }
    return out;
}

void TfrmTable::BuildRecreation(TTableRecreation& Plan, bool KeepRows, const QStringList* Source)
{
    TQualifyNames qualify;
    const QString schema = Schema();
    const QString table = TableName();
    const QString T = QuoteIdentifierIfNeeded(schema) + u'.' + QuoteIdentifierIfNeeded(table);
    Plan.Schema = schema;
    Plan.Table = table;
    Plan.KeepRows = KeepRows;
    Plan.FromSource = Source != nullptr;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MMddhhmmss"));
    Plan.Backup = TempTableName(table) + u'_' + stamp;
    Plan.Temporary = Plan.Backup + QStringLiteral("_new");
    const QString B = Plan.Qualified(Plan.Backup);
    const QString N = Plan.Qualified(Plan.Temporary);
    LoadDependents();
    if (!Source)
        RefuseUnreadConstraints();  // the tree as just read
    RefuseUncarriedTable(KeepRows);

    const std::vector<QStringList> session =
        ReadRows(QStringLiteral("select @@session.sql_mode, @@session.foreign_key_checks, @@session.unique_checks, database()"), {});
    const QString sessionMode = session.empty() ? QString() : session[0].value(0);
    const QString sessionChecks = session.empty() ? QStringLiteral("1") : session[0].value(1);
    FSessionMode = sessionMode;
    FSessionChecks = sessionChecks;
    FSessionUniqueChecks = session.empty() ? QStringLiteral("1") : session[0].value(2);
    FSessionDatabase = session.empty() ? QString() : session[0].value(3);
    // A system-versioned table: its history goes into the new table with the rows, and the
    // statements that change a table holding history keep it.
    const bool versioned = fraStorage->ServerTable().SystemVersioned;
    FSessionVersioning.clear();
    if (versioned) {
        const std::vector<QStringList> v = ReadRows(
            QStringLiteral("select @@session.system_versioning_alter_history, @@session.system_versioning_insert_history"), {});
        FSessionVersioning = v.empty() ? QStringList() : v[0];
    }
    const bool maria = VersionTextIsMariaDB(Owner()->dbsMain().serverVersion());
    // MySQL 8 keeps check constraint names unique per schema, as foreign keys are everywhere.
    const bool checksPerSchema = !maria && Owner()->DBVerEx() >= 80016;

    std::vector<TvlTreeNode*> nodes;
    for (int i = 0; i < lstConst->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = lstConst->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j)
            nodes.push_back(static_cast<TvlTreeNode*>(root->child(j)));
    }
    // Constraints whose names the new table cannot hold while the original exists: they move
    // across after the swap.
    const auto moves = [&](const TvlTreeNode* n) {
        const QString kind = n->SubItems().value(0);
        return n->Data().toInt() == otConstraint
               && (kind == QLatin1String("FOREIGN KEY")
                   || (checksPerSchema && kind == QLatin1String("CHECK") && !FColumnChecks.contains(n->text(0))));
    };
    std::vector<TvlTreeNode*> moved;
    QStringList made;  // indexes the CREATE makes by itself
    for (TvlTreeNode* node : nodes) {
        if (node->Data().toInt() != otConstraint)
            continue;
        if (moves(node))
            moved.push_back(node);
        // A foreign key written in the user's CREATE makes its own index.
        if (!moves(node) || Plan.FromSource)
            made << node->text(0);
    }

    // The table's own indexes in the table's key order (so that SHOW CREATE TABLE lists them
    // as before), each scripted by the index window for the new table. The source writes its
    // own.
    QStringList keyOrder;
    std::vector<TvlTreeNode*> indexes;
    if (!Source) {
        keyOrder = KeyOrder();
        for (TvlTreeNode* node : nodes) {
            const int image = node->Data().toInt();
            if ((image == otIndex || image == otInvisibleIndex) && !made.contains(node->text(0)))
                indexes.push_back(node);
        }
    }
    std::stable_sort(indexes.begin(), indexes.end(), [&](const TvlTreeNode* a, const TvlTreeNode* b) {
        return keyOrder.indexOf(a->text(0)) < keyOrder.indexOf(b->text(0));
    });
    std::vector<TRecreateStatement> indexStatements;
    for (TvlTreeNode* node : indexes) {
        const QString name = node->text(0);
        QStringList lines = CarriedIndexStatement(name, Plan.Qualified(Plan.Temporary));
        if (lines.isEmpty())
            lines = ScriptOf(otIndex, node->SubItems().value(3), name, table, schema, Plan.Temporary);
        if (lines.isEmpty())
            lines = IndexScript(node, Plan.Temporary);
        for (const QStringList& st : SplitStatements(lines))
            indexStatements.push_back({TRecreateKind::Index, st, QStringLiteral("インデックス ") + QuoteIdentifierIfNeeded(name)});
    }
    // Plain indexes are built with the copy, in the new table's CREATE: InnoDB's bulk load into
    // the empty table sorts the rows into every index at once, where an index added afterwards
    // reads all the rows again. SHOW CREATE TABLE lists unique keys first and full-text keys last
    // whatever their order of making, spatial ones where they were made: the plain ones up to the
    // first spatial index (or a statement of another form) keep their places in the CREATE.
    // Unique keys are made afterwards, checked.
    QStringList keysInCreate;
    {
        std::vector<TRecreateStatement> after;
        const QString on = QStringLiteral("on ") + Plan.Qualified(Plan.Temporary);
        bool barrier = false;
        for (const TRecreateStatement& st : indexStatements) {
            const QStringList& l = st.Lines;
            const bool known = l.size() >= 3 && l[1] == on;
            const bool plain = known && l[0].startsWith(QLatin1String("create index "));
            barrier |= !known || l[0].startsWith(QLatin1String("create spatial index "));
            if (plain && !barrier)
                keysInCreate << QStringLiteral("    ") + (QStringList{l[0].mid(7)} + l.mid(2)).join(u'\n');
            else
                after.push_back(st);
        }
        indexStatements = std::move(after);
    }

    // The CREATE of the new table under the temporary name: the definition tab's without the
    // moved constraints, with the table's counter; the source tab's as the user wrote it, but for
    // the constraints whose names the table still holds, which go on after the swap.
    QStringList create;
    TRecreateSource source;
    if (Source) {
        source = SplitRecreationSource(SplitStatements(*Source), schema, table, Plan.Temporary, checksPerSchema,
                                       {BackslashEscapes(), false});
        // Without it the table would be renamed aside and nothing made under its name.
        if (!source.Creates) {
            MsgBox(QStringLiteral("ソースにテーブル %1 の CREATE TABLE 文がないため、テーブルを再作成しません。").arg(T), MB_ICONERROR);
            throw EAbort();
        }
    } else {
        RecreateAs = Plan.Temporary;
        const std::vector<QStringList> counter = ReadRows(
            QStringLiteral("select auto_increment from information_schema.tables where table_schema = :OWNER and table_name = :NAME"),
            {schema, table});
        RecreateAutoIncrement = counter.empty() ? 0 : counter[0].value(0).toLongLong();
        SkipCreateConstraint = moves;
        RecreateKeys = keysInCreate;
        struct Reset {
            TfrmTable* t;
            ~Reset()
            {
                t->RecreateAs.clear();
                t->RecreateAutoIncrement = 0;
                t->SkipCreateConstraint = nullptr;
                t->RecreateKeys.clear();
            }
        } reset{this};
        BuildCreateScript(create);
        // A key ticked in the grid that this CREATE cannot write is named where the user sees
        // the statements, never dropped in silence; in words the session's character set carries,
        // since the note goes to the server with the statement.
        QStringList note = PrimaryKeyNote();
        if (!note.isEmpty() && !UncarriedTextMessage(Owner()->dbsMain(), T, note).isEmpty())
            note = PrimaryKeyNote(true);
        create = note + create;
    }

    // The columns as they are now, invisible ones included: the copy names them, because "*"
    // leaves invisible columns out.
    Plan.OldColumns.clear();
    for (const QStringList& c : ReadRows(
             QStringLiteral("select column_name, ordinal_position from information_schema.columns "
                            "where table_schema = :OWNER and table_name = :NAME order by ordinal_position"),
             {schema, table}))
        Plan.OldColumns.push_back({c.value(0), c.value(1).toInt()});


    // A table's definition as the server writes it: keys come back from it with their rules as
    // they were.
    const auto showCreate = [this](const QString& Db, const QString& Name) {
        const std::vector<QStringList> rows = ReadRows(
            QStringLiteral("show create table ") + QuoteIdentifierIfNeeded(Db) + u'.' + QuoteIdentifierIfNeeded(Name), {});
        return rows.empty() ? QString() : rows[0].value(1);
    };

    // Other tables' foreign keys that name this one: they follow the rename to the backup and
    // come back onto the new table, each referencing table's in one statement.
    std::vector<TRecreateStatement> refDrops, refAdds;
    std::vector<std::pair<QString, QString>> children;
    std::vector<std::vector<QStringList>> childKeys;
    for (const QStringList& ref : ReferencingKeys()) {
        const QString cs = ref.value(0), from = ref.value(2);
        if (cs == schema && from == table)
            continue;  // the table's own reference to itself moves with its own keys
        const auto at = std::find(children.begin(), children.end(), std::pair{cs, from});
        if (at == children.end()) {
            children.push_back({cs, from});
            childKeys.push_back({ref});
        } else {
            childKeys[size_t(at - children.begin())].push_back(ref);
        }
    }
    for (size_t c = 0; c < children.size(); ++c) {
        const auto& [cs, from] = children[c];
        const QString F = QuoteIdentifierIfNeeded(cs) + u'.' + QuoteIdentifierIfNeeded(from);
        QStringList names, objects;
        for (const QStringList& ref : childKeys[c]) {
            const QString name = ref.value(1);
            const QString object = QStringLiteral("外部キー ") + F + u'.' + QuoteIdentifierIfNeeded(name);
            names << name;
            objects << object;
            refDrops.push_back({TRecreateKind::DropReference,
                                {QStringLiteral("alter table ") + F + QStringLiteral(" drop foreign key ") + QuoteIdentifierIfNeeded(name)},
                                object});
        }
        const QStringList clauses = ForeignKeyReAddClauses(showCreate(cs, from), names);
        if (!clauses.isEmpty()) {
            const QString add = QStringLiteral("alter table ") + F + u' ' + clauses.join(QStringLiteral(", "));
            refAdds.push_back({TRecreateKind::AddReference, {add}, objects.join(u'\n')});
            Plan.Dependents.push_back({TRecreateDependent::Reference, cs, from, names, objects, {add}});
            continue;
        }
        // A text the keys cannot be found in (names not quoted by the session's settings): each
        // key as its constraint window scripts it.
        for (size_t k = 0; k < childKeys[c].size(); ++k) {
            const QStringList& ref = childKeys[c][k];
            const QString name = ref.value(1);
            QStringList lines = ScriptOf(otConstraint, cs, name, from);
            if (lines.isEmpty()) {
                QStringList cols, to;
                for (const QStringList& col : ReadRows(
                         QStringLiteral("select column_name, referenced_column_name from information_schema.key_column_usage "
                                        "where constraint_schema = :OWNER and constraint_name = :NAME and table_name = :TNAME "
                                        "and referenced_table_name is not null order by ordinal_position"),
                         {cs, name, from})) {
                    cols << QuoteIdentifierIfNeeded(col.value(0));
                    to << QuoteIdentifierIfNeeded(col.value(1));
                }
                lines << QStringLiteral("alter table ") + F + QStringLiteral(" add constraint ") + QuoteIdentifierIfNeeded(name)
                             + QStringLiteral(" foreign key (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") references ")
                             + T + QStringLiteral(" (") + to.join(QStringLiteral(", ")) + u')'
                             + ForeignKeyRules(ref.value(3), ref.value(4));
            }
            QStringList adds;
            for (const QStringList& st : SplitStatements(lines)) {
                refAdds.push_back({TRecreateKind::AddReference, st, objects[qsizetype(k)]});
                adds << st.join(u'\n');
            }
            Plan.Dependents.push_back({TRecreateDependent::Reference, cs, from, {name}, {objects[qsizetype(k)]}, adds});
        }
    }

    // The table's own moved constraints: off the backup after the swap, onto the new table.
    std::vector<TRecreateStatement> ownDrops, ownAdds;
    const QString ownCreate = moved.empty() ? QString() : showCreate(schema, table);
    for (const TvlTreeNode* node : moved) {
        const QString name = QuoteIdentifierIfNeeded(node->text(0));
        const QStringList sub = node->SubItems();
        const bool foreign = sub.value(0) == QLatin1String("FOREIGN KEY");
        const QString object = (foreign ? QStringLiteral("外部キー ") : QStringLiteral("制約 ")) + T + u'.' + name;
        // From the source tab the user's text says which go on the table: these only leave the
        // backup, so that the text's keys can take their names.
        ownDrops.push_back({TRecreateKind::DropOwnKey,
                            {QStringLiteral("alter table ") + B + (foreign ? QStringLiteral(" drop foreign key ") : QStringLiteral(" drop check ")) + name},
                            Plan.FromSource ? QString() : object});
        if (Plan.FromSource)
            continue;
        // A foreign key as the server showed it, so that its rules stay as they were.
        const QString shown = foreign ? ForeignKeyClause(ownCreate, node->text(0)) : QString();
        QString add = !shown.isEmpty() ? QStringLiteral("alter table ") + T + QStringLiteral(" add ") + shown
                                       : QStringLiteral("alter table ") + T + QStringLiteral(" add constraint ") + name + u' '
                                             + sub.value(0).toLower() + u' ' + sub.value(1);
        if (!foreign && sub.value(2) == QLatin1String("DISABLED"))
            add += QStringLiteral(" not enforced");
        ownAdds.push_back({TRecreateKind::AddOwnKey, {add}, object});
        if (foreign)
            Plan.Dependents.push_back({TRecreateDependent::OwnKey, schema, QString(), {node->text(0)}, {object}, {add}});
    }
    for (const TRecreateSource::TMovedKey& key : source.Moved) {
        const QString name = key.Name.isEmpty() ? QString() : QuoteIdentifierIfNeeded(key.Name);
        const QString object = (key.Foreign ? QStringLiteral("外部キー ") : QStringLiteral("制約 ")) + T
                               + (name.isEmpty() ? QString() : u'.' + name);
        ownAdds.push_back({TRecreateKind::AddOwnKey, {key.Add}, object});
        if (key.Foreign && !key.Name.isEmpty())
            Plan.Dependents.push_back({TRecreateDependent::OwnKey, schema, QString(), {key.Name}, {object}, {key.Add}});
    }

    // Triggers follow the rename to the backup: each is dropped there and created on the new
    // table as the user wrote it (SHOW CREATE TRIGGER, read before the rename writes the backup's
    // name into it), under its own sql_mode and in its own schema, where the names of the text
    // read as they were written; each in one entry, so that no line of it can end the statement
    // early. Each "set sql_mode" is read under the mode set before it; a mode's text holds no
    // quote or backslash, so it reads alike under every mode. A session in no database cannot be
    // put back into none: it gets the triggers in the program's own words, names qualified.
    std::vector<TRecreateStatement> triggerDrops, triggers;
    const bool inOtherSchema = FSessionDatabase != schema;
    const bool userText = !inOtherSchema || !FSessionDatabase.isEmpty();
    const QString useSchema = QStringLiteral("use ") + QuoteIdentifierIfNeeded(schema);
    std::vector<QString> triggerNames, triggerTexts, triggerModes;
    for (const QStringList& tr : ReadRows(
             QStringLiteral("select trigger_name, action_timing, event_manipulation, action_statement, sql_mode, definer "
                            "from information_schema.triggers where trigger_schema = :OWNER and event_object_schema = :OWNER "
                            "and event_object_table = :NAME order by action_timing, event_manipulation, action_order"),
             {schema, table})) {
        const QString name = QuoteIdentifierIfNeeded(schema) + u'.' + QuoteIdentifierIfNeeded(tr.value(0));
        triggerDrops.push_back({TRecreateKind::Trigger, {QStringLiteral("drop trigger ") + name}, QStringLiteral("トリガー ") + name});
        QString text;
        if (userText) {
            const std::vector<QStringList> shown = ReadRows(QStringLiteral("show create trigger ") + name, {});
            text = shown.empty() ? QString() : shown[0].value(2);
        }
        if (text.trimmed().isEmpty()) {
            QString definer;
            if (!tr.value(5).isEmpty())
                definer = QStringLiteral("definer = ") + BacktickUserHost(tr.value(5)) + u' ';
            text = QStringLiteral("create ") + definer + QStringLiteral("trigger ") + name + u' ' + tr.value(1).toLower() + u' '
                   + tr.value(2).toLower() + QStringLiteral(" on ") + T + QStringLiteral(" for each row ") + tr.value(3);
        }
        triggerNames.push_back(tr.value(0));
        triggerTexts.push_back(text);
        triggerModes.push_back(QStringLiteral("set session sql_mode = ") + QuoteString(tr.value(4), false));
    }
    if (userText && inOtherSchema && !triggerTexts.empty())
        triggers.push_back({TRecreateKind::Session, {useSchema}});
    for (const size_t i : TriggerCreationOrder(triggerNames, triggerTexts)) {
        const QString object = QStringLiteral("トリガー ") + QuoteIdentifierIfNeeded(schema) + u'.' + QuoteIdentifierIfNeeded(triggerNames[i]);
        triggers.push_back({TRecreateKind::Trigger, {triggerModes[i]}});
        triggers.push_back({TRecreateKind::Trigger, {triggerTexts[i]}, object});
        QStringList add{triggerModes[i], triggerTexts[i]};
        if (userText && inOtherSchema)
            add.prepend(useSchema);
        Plan.Dependents.push_back({TRecreateDependent::Trigger, schema, QString(), {triggerNames[i]}, {object}, add});
    }
    if (userText && inOtherSchema && !triggerTexts.empty())
        triggers.push_back({TRecreateKind::Session, {QStringLiteral("use ") + QuoteIdentifierIfNeeded(FSessionDatabase)}});

    // LOCK TABLES of a table whose default draws on a sequence must lock the sequence too, or a
    // statement that changes the table under the lock is refused.
    QStringList ownSequences;
    for (int r = 1; r < grdColumn->RowCount(); ++r)
        for (const QString& sq : DefaultSequences(grdColumn->Cells(colDefault, r)))
            ownSequences << (sq.contains(u'.') ? sq : QuoteIdentifierIfNeeded(schema) + u'.' + sq) + QStringLiteral(" read");
    QStringList childSequences;
    for (const auto& [cs, from] : children)
        for (const QStringList& d : ReadRows(QStringLiteral("select column_default from information_schema.columns where "
                                                            "table_schema = :OWNER and table_name = :NAME and column_default like '%val(%'"),
                                             {cs, from}))
            for (const QString& sq : DefaultSequences(d.value(0)))
                childSequences << (sq.contains(u'.') ? sq : QuoteIdentifierIfNeeded(cs) + u'.' + sq) + QStringLiteral(" read");
    ownSequences.removeDuplicates();
    childSequences.removeDuplicates();

    // Table privileges as each account and role holds them itself, written as the server writes
    // them (SHOW GRANTS: a role without a host): the catalog's table_privileges also lists for a
    // role what it only inherits, with a grant option it never held.
    std::vector<TRecreateStatement> grants;
    for (const TTableGrant& g : HeldTableGrants(schema, table)) {
        const QString object = QStringLiteral("権限 ") + g.Grantee;
        grants.push_back({TRecreateKind::Grant, {g.Statement}, object});
        QStringList names;
        for (const QString& privilege : g.Privileges)
            names << g.CatalogGrantee + u'|' + privilege;
        Plan.Dependents.push_back({TRecreateDependent::Grant, schema, table, names, {object}, {g.Statement}});
    }

    // The statements in their order.
    const auto append = [&Plan](const std::vector<TRecreateStatement>& list) {
        Plan.Statements.insert(Plan.Statements.end(), list.begin(), list.end());
    };
    const bool keys = !moved.empty() || !refDrops.empty() || !ownAdds.empty();
    // Every change of a table holding history (an index added, a key moved) keeps it.
    if (versioned)
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set session system_versioning_alter_history = keep")});
    if (Source) {
        for (const QStringList& s : source.Make)
            Plan.Add(TRecreateKind::Create, s);
        // The new table never holds fewer rows than the old: each column the source keeps by
        // its name gets its values.
        if (KeepRows)
            AddCopyRows(Plan, CopyReadsCommitted(), &source.Columns);
    } else {
        Plan.AddScript(TRecreateKind::Create, create);
        if (KeepRows)
            AddCopyRows(Plan, CopyReadsCommitted());
        append(MergedIndexStatements(indexStatements, Plan.Qualified(Plan.Temporary)));
    }
    // Foreign keys are added back without checking rows that were checked already.
    if (keys)
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set session foreign_key_checks = 0")});
    Plan.Add(TRecreateKind::Swap, {QStringLiteral("rename table ") + T + QStringLiteral(" to ") + B + QStringLiteral(", ") + N
                                   + QStringLiteral(" to ") + T});
    // From here the writers wait on the writer gate's second session (TWriterGate), which holds
    // the new table until this session asks for it; nothing written gets in before its keys and
    // triggers. Other tables' keys may come back unchecked only onto a new table that holds every
    // row of the old one; they move while the gate holds the table (an unchecked ALTER needs no
    // lock on the table it names), with the referencing tables locked, so that none of their
    // rows is ever written without its key.
    const bool referencesChecked = Plan.FromSource || !KeepRows;
    QStringList referencing;
    for (const auto& [cs, from] : children)
        referencing << QuoteIdentifierIfNeeded(cs) + u'.' + QuoteIdentifierIfNeeded(from) + QStringLiteral(" write");
    if (!referencesChecked && !refAdds.empty()) {
        Plan.Add(TRecreateKind::Lock, {QStringLiteral("lock tables ") + (referencing + childSequences).join(QStringLiteral(", "))});
        append(refDrops);
        append(refAdds);
        Plan.Add(TRecreateKind::Lock, {QStringLiteral("unlock tables")});
    }
    // The names unique per schema leave the backup before the new table takes them.
    append(ownDrops);
    append(triggerDrops);
    if (!ownAdds.empty() || !triggers.empty() || (!referencesChecked && !refAdds.empty())) {
        Plan.HandOver = QStringLiteral("lock tables ") + (QStringList{T + QStringLiteral(" write")} + ownSequences).join(QStringLiteral(", "));
        Plan.Add(TRecreateKind::Lock, {Plan.HandOver});
        append(ownAdds);
        append(triggers);
        Plan.Add(TRecreateKind::Lock, {QStringLiteral("unlock tables")});
    }
    Plan.FreesWriters = int(Plan.Statements.size()) - 1;
    if (!triggers.empty())
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set session sql_mode = ") + QuoteString(sessionMode, false)});
    // A new table that starts empty: other tables' rows are checked against it (the ALTER reads
    // the table, locked for it), and a key they break stops the run, named, with the backup kept.
    if (referencesChecked && !refAdds.empty()) {
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set session foreign_key_checks = 1")});
        QStringList locks = referencing + QStringList{T + QStringLiteral(" read")} + childSequences + ownSequences;
        locks.removeDuplicates();
        Plan.Add(TRecreateKind::Lock, {QStringLiteral("lock tables ") + locks.join(QStringLiteral(", "))});
        append(refDrops);
        append(refAdds);
        Plan.Add(TRecreateKind::Lock, {QStringLiteral("unlock tables")});
    }
    if (keys)
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set session foreign_key_checks = ") + sessionChecks});
    if (versioned && !FSessionVersioning.isEmpty())
        Plan.Add(TRecreateKind::Session,
                 {QStringLiteral("set session system_versioning_alter_history = ") + FSessionVersioning.value(0).toLower()});
    // What the source says about anything else runs where the user put it: after the table is made.
    for (const QStringList& s : source.Others)
        Plan.Add(TRecreateKind::Create, s);
    append(grants);
    // The backup goes last, once everything before it has run; from the source tab with the
    // rows kept it stays, as the confirmation says.
    if (!(Source && KeepRows))
        Plan.Add(TRecreateKind::DropBackup, {QStringLiteral("drop table ") + B});
}

QString TfrmTable::TransactionPeriodColumn() const
{
    for (int r = 1; r < grdColumn->RowCount(); ++r)
        if (grdColumn->Cells(colGenerated, r).trimmed().compare(QLatin1String("row start"), Qt::CaseInsensitive) == 0
            && grdColumn->Cells(colType, r).trimmed().section(u' ', 0, 0).compare(QLatin1String("bigint"), Qt::CaseInsensitive) == 0)
            return grdColumn->Cells(colName, r);
    return QString();
}

void TfrmTable::RefuseUncarriedTable(bool KeepRows)
{
    const TServerTable& server = fraStorage->ServerTable();
    const QString T = QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(TableName());
    QString refusal;
    if (!server.Read)
        refusal = QStringLiteral("テーブル %1 の SHOW CREATE TABLE を読めなかったため、テーブルが持つものを全て確かめられません。").arg(T);
    else if (server.Sequence)
        refusal = QStringLiteral("%1 はシーケンス (SEQUENCE) で、その定義はテーブルとして作り直せません。").arg(T);
    else if (server.Engine.compare(QLatin1String("MRG_MyISAM"), Qt::CaseInsensitive) == 0
             || server.Engine.compare(QLatin1String("MERGE"), Qt::CaseInsensitive) == 0)
        refusal = QStringLiteral("テーブル %1 は ENGINE=%2 で、行を UNION のテーブルに持つため、行を写して作り直せません。").arg(T, server.Engine);
    else if (server.SystemVersioned && KeepRows && !TransactionPeriodColumn().isEmpty())
        // The server sets a transaction-precise row's start and end itself, from transaction
        // ids: no setting lets a copy write them, so the history cannot move.
        refusal = QStringLiteral("テーブル %1 は WITH SYSTEM VERSIONING の行の開始と終了をトランザクション ID (%2 BIGINT UNSIGNED "
                                 "GENERATED ALWAYS AS ROW START) で持つため、履歴を新しいテーブルへ写せません。")
                      .arg(T, QuoteIdentifierIfNeeded(TransactionPeriodColumn()));
    else if (server.SystemVersioned && KeepRows) {
        // The history goes into the new table only where the server takes a row's start and end
        // as written.
        bool history = false;
        try {
            const std::vector<QStringList> v =
                ReadRows(QStringLiteral("select @@session.system_versioning_insert_history, @@global.secure_timestamp"), {});
            history = !v.empty()
                      && (v[0].value(1).compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0
                          || v[0].value(1).compare(QLatin1String("SUPER"), Qt::CaseInsensitive) == 0);
        } catch (const db::DatabaseError&) {
        }
        if (!history)
            refusal = QStringLiteral("テーブル %1 は WITH SYSTEM VERSIONING で履歴を持ちますが、このサーバーでは履歴を新しいテーブルへ"
                                     "写せません (system_versioning_insert_history, secure_timestamp)。").arg(T);
    }
    if (refusal.isEmpty())
        return;
    MsgBox(refusal + QStringLiteral("\r\nテーブルは再作成しません。"), MB_ICONERROR);
    throw EAbort();
}

std::vector<size_t> TriggerCreationOrder(const std::vector<QString>& Names, const std::vector<QString>& Texts)
{
    // The ordering clause of a trigger's text, ahead of its body: the first FOR EACH ROW is the
    // header's.
    static const QRegularExpression clause(
        QStringLiteral("\\bfor\\s+each\\s+row\\s+(?:follows|precedes)\\s+(`(?:[^`]|``)+`|[\\w$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<QString> refers(Names.size());
    for (size_t i = 0; i < Names.size() && i < Texts.size(); ++i)
        if (const QRegularExpressionMatch m = clause.match(Texts[i]); m.hasMatch()) {
            QString name = m.captured(1);
            if (name.startsWith(u'`'))
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
            refers[i] = name;
        }
    std::vector<size_t> order;
    std::vector<bool> made(Names.size(), false);
    const auto exists = [&](const QString& Name) -> bool {
        for (size_t k = 0; k < Names.size(); ++k)
            if (Names[k].compare(Name, Qt::CaseInsensitive) == 0)
                return made[k];
        return true;  // a trigger not re-created here stays where it is
    };
    for (bool progress = true; progress && order.size() < Names.size();) {
        progress = false;
        for (size_t i = 0; i < Names.size(); ++i) {
            if (made[i] || (!refers[i].isEmpty() && !exists(refers[i])))
                continue;
            made[i] = true;
            order.push_back(i);
            progress = true;
            // A later trigger may have waited for this one: start over from the first.
            break;
        }
    }
    // Clauses that name one another: in the catalog's order, the server says what it refuses.
    for (size_t i = 0; i < Names.size(); ++i)
        if (!made[i])
            order.push_back(i);
    return order;
}

std::vector<QStringList> TfrmTable::ReferencingKeys()
{
    const QString schema = Schema();
    const QString table = TableName();
    const QString columns = QStringLiteral(
        "select constraint_schema, constraint_name, table_name, update_rule, delete_rule "
        "from information_schema.referential_constraints where ");
    const QString named = QStringLiteral("unique_constraint_schema = :OWNER and referenced_table_name = :NAME "
                                         "order by constraint_schema, table_name, constraint_name");
    const auto everySchema = [&] { return ReadRows(columns + named, {schema, table}); };
    // MySQL 8's catalog stands on the data dictionary: one query reads no other table.
    if (Owner()->DBVerEx() >= 80000)
        return everySchema();
    // The older catalog opens every table of every database for that query. InnoDB's own list
    // of foreign keys names the databases that hold references to this table; each of those
    // is read alone.
    QStringList schemas;
    try {
        std::vector<std::pair<QString, QString>> refs;
        for (const QStringList& r : ReadRows(
                 QStringLiteral("select for_name, ref_name from information_schema.innodb_sys_foreign"), {}))
            refs.push_back({r.value(0), r.value(1)});
        QStringList all;
        for (const QStringList& r : ReadRows(QStringLiteral("select schema_name from information_schema.schemata"), {}))
            all << r.value(0);
        const std::vector<QStringList> lower = ReadRows(QStringLiteral("select @@lower_case_table_names"), {});
        if (!ReferencingSchemas(refs, all, schema, table, !lower.empty() && lower[0].value(0) != QLatin1String("0"), schemas))
            return everySchema();
    } catch (const db::DatabaseError&) {
        // No PROCESS privilege for InnoDB's list, or no such list: the long way.
        return everySchema();
    }
    std::vector<QStringList> out;
    for (const QString& s : schemas)
        for (QStringList& r : ReadRows(columns + QStringLiteral("constraint_schema = :CS and ") + named, {s, schema, table}))
            out.push_back(std::move(r));
    return out;
}

bool TfrmTable::CopyReadsCommitted()
{
    // Under statement-based binary logging the server refuses an INSERT … SELECT that reads
    // committed rows (it could not be replayed); a server that does not say how it logs is
    // taken as one that refuses.
    try {
        const std::vector<QStringList> logging = ReadRows(QStringLiteral("select @@global.log_bin, @@session.binlog_format"), {});
        return !logging.empty()
               && (logging[0].value(0) == QLatin1String("0") || logging[0].value(1).compare(QLatin1String("STATEMENT"), Qt::CaseInsensitive) != 0);
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmTable::AddCopyRows(TTableRecreation& Plan, bool ReadCommitted, const QStringList* Into)
{
    // A system-versioned table's history goes along with its rows: each row version keeps the
    // times of its row start and end, which the server then takes as written. A table the
    // user's source makes takes the rows as they are now.
    const bool history = !Into && fraStorage->ServerTable().SystemVersioned;
    QStringList targets, sources;
    bool periodColumns = false;
    for (const auto& [name, ordinal] : Plan.OldColumns) {
        for (int r = 1; r < grdColumn->RowCount(); ++r) {
            if (Ordinal(r) != ordinal)
                continue;
            // A generated column computes its own value; the server refuses one written into it.
            const QString kind = grdColumn->Cells(colGenerated, r);
            const bool rowPeriod = IsRowPeriodKind(kind);
            periodColumns |= rowPeriod;
            if (Into && kind.trimmed().isEmpty()) {
                // The source names the new table's columns: the one of the column's name, if any.
                for (const QString& column : *Into)
                    if (column.compare(name, Qt::CaseInsensitive) == 0) {
                        targets << QuoteIdentifierIfNeeded(column);
                        sources << QuoteIdentifierIfNeeded(name);
                        break;
                    }
            } else if (!Into && !grdColumn->Cells(colName, r).trimmed().isEmpty()
                       && (kind.trimmed().isEmpty() || (history && rowPeriod))) {
                targets << QuoteIdentifierIfNeeded(grdColumn->Cells(colName, r));
                sources << QuoteIdentifierIfNeeded(name);
            }
            break;
        }
    }
    if (targets.isEmpty())
        return;
    // The server's own row start and end when the table names none of its own.
    if (history && !periodColumns) {
        targets << QStringLiteral("row_start") << QStringLiteral("row_end");
        sources << QStringLiteral("row_start") << QStringLiteral("row_end");
    }
    // The rows were checked in the original: into the empty new table, without the checks,
    // InnoDB loads them in bulk (sorted into each index, one undo record for the lot). No other
    // session writes to the table meanwhile (TWriterGate), so the copy reads the committed rows
    // without taking a lock on each (that transaction only): the server then spends on the copy
    // about what ALTER … ALGORITHM=COPY spends, where the locks cost it a sixth more.
    Plan.Add(TRecreateKind::Session, {QStringLiteral("set session unique_checks = 0, foreign_key_checks = 0")});
    if (history)
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set session system_versioning_insert_history = 1")});
    if (ReadCommitted)
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set transaction isolation level read committed")});
    Plan.Add(TRecreateKind::CopyRows,
             {QStringLiteral("insert into ") + Plan.Qualified(Plan.Temporary),
              QStringLiteral("  (") + targets.join(QStringLiteral(", ")) + u')',
              QStringLiteral("  select ") + sources.join(QStringLiteral(", ")) + QStringLiteral(" from ") + Plan.Qualified(Plan.Table)
                  + (history ? QStringLiteral(" for system_time all") : QString())});
    Plan.Add(TRecreateKind::CopyRows, {QStringLiteral("commit")});
    Plan.Add(TRecreateKind::Session, {QStringLiteral("set session unique_checks = ") + FSessionUniqueChecks
                                      + QStringLiteral(", foreign_key_checks = ") + FSessionChecks});
    if (history)
        Plan.Add(TRecreateKind::Session, {QStringLiteral("set session system_versioning_insert_history = ")
                                          + FSessionVersioning.value(1, QStringLiteral("0")).toLower()});
}

std::vector<TvlTreeNode*> TfrmTable::IndexesBesideCreate() const
{
    std::vector<TvlTreeNode*> nodes;
    QStringList constraints;
    for (int i = 0; i < lstConst->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = lstConst->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j) {
            auto* node = static_cast<TvlTreeNode*>(root->child(j));
            nodes.push_back(node);
            if (node->Data().toInt() == otConstraint)
                constraints << node->text(0);
        }
    }
    const QString autoKey = AutoIncrementKeyInCreate().Name;
    std::vector<TvlTreeNode*> out;
    for (TvlTreeNode* node : nodes) {
        const int image = node->Data().toInt();
        if ((image == otIndex || image == otInvisibleIndex) && node->text(0) != QLatin1String("PRIMARY")
            && !constraints.contains(node->text(0)) && node->text(0) != autoKey)
            out.push_back(node);
    }
    // In the table's key order, so that the text run elsewhere lists the keys as this table does.
    const QStringList order = KeyOrder();
    std::stable_sort(out.begin(), out.end(), [&order](const TvlTreeNode* a, const TvlTreeNode* b) {
        return order.indexOf(a->text(0)) < order.indexOf(b->text(0));
    });
    return out;
}

QStringList TfrmTable::KeyOrder() const
{
    QStringList order;
    for (const QStringList& k : ReadRows(QStringLiteral("show index from ") + QuoteIdentifierIfNeeded(Schema()) + u'.'
                                             + QuoteIdentifierIfNeeded(TableName()),
                                         {}))
        if (!order.contains(k.value(2)))
            order << k.value(2);
    return order;
}

QStringList TfrmTable::IndexSourceLines()
{
    TQualifyNames qualify;
    QStringList lines;
    const QString table = QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(TableName());
    for (const TvlTreeNode* node : IndexesBesideCreate()) {
        if (const QStringList carried = CarriedIndexStatement(node->text(0), table); !carried.isEmpty())
            lines << carried << QStringLiteral(";");
        else
            lines << ScriptOf(node->Data().toInt(), node->SubItems().value(3), node->text(0), TableName());
    }
    return lines;
}

QStringList TfrmTable::CarriedIndexStatement(const QString& Name, const QString& OnTable) const
{
    const TServerTable& server = fraStorage->ServerTable();
    if (!server.Read)
        return {};
    for (const TServerKey& key : server.Keys) {
        const bool index = key.Kind == TServerKeyKind::Index || key.Kind == TServerKeyKind::Unique
                           || key.Kind == TServerKeyKind::Fulltext || key.Kind == TServerKeyKind::Spatial;
        if (index && key.Name == Name)
            return IndexClauseModelled(key.Clause) ? QStringList() : IndexStatementOfClause(key.Clause, OnTable);
    }
    return {};
}

QStringList TfrmTable::IndexScript(const TvlTreeNode* Node, const QString& OnTable)
{
    const QStringList sub = Node->SubItems();
    const QString name = Node->text(0);
    QString kind;
    const std::vector<QStringList> type = ReadRows(
        QStringLiteral("select index_type from information_schema.statistics where table_schema = :OWNER "
                       "and table_name = :NAME and index_name = :CONST limit 1"),
        {Schema(), TableName(), name});
    const QString indexType = type.empty() ? QString() : type[0].value(0);
    if (indexType == QLatin1String("FULLTEXT"))
        kind = QStringLiteral("fulltext ");
    else if (indexType == QLatin1String("SPATIAL"))
        kind = QStringLiteral("spatial ");
    else if (sub.value(0) == QLatin1String("UNIQUE INDEX"))
        kind = QStringLiteral("unique ");
    QString line = QStringLiteral("create ") + kind + QStringLiteral("index ") + QuoteIdentifierIfNeeded(name) + QStringLiteral(" on ")
                   + QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(OnTable) + u' ';
    // The tree shows an expression index's list in parentheses already, a column list without.
    const QString list = sub.value(1);
    line += list.startsWith(u'(') ? list : QLatin1Char('(') + list + QLatin1Char(')');
    if (sub.value(2) == QLatin1String("INVISIBLE"))
        line += u' ' + IndexVisibilityOption(IndexVisibilityOf(*Owner()), false);
    return {line};
}

bool TfrmTable::SessionOpen()
{
    return Owner()->dbsMain().isOpen();
}

bool TfrmTable::TableExists(const QString& Database, const QString& Table)
{
    return !ReadRows(QStringLiteral("select 1 from information_schema.tables where table_schema = :OWNER and table_name = :NAME"),
                     {Database, Table})
                .empty();
}

QString TfrmTable::RecreationStopText(const TTableRecreation& Plan, const QStringList& Script, const QStringList& Pending)
{
    std::vector<QStringList> run = SplitStatements(Script);
    const int taken = int(run.size()) - int(Pending.count(QStringLiteral(";")));
    const int failed = TfrmDDLExec::ErrorCount() > 0 ? taken - 1 : -1;
    // A run the user stopped ran the statements it took off its list and no more.
    if (failed < 0 && taken >= 0 && taken < int(run.size()))
        run.resize(size_t(taken));
    return RecreationFailureText(Plan, run, failed, !SessionOpen());
}

void TfrmTable::HoldWriters(TWriterGate& Gate, const TTableRecreation& Plan, int WaitSeconds)
{
    const db::Connection& session = Owner()->dbsMain();
    try {
        Gate.Hold(session.params(), Plan.Schema, Plan.Table, session.threadId(), WaitSeconds, Plan.HandOver);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("テーブル %1 への他のセッションの書き込みを止められないため、再作成しません。\r\n%2")
                   .arg(Plan.Schema + u'.' + Plan.Table, QString::fromUtf8(e.what())),
               MB_ICONERROR);
        throw EAbort();
    }
}

std::function<TStatementReport(int)> TfrmTable::WritersFreedLog(const TTableRecreation& Plan, const QStringList& Script,
                                                                const TWriterGate& Gate) const
{
    // The window runs the statements as the lexer cuts them; only when that is the plan's own
    // cut does an index name a statement of the plan.
    const int at = SplitStatements(Script).size() == Plan.Statements.size() ? Plan.FreesWriters : -1;
    return [at, &Gate](int Index) -> TStatementReport {
        if (Index != at)
            return {};
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Gate.HeldSince()).count();
        return {{QStringLiteral("他のセッションからのこのテーブルへの書き込みを %1 秒止めました。")
                     .arg(QString::number(waited, 'f', 2)),
                 QString()}};
    };
}

void TfrmTable::RecreationStopped(const TTableRecreation& Plan, const QStringList& Script)
{
    // Other sessions wait on tables this session locked for as long as it holds them: not for
    // as long as the user takes to read the log.
    if (SessionOpen()) {
        try {
            Owner()->ExecuteSQL(QStringLiteral("unlock tables"));
        } catch (const std::exception&) {
        }
    }
    Owner()->ShowRecreationJournals();
    if (TfrmDDLExec* window = TfrmDDLExec::Current())
        if (auto* log = window->findChild<TvlMemo*>(QStringLiteral("txtLog")))
            log->append(RecreationStopText(Plan, Script, window->PendingSQL()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                        + u'\n');
}

bool TfrmTable::FinishRecreation(const TTableRecreation& Plan, const QStringList& Script, const QStringList& Pending)
{
    const std::vector<QStringList> run = SplitStatements(Script);
    const bool clean = TfrmDDLExec::ErrorCount() == 0 && !TfrmDDLExec::Stopped();
    if (clean)
        return true;
    const bool lost = !SessionOpen();
    const int taken = int(run.size()) - int(Pending.count(QStringLiteral(";")));
    const int failed = TfrmDDLExec::ErrorCount() > 0 ? taken - 1 : taken;
    QString message = RecreationStopText(Plan, Script, Pending);
    if (!lost) {
        // The statements before the failure were DDL, each committing what came before, so
        // a rollback only ends the failed statement's transaction and frees its table locks;
        // the session gets back the settings the run changed. A lost session holds none.
        QStringList restore{QStringLiteral("rollback"), QStringLiteral("set session sql_mode = ") + QuoteString(FSessionMode, false),
                            QStringLiteral("set session foreign_key_checks = ") + FSessionChecks,
                            QStringLiteral("set session unique_checks = ") + FSessionUniqueChecks};
        if (FSessionVersioning.size() == 2)
            restore << QStringLiteral("set session system_versioning_alter_history = ") + FSessionVersioning[0].toLower()
                    << QStringLiteral("set session system_versioning_insert_history = ") + FSessionVersioning[1].toLower();
        if (!FSessionDatabase.isEmpty())
            restore << QStringLiteral("use ") + QuoteIdentifierIfNeeded(FSessionDatabase);
        for (const QString& sql : std::as_const(restore)) {
            try {
                Owner()->ExecuteSQL(sql);
            } catch (const std::exception&) {
            }
        }
        // A new table that never took the original's place holds nothing the user needs.
        if (!Plan.Temporary.isEmpty() && TableExists(Plan.Schema, Plan.Temporary) && TableExists(Plan.Schema, Plan.Table)) {
            bool swapped = false;
            for (int i = 0; i < failed && i < int(run.size()); ++i)
                swapped |= Plan.KindOf(run[size_t(i)]) == int(TRecreateKind::Swap);
            if (!swapped) {
                try {
                    Owner()->ExecuteSQL(QStringLiteral("drop table ") + Plan.Qualified(Plan.Temporary));
                    message.replace(QStringLiteral("作成途中のテーブル %1 が残っていれば削除してください。").arg(Plan.Qualified(Plan.Temporary)),
                                    QStringLiteral("作成途中のテーブル %1 は削除しました。").arg(Plan.Qualified(Plan.Temporary)));
                } catch (const std::exception&) {
                }
            }
        }
    }
    MsgBox(message, MB_ICONERROR);
    return false;
}

TCatalogRead TfrmTable::LeftoverRead() const
{
    QString pattern = TempTableName(TableName());
    pattern.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
    return {{QStringLiteral("select table_name from information_schema.tables "
                            "where table_schema = :OWNER and table_name like :NAME escape '!' order by table_name"),
             {}},
            {Schema(), pattern + QStringLiteral("!_%")}};
}

QStringList TfrmTable::RecreationLeftovers()
{
    if (IsNew() || !Owner())
        return {};
    const TCatalogRead read = LeftoverRead();
    QStringList out;
    for (const QStringList& r : ReadRows(read.Query.PerObject, read.Params))
        if (IsRecreationLeftover(TableName(), r.value(0)))
            out << r.value(0);
    return out;
}

QString TfrmTable::RecreationJournalPath() const
{
    return RecreateJournalPath(G_sDataDir, RecreateJournalServer(Owner()->dbsMain().params()), Schema(), TableName());
}

void TfrmTable::WriteRecreationJournal(const TTableRecreation& Plan)
{
    TRecreateJournal journal;
    journal.Schema = Plan.Schema;
    journal.Table = Plan.Table;
    journal.Backup = Plan.Backup;
    journal.Dependents = Plan.Dependents;
    // On disk before the first statement runs: a kill at any later moment finds it there.
    QSaveFile file(RecreationJournalPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(journal.ToJson()) < 0 || !file.commit())
        throw EFileError(file.errorString() + QStringLiteral(": ") + file.fileName());
}

std::vector<TDependentPlace> TfrmTable::DependentPlaces(const TRecreateJournal& Journal, const TRecreateDependent& Dependent)
{
    const auto place = [&Journal](const std::vector<QStringList>& Rows) {
        if (Rows.empty())
            return TDependentPlace::Missing;
        if (Rows[0].value(0) == Journal.Table)
            return TDependentPlace::OnTable;
        // On the backup, or on a table of another name that holds what the journal names.
        return TDependentPlace::OnBackup;
    };
    std::vector<TDependentPlace> out;
    for (const QString& name : Dependent.Names) {
        switch (Dependent.Kind) {
        case TRecreateDependent::Trigger:
            out.push_back(place(ReadRows(QStringLiteral("select event_object_table from information_schema.triggers "
                                                        "where trigger_schema = :OWNER and trigger_name = :NAME"),
                                         {Dependent.Schema, name})));
            break;
        case TRecreateDependent::OwnKey:
            out.push_back(place(ReadRows(QStringLiteral("select table_name from information_schema.referential_constraints "
                                                        "where constraint_schema = :OWNER and constraint_name = :NAME"),
                                         {Dependent.Schema, name})));
            break;
        case TRecreateDependent::Reference:
            out.push_back(place(ReadRows(QStringLiteral("select referenced_table_name from information_schema.referential_constraints "
                                                        "where constraint_schema = :OWNER and constraint_name = :NAME "
                                                        "and table_name = :TNAME"),
                                         {Dependent.Schema, name, Dependent.Table})));
            break;
        case TRecreateDependent::Grant:
            out.push_back(ReadRows(QStringLiteral("select 1 from information_schema.table_privileges where table_schema = :OWNER "
                                                  "and table_name = :NAME and grantee = :GRANTEE and privilege_type = :PRIV"),
                                   {Journal.Schema, Journal.Table, name.section(u'|', 0, 0), name.section(u'|', 1)})
                                  .empty()
                              ? TDependentPlace::Missing
                              : TDependentPlace::OnTable);
            break;
        }
    }
    return out;
}

void TfrmTable::ShowRecreationJournal()
{
    // The connection window names the journals left: this may have added or removed one.
    const auto named = qScopeGuard([this] {
        if (Owner())
            Owner()->ShowRecreationJournals();
    });
    pnlJournal->hide();
    QFile file(RecreationJournalPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<TRecreateJournal> journal = TRecreateJournal::FromJson(file.readAll());
    file.close();
    if (!journal || journal->Schema != Schema() || journal->Table != TableName())
        return;
    QStringList onBackup, missing;
    for (const TRecreateDependent& d : journal->Dependents) {
        const std::vector<TDependentPlace> places = DependentPlaces(*journal, d);
        for (size_t i = 0; i < places.size(); ++i) {
            if (places[i] == TDependentPlace::OnBackup)
                onBackup << d.Objects.value(qsizetype(i));
            else if (places[i] == TDependentPlace::Missing)
                missing << d.Objects.value(qsizetype(i));
        }
    }
    if (onBackup.isEmpty() && missing.isEmpty()) {
        // The run finished, or stopped before anything left the table.
        QFile::remove(file.fileName());
        return;
    }
    QString text = QStringLiteral("このテーブルの再作成が途中で止まったため、次のものがこのテーブルにありません。");
    if (!onBackup.isEmpty())
        text += QStringLiteral("\n元のテーブル %1 などに残っているもの: %2")
                    .arg(journal->Schema + u'.' + journal->Backup, onBackup.join(QStringLiteral(", ")));
    if (!missing.isEmpty())
        text += QStringLiteral("\nどこにもないもの: ") + missing.join(QStringLiteral(", "));
    text += QStringLiteral("\n「元に戻す」で再作成の前の定義のとおりにこのテーブルへ戻します。");
    lblJournal->setText(text);
    pnlJournal->show();
}

void TfrmTable::btnPutBackClick()
{
    QFile file(RecreationJournalPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<TRecreateJournal> journal = TRecreateJournal::FromJson(file.readAll());
    file.close();
    if (!journal)
        return;
    std::vector<std::pair<const TRecreateDependent*, QStringList>> work;
    for (const TRecreateDependent& d : journal->Dependents)
        if (QStringList statements = PutBackStatements(*journal, d, DependentPlaces(*journal, d)); !statements.isEmpty())
            work.push_back({&d, statements});
    if (!work.empty()) {
        const std::vector<QStringList> session = ReadRows(
            QStringLiteral("select @@session.sql_mode, @@session.foreign_key_checks, database(), @@session.lock_wait_timeout"), {});
        const QString mode = session.empty() ? QString() : session[0].value(0);
        const QString checks = session.empty() ? QStringLiteral("1") : session[0].value(1);
        const QString database = session.empty() ? QString() : session[0].value(2);
        const QString lockWait = session.empty() ? QString() : session[0].value(3);
        // Rows may have been written while a key was off the table: every key goes back checked,
        // and one the rows break is named and stays off. The triggers run under their own modes,
        // set by their statements.
        QStringList refused;
        try {
            Owner()->ExecuteSQL(QStringLiteral("set session foreign_key_checks = 1"));
            // A table another session holds open is waited for as long as any lock of the
            // program: the key or trigger it refuses stays named in the bar.
            Owner()->ExecuteSQL(QStringLiteral("set session lock_wait_timeout = ") + QString::number(TfrmDDLExec::LockWaitSeconds()));
        } catch (const std::exception& e) {
            refused << QString::fromUtf8(e.what());
        }
        for (const auto& [dependent, statements] : work) {
            if (!refused.isEmpty() && !SessionOpen())
                break;
            try {
                for (const QString& sql : statements)
                    Owner()->ExecuteSQL(sql);
            } catch (const std::exception& e) {
                const QString message = dynamic_cast<const db::DatabaseError*>(&e)
                                            ? static_cast<const db::DatabaseError&>(e).message()
                                            : QString::fromUtf8(e.what());
                refused << dependent->Objects.join(QStringLiteral(", ")) + QStringLiteral(": ") + message;
            }
        }
        if (SessionOpen()) {
            QStringList restore{QStringLiteral("set session sql_mode = ") + QuoteString(mode, false),
                                QStringLiteral("set session foreign_key_checks = ") + checks};
            if (!lockWait.isEmpty())
                restore << QStringLiteral("set session lock_wait_timeout = ") + lockWait;
            // A trigger's statements switch to its schema.
            if (!database.isEmpty())
                restore << QStringLiteral("use ") + QuoteIdentifierIfNeeded(database);
            for (const QString& sql : std::as_const(restore)) {
                try {
                    Owner()->ExecuteSQL(sql);
                } catch (const std::exception&) {
                }
            }
        }
        if (!refused.isEmpty()) {
            MsgBox(QStringLiteral("元に戻せなかったものがあります。\r\n") + refused.join(QStringLiteral("\r\n")), MB_ICONERROR);
            ShowRecreationJournal();
            return;
        }
    }
    ShowRecreationJournal();
    pagObjectChange();
}
