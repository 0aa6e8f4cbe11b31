// Script output and printing of the selected objects of the connection window's list.
#include "connections/fobject.h"

#include "connections/creationcontext.h"
#include "connections/nametableref.h"
#include "connections/objectcommands.h"
#include "connections/objectwindows.h"
#include "connections/scriptoutput.h"
#include "connections/scriptorder.h"
#include "connections/selectionwalk.h"
#include "core/imainwindow.h"
#include "core/scriptfile.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/dataset.h"
#include "ui/fprint.h"
#include "ui/fsoption.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

bool HasGrants(int Type)
{
    return Type == otTable || Type == otView || Type == otProcedure || Type == otFunction;
}

void MakeFolderOf(const QString& FileName)
{
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("フォルダを作成できません: ") + folder);
}

QString KeyOf(const QString& Schema, const QString& Table, const QString& Name)
{
    return Schema + u'\x1f' + Table + u'\x1f' + Name;
}

// The plain indexes that lead with their table's auto_increment column where no primary or
// unique key does: the table's CREATE makes the first of them (in the table's key order), as
// the server refuses the table without it. Names compare as the server keeps them.
QString AutoIncrementKeysSQL(bool OneTable)
{
    return QStringLiteral(
               "select s.table_name, s.index_name from information_schema.statistics s "
               "join information_schema.columns c on binary c.table_schema = binary s.table_schema "
               "and binary c.table_name = binary s.table_name and c.column_name = s.column_name "
               "where s.table_schema = :SCHEMA and s.seq_in_index = 1 and s.non_unique = 1 and c.extra like '%auto_increment%' "
               "and not exists (select 1 from information_schema.statistics u where binary u.table_schema = binary s.table_schema "
               "and binary u.table_name = binary s.table_name and u.seq_in_index = 1 and u.non_unique = 0 "
               "and u.column_name = s.column_name)")
           + (OneTable ? QStringLiteral(" and binary s.table_name = binary :TABLE_NAME") : QString());
}

// The first index of each table in the rows of AutoIncrementKeysSQL.
QSet<QString> FirstAutoIncrementKeys(db::DataSet& Rows, const QString& Schema)
{
    QSet<QString> tables;
    QSet<QString> keys;
    Rows.fetchAll();
    for (qsizetype r = 0; r < Rows.recordCount(); ++r)
        if (const QString table = Rows.value(r, 0).toString(); !tables.contains(table)) {
            tables.insert(table);
            keys.insert(KeyOf(Schema, table, Rows.value(r, 1).toString()));
        }
    return keys;
}

// The primary and unique keys of the schemas a run walks, read once a schema while it lives:
// one catalog query for each index row would cost a thousand of them.
class TConstraintIndexes {
public:
    TConstraintIndexes(TfrmObject& Owner, const QList<TObjectItem>& Items) : FOwner(&Owner), FOuter(s_live)
    {
        QHash<QString, int> indexes;
        QStringList schemas;
        for (const TObjectItem& item : Items)
            if (item.ObjectType == otIndex && ++indexes[item.Database] == 2)
                schemas << item.Database;
        for (const QString& schema : schemas) {
            try {
                db::DataSet& keys = Owner.OpenSQL(
                    QStringLiteral("select table_name, constraint_name from information_schema.table_constraints "
                                   "where constraint_schema = :SCHEMA and constraint_type in ('PRIMARY KEY', 'UNIQUE')"),
                    {schema});
                keys.fetchAll();
                for (qsizetype r = 0; r < keys.recordCount(); ++r)
                    FKeys.insert(KeyOf(schema, keys.value(r, 0).toString(), keys.value(r, 1).toString()));
                Owner.CloseSQL();
                FKeys.unite(FirstAutoIncrementKeys(Owner.OpenSQL(AutoIncrementKeysSQL(false), {schema}), schema));
                FSchemas.insert(schema);
            } catch (const std::exception&) {
                // Only a shortcut: the schema's rows are then asked one by one, each failing on its own.
            }
            Owner.CloseSQL();
        }
        s_live = this;
    }
    ~TConstraintIndexes() { s_live = FOuter; }
    TConstraintIndexes(const TConstraintIndexes&) = delete;
    TConstraintIndexes& operator=(const TConstraintIndexes&) = delete;

    /// Null when no live read holds the schema for Owner.
    static const bool* Holds(const TfrmObject& Owner, const TObjectItem& Item)
    {
        static const bool yes = true;
        static const bool no = false;
        for (const TConstraintIndexes* c = s_live; c; c = c->FOuter)
            if (c->FOwner == &Owner && c->FSchemas.contains(Item.Database))
                return c->FKeys.contains(KeyOf(Item.Database, Item.ParentTable, Item.Name)) ? &yes : &no;
        return nullptr;
    }

private:
    static inline TConstraintIndexes* s_live = nullptr;
    const TfrmObject* FOwner;
    TConstraintIndexes* FOuter;
    QSet<QString> FSchemas;
    QSet<QString> FKeys;
};

// Where each trigger of the run in Schema stands among those of its table, timing and event, and
// the clause the server's CREATE text gives it.
void ReadTriggerOrders(TfrmObject& Owner, const QString& Schema, const QList<TScriptOrderItem>& Items, TScriptDependencies& Deps)
{
    QSet<QString> inRun;
    for (const TScriptOrderItem& item : Items)
        if (item.ObjectType == otTrigger && item.Database == Schema)
            inRun.insert(item.Name);
    if (inRun.isEmpty())
        return;
    db::DataSet& rows = Owner.OpenSQL(QStringLiteral("select trigger_name, event_object_table, action_timing, event_manipulation, "
                                                     "action_order from information_schema.triggers where trigger_schema = :SCHEMA"),
                                      {Schema});
    rows.fetchAll();
    QList<TTriggerOrder> found;
    for (qsizetype r = 0; r < rows.recordCount(); ++r) {
        TTriggerOrder t;
        t.Name = rows.value(r, 0).toString();
        if (!inRun.contains(t.Name))
            continue;
        t.Group = rows.value(r, 1).toString() + u'\x1f' + rows.value(r, 2).toString() + u'\x1f' + rows.value(r, 3).toString();
        t.ActionOrder = rows.value(r, 4).toInt();
        found << t;
    }
    Owner.CloseSQL();
    for (TTriggerOrder& t : found) {
        db::DataSet& create =
            Owner.OpenSQL(QStringLiteral("show create trigger ") + QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(t.Name), {});
        create.fetchMore(1);
        if (!create.isEmpty()) {
            const auto [clause, target] = TriggerOrderClause(create.value(0, 2).toString());
            t.Clause = clause;
            t.Target = target;
        }
        Owner.CloseSQL();
        Deps.Triggers.insert(ScriptObjectKey(Schema, t.Name), t);
    }
}

// What the objects of a one-file run are made on, read from the catalog of their schemas.
TScriptDependencies ReadScriptDependencies(TfrmObject& Owner, const QList<TScriptOrderItem>& Items)
{
    TScriptDependencies deps;
    QStringList schemas;
    QSet<QString> inRun;
    QSet<QString> views;
    for (const TScriptOrderItem& item : Items) {
        if (!schemas.contains(item.Database))
            schemas << item.Database;
        if (item.ObjectType == otTable || item.ObjectType == otView)
            inRun.insert(ScriptObjectKey(item.Database, item.Name));
        if (item.ObjectType == otView)
            views.insert(ScriptObjectKey(item.Database, item.Name));
    }
    const auto rows = [&Owner](const QString& SQL, const QStringList& Params) {
        std::vector<QStringList> out;
        db::DataSet& ds = Owner.OpenSQL(SQL, Params);
        ds.fetchAll();
        for (qsizetype r = 0; r < ds.recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < ds.fieldCount(); ++c)
                row << ds.value(r, c).toString();
            out.push_back(row);
        }
        Owner.CloseSQL();
        return out;
    };
    for (const QString& schema : schemas) {
        for (const QStringList& r : rows(QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                                        ":SCHEMA and table_type = 'SEQUENCE'"),
                                         {schema}))
            deps.Sequences.insert(ScriptObjectKey(schema, r.value(0)));
        for (const QStringList& r : rows(QStringLiteral("select table_name, unique_constraint_schema, referenced_table_name from "
                                                        "information_schema.referential_constraints where constraint_schema = :SCHEMA"),
                                         {schema}))
            deps.Needs[ScriptObjectKey(schema, r.value(0))].insert(ScriptObjectKey(r.value(1), r.value(2)));
        for (const QStringList& r : rows(QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                                        ":SCHEMA and engine = 'MRG_MyISAM'"),
                                         {schema})) {
            const QString key = ScriptObjectKey(schema, r.value(0));
            if (!inRun.contains(key))
                continue;
            const std::vector<QStringList> create =
                rows(QStringLiteral("show create table ") + QuoteIdentifierIfNeeded(schema) + u'.' + QuoteIdentifierIfNeeded(r.value(0)), {});
            for (const auto& [db, table] : MergeUnionTables(create.empty() ? QString() : create[0].value(1), schema))
                deps.Needs[key].insert(ScriptObjectKey(db, table));
        }
        ReadTriggerOrders(Owner, schema, Items, deps);
        if (views.isEmpty())
            continue;
        for (const QStringList& r : rows(QStringLiteral("select table_name, view_definition from information_schema.views where "
                                                        "table_schema = :SCHEMA"),
                                         {schema})) {
            const QString key = ScriptObjectKey(schema, r.value(0));
            if (!views.contains(key))
                continue;
            for (const TScriptOrderItem& item : Items)
                if ((item.ObjectType == otTable || item.ObjectType == otView) && !(item.Database == schema && item.Name == r.value(0))
                    && ViewDefinitionReads(r.value(1), item.Database, item.Name))
                    deps.Needs[key].insert(ScriptObjectKey(item.Database, item.Name));
        }
    }
    return deps;
}

// A table's checks on its foreign keys are off while the tables of one file are made, as the
// server's dump tool has them: a key may name a table the file makes later (or a cycle of them).
const QString kChecksOff = QStringLiteral("set @old_foreign_key_checks = @@foreign_key_checks\r\n;\r\n"
                                          "set foreign_key_checks = 0\r\n;\r\n");
const QString kChecksBack = QStringLiteral("set foreign_key_checks = @old_foreign_key_checks\r\n;\r\n");

// What the schemas of a run hold that no list of the program shows and no script writes, by
// kind and count ("EVENT 2 件"), one line a schema: empty when nothing is left out. A catalog
// that cannot be read is said as such, never taken for nothing.
QString ObjectsLeftOut(TfrmObject& Owner, const QStringList& Schemas)
{
    QStringList lines;
    for (const QString& schema : Schemas) {
        QStringList kinds;
        try {
            db::DataSet& rows = Owner.OpenSQL(
                QStringLiteral("select 'EVENT', count(*) from information_schema.events where event_schema = :SCHEMA "
                               "union all select routine_type, count(*) from information_schema.routines where routine_schema = "
                               ":SCHEMA2 and routine_type not in ('PROCEDURE', 'FUNCTION') group by routine_type"),
                {schema, schema});
            rows.fetchAll();
            for (qsizetype r = 0; r < rows.recordCount(); ++r)
                if (rows.value(r, 1).toLongLong() > 0)
                    kinds << QStringLiteral("%1 %2 件").arg(rows.value(r, 0).toString()).arg(rows.value(r, 1).toLongLong());
        } catch (const std::exception& e) {
            kinds << QStringLiteral("(確かめられませんでした: %1)").arg(QString::fromUtf8(e.what()));
        }
        Owner.CloseSQL();
        if (!kinds.isEmpty())
            lines << schema + QStringLiteral(": ") + kinds.join(QStringLiteral(", "));
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("\nスクリプトに含まれないオブジェクトがあります:\n") + lines.join(u'\n');
}

}  // namespace

QList<TObjectScriptArgs> TfrmObject::ScriptArgsOf(const QList<QTreeWidgetItem*>& Rows) const
{
    QList<TObjectScriptArgs> objects;
    for (const QTreeWidgetItem* row : Rows) {
        const TObjectItem item = ObjectItem(row);
        if (!IsListObjectType(item.ObjectType))
            continue;
        TObjectScriptArgs a;
        a.ObjectType = item.ObjectType;
        a.Database = item.Database;
        a.ObjectName = item.Name;
        a.TableName = RowParentTable(item);
        objects.append(a);
    }
    return objects;
}

bool TfrmObject::IndexStandsForConstraint(const QTreeWidgetItem* Row)
{
    const TObjectItem item = ObjectItem(Row);
    if (item.ObjectType != otIndex)
        return false;
    if (const bool* held = TConstraintIndexes::Holds(*this, item))
        return *held;
    // The index of a primary key or unique constraint is written with its table or constraint,
    // as is the key the table's auto_increment column needs.
    db::DataSet& found = OpenSQL(
        QStringLiteral("select constraint_name from information_schema.table_constraints where constraint_schema = :SCHEMA "
                       "and table_name = :TABLE_NAME and constraint_name = :NAME "
                       "and constraint_type in ('PRIMARY KEY', 'UNIQUE')"),
        {item.Database, item.ParentTable, item.Name});
    found.fetchMore(1);
    const bool constraint = !found.isEmpty();
    CloseSQL();
    if (constraint)
        return true;
    const bool autoKey = FirstAutoIncrementKeys(OpenSQL(AutoIncrementKeysSQL(true), {item.Database, item.ParentTable}), item.Database)
                             .contains(KeyOf(item.Database, item.ParentTable, item.Name));
    CloseSQL();
    return autoKey;
}

void TfrmObject::actScriptExecute()
{
    if (SelectedObjectCount() == 0)
        return;
    QString path;
    QString nameTable;
    if (!TfrmScriptOption::ShowWindow(this, path, nameTable))
        return;
    // The list may have been read again while the dialog was open: what is selected now is
    // what is written, and nothing selected is no success.
    if (SelectedObjectCount() == 0) {
        MsgBox(QStringLiteral("出力するオブジェクトが選択されていません。"), MB_ICONWARNING);
        return;
    }
    const TScriptOption& option = G_ScriptOption;
    if (option.OneScript && GetScriptFileMode(path) != QIODevice::ReadWrite)
        QFile::remove(path);
    const QString nameTableSQL =
        option.OneScript || nameTable.trimmed().isEmpty()
            ? QString()
            : QStringLiteral("select script_name from ") + QuoteQualifiedName(nameTable, FDatabase)
                  + QStringLiteral(" where db = :DB and object_name = :OBJECT_NAME and object_type = :OBJECT_TYPE");
    TScriptOption placed = option;
    placed.Path = path;

    int written = 0;
    int failed = 0;
    bool stopped = false;
    QString error;
    // A file is opened by the file rule the first time a run writes to it, then appended to:
    // the grant file of GrantMode 2, and an object file whose name another object of the run
    // shares (every table's PRIMARY, indexes of one name on two tables), which replacing would
    // lose.
    QSet<QString> runFiles;
    const auto openForRun = [&runFiles](QFile& File, const QString& Name) {
        OpenScriptFile(File, Name, runFiles.contains(Name) ? QIODevice::ReadWrite : GetScriptFileMode(Name));
        runFiles.insert(Name);
    };
    const TListCommand busy(this);
    QStringList schemas;
    for (const QTreeWidgetItem* row : lstObject->selectedItems())
        if (const TObjectItem item = ObjectItem(row); IsListObjectType(item.ObjectType) && !schemas.contains(item.Database))
            schemas << item.Database;
    {
        TSelectionWalk walk(lstObject, FHost);
        const auto prepared = PrepareObjectScripts(*this, ScriptArgsOf(lstObject->selectedItems()));
        const TConstraintIndexes constraintIndexes(*this, SelectedObjects());
        // One file runs as written only when what an object is made on comes before it: the
        // rows go in that order, and what a table's own script already makes (its constraints,
        // with the option its indexes) is not written a second time.
        QList<QTreeWidgetItem*> rows;
        for (int i = 0; i < lstObject->topLevelItemCount(); ++i)
            if (lstObject->topLevelItem(i)->isSelected())
                rows << lstObject->topLevelItem(i);
        QSet<QString> tablesInRun;
        QTreeWidgetItem* firstTablePart = nullptr;
        QTreeWidgetItem* lastTablePart = nullptr;
        bool checksOff = false;
        TCreationContexts contexts(dbsMain());
        QSet<const QTreeWidgetItem*> withoutOrderClause;
        const QString fileCharset = GetTextEncoding().Code() == 0 ? QStringLiteral("cp932") : QStringLiteral("utf8mb4");
        // A view, routine or trigger is made under its own sql_mode and collation, and a body of
        // several statements between delimiter lines: run as written, the file makes them as
        // they were made.
        const auto writeObject = [&](QTreeWidgetItem* row, const TObjectItem& item, QIODevice& file) {
            const bool compound = item.ObjectType == otProcedure || item.ObjectType == otFunction || item.ObjectType == otTrigger;
            if (!compound && item.ObjectType != otView)
                return OutputScriptByType(row, file);
            QBuffer memory;
            memory.open(QIODevice::ReadWrite);
            OutputScriptByType(row, memory);
            const QByteArray bytes = memory.data();
            if (bytes.isEmpty())
                return;
            QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
            if (withoutOrderClause.contains(row))
                text = TriggerTextWithoutOrderClause(text);
            const TCreationContext* context = contexts.Find(item.ObjectType, item.Database, item.Name);
            if (context)
                text = TextInCreationContext(text, *context, compound, fileCharset);
            else if (compound)
                text = TextWithOwnDelimiter(text);
            WriteScriptText(file, text);
        };
        const auto step = [&](QTreeWidgetItem* row) {
            const TObjectItem item = ObjectItem(row);
            if (!IsListObjectType(item.ObjectType) || IndexStandsForConstraint(row))
                return TWalkOutcome::Done;
            const bool madeWithTable = item.ObjectType == otConstraint
                                       || (option.Index && (item.ObjectType == otIndex || item.ObjectType == otInvisibleIndex));
            if (option.OneScript && madeWithTable && tablesInRun.contains(ScriptObjectKey(item.Database, RowParentTable(item))))
                return TWalkOutcome::Done;
            TScriptPlace place{FIsTreeDown, item.Database, ObjectTypeName(item.ObjectType),
                               item.Name + QStringLiteral(".SQL"), false};
            QFile file;
            if (option.OneScript) {
                OpenScriptFile(file, path, QIODevice::ReadWrite);
            } else {
                if (!nameTableSQL.isEmpty()) {
                    const QString table = RowParentTable(item);
                    const QString key = table.isEmpty() ? item.Name : item.Name + u'(' + table + u')';
                    db::DataSet& found = OpenSQL(nameTableSQL, {item.Database, key, place.TypeName});
                    found.fetchMore(1);
                    if (!found.isEmpty()) {
                        place.FileName = found.value(0, 0).toString();
                        place.NamedByTable = true;
                    }
                    CloseSQL();
                }
                const QString fileName = ScriptFilePath(placed, place);
                if (fileName.isEmpty()) {
                    ++failed;
                    return TWalkOutcome::KeepSelected;
                }
                MakeFolderOf(fileName);
                openForRun(file, fileName);
            }
            if (row == firstTablePart && !checksOff) {
                WriteScriptText(file, kChecksOff);
                checksOff = true;
            }
            const qint64 start = file.pos();
            writeObject(row, item, file);
            if (row == lastTablePart && checksOff) {
                WriteScriptText(file, kChecksBack);
                checksOff = false;
            }
            if (option.Grant && HasGrants(item.ObjectType)) {
                if (option.GrantMode == 0 || option.OneScript) {
                    OutputGrant(item.Database, item.Name, file, item.ObjectType);
                } else {
                    const QString grantName = GrantFilePath(placed, place);
                    if (grantName.isEmpty()) {
                        ++failed;
                        return TWalkOutcome::KeepSelected;
                    }
                    MakeFolderOf(grantName);
                    QFile grant;
                    openForRun(grant, grantName);
                    OutputGrant(item.Database, item.Name, grant, item.ObjectType);
                }
            }
            // A writer that failed has written nothing (and said nothing).
            if (file.pos() == start) {
                ++failed;
                return TWalkOutcome::KeepSelected;
            }
            ++written;
            return TWalkOutcome::Done;
        };
        try {
            if (option.OneScript) {
                QList<TScriptOrderItem> items;
                for (const QTreeWidgetItem* row : rows) {
                    const TObjectItem item = ObjectItem(row);
                    items.append({item.ObjectType, item.Database, item.Name, RowParentTable(item)});
                }
                const TScriptDependencies deps = ReadScriptDependencies(*this, items);
                QList<QTreeWidgetItem*> ordered;
                QSet<int> withoutClause;
                const QList<int> order = ScriptWritingOrder(items, deps, &withoutClause);
                for (const int i : withoutClause)
                    withoutOrderClause.insert(rows[i]);
                for (const int i : order) {
                    ordered << rows[i];
                    const TScriptStage stage = ScriptStageOf(items[i], deps);
                    if (stage == TScriptStage::Table)
                        tablesInRun.insert(ScriptObjectKey(items[i].Database, items[i].Name));
                    const bool madeByItsTable =
                        stage == TScriptStage::TablePart
                        && (items[i].ObjectType == otConstraint || option.Index)
                        && tablesInRun.contains(ScriptObjectKey(items[i].Database, items[i].Table));
                    // An index that stands for a key writes nothing: the checks go back after
                    // the last row that writes, not at the file's end.
                    if (stage == TScriptStage::Table
                        || (stage == TScriptStage::TablePart && !madeByItsTable && !IndexStandsForConstraint(rows[i]))) {
                        if (!firstTablePart)
                            firstTablePart = rows[i];
                        lastTablePart = rows[i];
                    }
                }
                rows = ordered;
            }
            stopped = !walk.Pass(rows, step, true);
            if (checksOff) {
                // The run ended inside the tables (stopped, or the last of them wrote nothing
                // the walk reached): the file still puts the checks back.
                QFile file;
                OpenScriptFile(file, path, QIODevice::ReadWrite);
                WriteScriptText(file, kChecksBack);
            }
        } catch (const std::exception& e) {
            // The row in work failed; it and the rows after it stay selected.
            ++failed;
            stopped = true;
            error = QString::fromUtf8(e.what());
            CloseSQL();
        }
    }
    if (!error.isEmpty())
        MsgBox(error, MB_ICONERROR);
    // Failed rows stay selected beside the ones the run did not reach.
    const int untried = SelectedRowCount(lstObject) - failed;
    const QString leftOut = written > 0 ? ObjectsLeftOut(*this, schemas) : QString();
    if (!stopped && failed == 0 && written > 0) {
        MsgBox(QStringLiteral("スクリプトが出力されました。") + leftOut, leftOut.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING);
        return;
    }
    if (!stopped && failed == 0) {
        MsgBox(QStringLiteral("出力するスクリプトがありませんでした。"), MB_ICONWARNING);
        return;
    }
    MsgBox((stopped ? QStringLiteral("スクリプトの出力を中断しました。") : QStringLiteral("スクリプトの出力を終了しました。"))
               + QStringLiteral("\n出力: %1 件\nエラー: %2 件\n未処理: %3 件").arg(written).arg(failed).arg(untried) + leftOut,
           MB_ICONWARNING);
}

void TfrmObject::actPrintExecute()
{
    if (SelectedObjectCount() == 0)
        return;
    const TListCommand busy(this);
    try {
        TfrmPrint::ShowWindow(QStringLiteral("選択したオブジェクト"), [this] { PrintSelectedObjects(); });
    } catch (...) {
        FPreSelectedItem.clear();
        throw;
    }
    FPreSelectedItem.clear();
}

void TfrmObject::PrintSelectedObjects()
{
    const bool firstRun = SelectedObjectCount() > 0;
    if (!firstRun && FPreSelectedItem.isEmpty())
        return;
    TfrmPrint::BeginPrint();
    try {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        const auto print = [this](const QTreeWidgetItem* row) {
            QBuffer stream;
            stream.open(QIODevice::ReadWrite);
            OutputScriptByType(row, stream);
            const QByteArray bytes = stream.data();
            QStringList lines =
                QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2).split(lineBreak);
            if (!lines.isEmpty() && lines.constLast().isEmpty())
                lines.removeLast();
            const TObjectItem item = ObjectItem(row);
            TfrmPrint::PrintSource(item.Database + u'.' + item.Name, lines, true);
        };
        TSelectionWalk walk(lstObject, FHost);
        if (firstRun) {
            // The print after a preview prints these again: the preview took their selection.
            FPreSelectedItem.clear();
            const auto prepared = PrepareObjectScripts(*this, ScriptArgsOf(lstObject->selectedItems()));
            walk.Pass(
                [&](QTreeWidgetItem* row) {
                    if (IsListObjectType(ObjectItem(row).ObjectType) && !IndexStandsForConstraint(row)) {
                        print(row);
                        FPreSelectedItem.append(row);
                    }
                    return TWalkOutcome::Done;
                },
                true);
        } else {
            const auto prepared = PrepareObjectScripts(*this, ScriptArgsOf(FPreSelectedItem));
            for (int n = 0; n < FPreSelectedItem.size() && !EscapePressed(); ++n) {
                lstObject->scrollToItem(FPreSelectedItem[n]);
                if (FHost)
                    FHost->SetLoopMessage(n + 1, 0);
                print(FPreSelectedItem[n]);
            }
        }
    } catch (...) {
        TfrmPrint::EndPrint();
        throw;
    }
    TfrmPrint::EndPrint();
}
