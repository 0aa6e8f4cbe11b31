// The table window's re-creation: the statements around the CREATE that keep the rows and
// everything that hangs on the table, and what the window does once the run is over.
#include "editors/table/tablerecreate.h"

#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "editors/table/ftable.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>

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

int TTableRecreation::KindOf(const QStringList& Lines) const
{
    const QString text = Lines.join(u'\n').trimmed();
    for (const TRecreateStatement& s : Statements)
        if (s.Lines.join(u'\n').trimmed() == text)
            return int(s.Kind);
    return -1;
}

std::vector<QStringList> SplitStatements(QStringList Script)
{
    std::vector<QStringList> out;
    while (!Script.isEmpty()) {
        QStringList s = TakeStatement(Script);
        if (!s.isEmpty())
            out.push_back(std::move(s));
    }
    return out;
}

QString RecreateStepName(TRecreateKind Kind)
{
    switch (Kind) {
    case TRecreateKind::Backup: return QStringLiteral("バックアップテーブルへのデータ退避");
    case TRecreateKind::DropReference: return QStringLiteral("他のテーブルの外部キーの削除");
    case TRecreateKind::Drop: return QStringLiteral("テーブルの削除");
    case TRecreateKind::Create: return QStringLiteral("テーブルの作成");
    case TRecreateKind::CopyBack: return QStringLiteral("データの書き戻し");
    case TRecreateKind::Dependent: return QStringLiteral("インデックス・トリガーの作成");
    case TRecreateKind::AddReference: return QStringLiteral("他のテーブルの外部キーの再作成");
    case TRecreateKind::Grant: return QStringLiteral("権限の付与");
    }
    return QString();
}

QString RecreationFailureText(const TTableRecreation& Plan, const std::vector<QStringList>& Run, int Failed, bool Lost)
{
    const QString table = QuoteIdentifierIfNeeded(Plan.Schema) + u'.' + QuoteIdentifierIfNeeded(Plan.Table);
    const QString backup = QuoteIdentifierIfNeeded(Plan.Schema) + u'.' + QuoteIdentifierIfNeeded(Plan.Backup);
    // What ran before the failure; a run cut short without a failure is judged as if every
    // statement might have run, so that the message never points at rows that may be gone.
    const int done = Failed >= 0 ? Failed : int(Run.size());
    bool backedUp = false, dropped = false, copied = false, refsDropped = false, refsAdded = false;
    for (int i = 0; i < done && i < int(Run.size()); ++i) {
        switch (TRecreateKind(Plan.KindOf(Run[size_t(i)]))) {
        case TRecreateKind::Backup: backedUp = true; break;
        case TRecreateKind::Drop: dropped = true; break;
        case TRecreateKind::CopyBack: copied = true; break;
        case TRecreateKind::DropReference: refsDropped = true; break;
        case TRecreateKind::AddReference: refsAdded = true; break;
        default: break;
        }
    }
    QString text;
    // A statement whose session was lost may have run to its end on the server: the client
    // never heard back. Only the drops matter here; the other steps leave the rows where the
    // message puts them whether they ran or not.
    bool mayHaveDropped = false, refsMayBeDropped = false;
    if (Failed >= 0 && Failed < int(Run.size())) {
        const int kind = Plan.KindOf(Run[size_t(Failed)]);
        const QString step = kind >= 0 ? RecreateStepName(TRecreateKind(kind))
                                       : QStringLiteral("%1 番目の文").arg(Failed + 1);
        if (Lost) {
            text = QStringLiteral("テーブルの再作成は「%1」の実行中にサーバーとの接続が切れたため、中断しました。").arg(step);
            mayHaveDropped = kind == int(TRecreateKind::Drop) || kind < 0;
            refsMayBeDropped = kind == int(TRecreateKind::DropReference);
        } else {
            text = QStringLiteral("テーブルの再作成は「%1」でエラーになったため、中断しました。").arg(step);
        }
    } else {
        text = QStringLiteral("テーブルの再作成は途中で中断されました。");
    }
    text += QStringLiteral("\r\n");
    const bool haveBackup = !Plan.Backup.isEmpty() && backedUp;
    if (Failed < 0) {
        text += Plan.Backup.isEmpty()
                    ? QStringLiteral("元のテーブル %1 を確認してください。").arg(table)
                    : QStringLiteral("元のテーブル %1 またはバックアップテーブル %2 を確認してください。"
                                     "バックアップテーブルは削除していません。")
                          .arg(table, backup);
    } else if (!dropped && mayHaveDropped) {
        text += haveBackup ? QStringLiteral("データはバックアップテーブル %1 に残っています。\r\n"
                                            "元のテーブル %2 が削除されたかどうかを確認してください。")
                                 .arg(backup, table)
                           : QStringLiteral("元のテーブル %1 が削除されていなければ、データはそこに残っています。"
                                            "確認してください。")
                                 .arg(table);
    } else if (!dropped) {
        text += QStringLiteral("データは元のテーブル %1 に残っています。").arg(table);
        if (haveBackup)
            text += QStringLiteral("\r\nバックアップテーブル %1 も残しています。").arg(backup);
    } else if (copied) {
        text += QStringLiteral("テーブルは再作成され、データも書き戻されています。");
        if (haveBackup)
            text += QStringLiteral("\r\nバックアップテーブル %1 は削除していません。").arg(backup);
    } else if (haveBackup) {
        text += QStringLiteral("データはバックアップテーブル %1 に残っています。").arg(backup);
    } else {
        text += QStringLiteral("テーブルは削除されたため、データは失われました。");
    }
    if (refsDropped && !refsAdded)
        text += QStringLiteral("\r\n他のテーブルからこのテーブルを参照する外部キーは削除されたままです。");
    else if (refsMayBeDropped)
        text += QStringLiteral("\r\n他のテーブルからこのテーブルを参照する外部キーが削除されていないか確認してください。");
    return text;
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

QStringList TfrmTable::ScriptOf(int ObjectType, const QString& Database, const QString& Name, const QString& Table)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Owner()->OutputScript(ObjectType, Database, Name, buffer, QString(), QString(), Table);
    return StreamLines(buffer.data());
}

void TfrmTable::PrepareRecreation(TTableRecreation& Plan, bool KeepRows)
{
    const QString schema = Schema();
    const QString table = TableName();
    const QString T = QuoteIdentifierIfNeeded(schema) + u'.' + QuoteIdentifierIfNeeded(table);
    Plan.Schema = schema;
    Plan.Table = table;
    LoadDependents();

    // The table's own indexes and triggers, in tree order. Keys and the table's own foreign
    // keys are part of the CREATE; an index of the same name as one of those is made by it.
    QStringList made;
    std::vector<TvlTreeNode*> nodes;
    for (int i = 0; i < lstConst->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = lstConst->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j)
            nodes.push_back(static_cast<TvlTreeNode*>(root->child(j)));
    }
    for (TvlTreeNode* node : nodes)
        if (node->Data().toInt() == otConstraint)
            made << node->text(0);
    for (TvlTreeNode* node : nodes) {
        const int image = node->Data().toInt();
        if (image != otIndex && image != otInvisibleIndex && image != otTrigger)
            continue;
        const QString name = node->text(0);
        const QString nodeSchema = node->SubItems().value(3);
        if (image != otTrigger && made.contains(name))
            continue;
        QStringList lines;
        try {
            lines = ScriptOf(image, nodeSchema, name, table);
            if (lines.isEmpty())
                lines = image == otTrigger ? TriggerScript(nodeSchema, name) : IndexScript(node);
        } catch (const std::exception&) {
            // One dependent that cannot be scripted is left out; the preview shows what is kept.
            continue;
        }
        for (const QStringList& s : SplitStatements(lines))
            Plan.Tail.push_back({TRecreateKind::Dependent, s});
    }

    // Foreign keys of other tables that name this one: they block the drop, so they go before
    // it and come back, scripted from their own tables, after the rows.
    const std::vector<QStringList> refs = ReadRows(
        QStringLiteral("select constraint_schema, constraint_name, table_name, update_rule, delete_rule "
                       "from information_schema.referential_constraints "
                       "where unique_constraint_schema = :OWNER and referenced_table_name = :NAME "
                       "order by constraint_schema, table_name, constraint_name"),
        {schema, table});
    std::vector<TRecreateStatement> drops;
    for (const QStringList& ref : refs) {
        const QString cs = ref.value(0), name = ref.value(1), from = ref.value(2);
        if (cs == schema && from == table)
            continue;  // the table's own reference to itself is in its CREATE
        const QString F = QuoteIdentifierIfNeeded(cs) + u'.' + QuoteIdentifierIfNeeded(from);
        drops.push_back({TRecreateKind::DropReference,
                         {QStringLiteral("alter table ") + F + QStringLiteral(" drop foreign key ") + QuoteIdentifierIfNeeded(name)}});
        QStringList lines;
        try {
            lines = ScriptOf(otConstraint, cs, name, from);
        } catch (const std::exception&) {
        }
        if (lines.isEmpty()) {
            QStringList cols, to;
            for (const QStringList& c : ReadRows(
                     QStringLiteral("select column_name, referenced_column_name from information_schema.key_column_usage "
                                    "where constraint_schema = :OWNER and constraint_name = :NAME and table_name = :TNAME "
                                    "and referenced_table_name is not null order by ordinal_position"),
                     {cs, name, from})) {
                cols << QuoteIdentifierIfNeeded(c.value(0));
                to << QuoteIdentifierIfNeeded(c.value(1));
            }
            lines << QStringLiteral("alter table ") + F + QStringLiteral(" add constraint ") + QuoteIdentifierIfNeeded(name)
                         + QStringLiteral(" foreign key (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") references ")
                         + T + QStringLiteral(" (") + to.join(QStringLiteral(", ")) + QStringLiteral(") on update ")
                         + ref.value(3).toLower() + QStringLiteral(" on delete ") + ref.value(4).toLower();
        }
        for (const QStringList& s : SplitStatements(lines))
            Plan.Tail.push_back({TRecreateKind::AddReference, s});
    }

    // Table privileges as they stand, for exactly this schema and table.
    for (const QStringList& g : ReadRows(
             QStringLiteral("select grantee, privilege_type, is_grantable from information_schema.table_privileges "
                            "where table_schema = :OWNER and table_name = :NAME order by grantee, privilege_type"),
             {schema, table})) {
        QString line = QStringLiteral("grant ") + g.value(1).trimmed() + QStringLiteral(" on ") + T + QStringLiteral(" to ")
                       + BacktickUserHost(g.value(0).trimmed());
        if (g.value(2) == QLatin1String("YES"))
            line += QStringLiteral(" with grant option");
        Plan.Tail.push_back({TRecreateKind::Grant, {line}});
    }

    // The columns as they are now, invisible ones included: the backup and the copy back name
    // them, because "*" leaves invisible columns out.
    Plan.OldColumns.clear();
    QStringList all, stored;
    for (const QStringList& c : ReadRows(
             QStringLiteral("select column_name, ordinal_position, generation_expression, extra from information_schema.columns "
                            "where table_schema = :OWNER and table_name = :NAME order by ordinal_position"),
             {schema, table})) {
        Plan.OldColumns.push_back({c.value(0), c.value(1).toInt()});
        all << QuoteIdentifierIfNeeded(c.value(0));
        const bool generated = !c.value(2).isEmpty() || c.value(3).contains(QLatin1String("GENERATED"), Qt::CaseInsensitive);
        if (!generated)
            stored << QuoteIdentifierIfNeeded(c.value(0));
    }

    if (KeepRows) {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("MMddhhmmss"));
        Plan.Backup = TempTableName(table) + u'_' + now;
        const QString B = QuoteIdentifierIfNeeded(schema) + u'.' + QuoteIdentifierIfNeeded(Plan.Backup);
        if (Owner()->IsTiDB()) {
            // The backup needs the columns as they are, not as edited: the server copies them.
            Plan.Add(TRecreateKind::Backup, {QStringLiteral("create table ") + B + QStringLiteral(" like ") + T});
            Plan.Add(TRecreateKind::Backup, {QStringLiteral("insert into ") + B + QStringLiteral(" (") + stored.join(QStringLiteral(", ")) + u')',
                                             QStringLiteral("  select ") + stored.join(QStringLiteral(", ")) + QStringLiteral(" from ") + T});
        } else {
            Plan.Add(TRecreateKind::Backup, {QStringLiteral("create table ") + B,
                                             QStringLiteral("  as select ") + all.join(QStringLiteral(", ")) + QStringLiteral(" from ") + T});
        }
    }
    for (const TRecreateStatement& d : drops)
        Plan.Statements.push_back(d);
    QStringList drop;
    BuildDropScript(drop);
    Plan.AddScript(TRecreateKind::Drop, drop);
}

void TfrmTable::AddCopyBack(TTableRecreation& Plan)
{
    QStringList targets, sources;
    for (const auto& [name, ordinal] : Plan.OldColumns) {
        for (int r = 1; r < grdColumn->RowCount(); ++r) {
            if (Ordinal(r) != ordinal)
                continue;
            // A generated column computes its own value; the server refuses one written into it.
            if (!grdColumn->Cells(colName, r).trimmed().isEmpty() && grdColumn->Cells(colGenerated, r).trimmed().isEmpty()) {
                targets << QuoteIdentifierIfNeeded(grdColumn->Cells(colName, r));
                sources << QuoteIdentifierIfNeeded(name);
            }
            break;
        }
    }
    if (targets.isEmpty())
        return;
    Plan.Add(TRecreateKind::CopyBack,
             {QStringLiteral("insert into ") + QuoteIdentifierIfNeeded(Plan.Schema) + u'.' + QuoteIdentifierIfNeeded(Plan.Table),
              QStringLiteral("  (") + targets.join(QStringLiteral(", ")) + u')',
              QStringLiteral("  select ") + sources.join(QStringLiteral(", ")) + QStringLiteral(" from ")
                  + QuoteIdentifierIfNeeded(Plan.Schema) + u'.' + QuoteIdentifierIfNeeded(Plan.Backup)});
    Plan.Add(TRecreateKind::CopyBack, {QStringLiteral("commit")});
}

QStringList TfrmTable::IndexScript(const TvlTreeNode* Node)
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
                   + QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(TableName()) + u' ';
    // The tree shows an expression index's list in parentheses already, a column list without.
    const QString list = sub.value(1);
    line += list.startsWith(u'(') ? list : QLatin1Char('(') + list + QLatin1Char(')');
    if (sub.value(2) == QLatin1String("INVISIBLE"))
        line += QStringLiteral(" invisible");
    return {line};
}

QStringList TfrmTable::TriggerScript(const QString& Database, const QString& Name)
{
    const std::vector<QStringList> rows =
        ReadRows(QStringLiteral("show create trigger ") + QuoteIdentifierIfNeeded(Database) + u'.' + QuoteIdentifierIfNeeded(Name), {});
    if (rows.empty())
        return {};
    QStringList lines = rows[0].value(2).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A line that is only ";" would end the statement in the execution window.
    for (QString& l : lines)
        if (l.trimmed() == QLatin1String(";"))
            l = QStringLiteral(" ;");
    return lines;
}

qint64 TfrmTable::CountRows(const QString& Database, const QString& Table)
{
    const std::vector<QStringList> rows =
        ReadRows(QStringLiteral("select count(*) from ") + QuoteIdentifierIfNeeded(Database) + u'.' + QuoteIdentifierIfNeeded(Table), {});
    return rows.empty() ? -1 : rows[0].value(0).toLongLong();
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

bool TfrmTable::FinishRecreation(const TTableRecreation& Plan, const QStringList& Script, const QStringList& Pending,
                                 bool CopyBack)
{
    const std::vector<QStringList> run = SplitStatements(Script);
    const bool clean = TfrmDDLExec::ErrorCount() == 0 && !TfrmDDLExec::Stopped();
    QString message;
    if (!clean) {
        const bool lost = !SessionOpen();
        // The statements before the failure were DDL, each committing what came before, so
        // a rollback only ends the failed statement's transaction and frees its table locks.
        // A lost session holds none: the server has let go of them.
        if (!lost) {
            try {
                Owner()->ExecuteSQL(QStringLiteral("rollback"));
            } catch (const std::exception&) {
            }
        }
        const int failed = TfrmDDLExec::ErrorCount() > 0
                               ? int(run.size()) - int(SplitStatements(Pending).size()) - 1
                               : -1;
        message = RecreationFailureText(Plan, run, failed, lost);
    } else if (!Plan.Backup.isEmpty() && CopyBack) {
        // The backup goes only when the new table holds every row it held.
        const qint64 kept = CountRows(Plan.Schema, Plan.Backup);
        const qint64 now = CountRows(Plan.Schema, Plan.Table);
        if (kept >= 0 && kept == now)
            Owner()->ExecuteSQL(QStringLiteral("drop table ") + QuoteIdentifierIfNeeded(Plan.Schema) + u'.'
                                + QuoteIdentifierIfNeeded(Plan.Backup));
        else
            message = QStringLiteral("再作成したテーブルの行数 (%1) がバックアップテーブルの行数 (%2) と一致しません。\r\n"
                                     "バックアップテーブル %3 は削除していません。")
                          .arg(now)
                          .arg(kept)
                          .arg(QuoteIdentifierIfNeeded(Plan.Schema) + u'.' + QuoteIdentifierIfNeeded(Plan.Backup));
    }
    if (!message.isEmpty())
        MsgBox(message, MB_ICONERROR);
    return clean;
}
