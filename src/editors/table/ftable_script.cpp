// The table's script as text for the connection window's script output: CREATE, the rows as
// INSERT statements and the dependent indexes.
#include "editors/table/ftable.h"

#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "editors/common/servertext.h"
#include "editors/table/rstorage.h"
#include "editors/table/tabledefinition.h"
#include "editors/table/tablescript.h"
#include "sqlexec/fmemoframe.h"
// vlgrid.h uses QListWidget in an inline body without including it.
#include <QListWidget>
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"

#include <QFile>
#include <QIODevice>

#include <memory>

namespace {

// What a script run holds for the table class: the catalog rows of whole schemas and one hidden
// window that loads each table in turn (a window of its own per table costs ten times the rest
// of the run). Every load sets all the window writes from its own table's reading: a control a
// load leaves alone would carry the table before into the next one's script.
class TTableScriptBatch {
public:
    explicit TTableScriptBatch(TfrmObject& Owner) : FOwner(&Owner), FOuter(s_batch) { s_batch = this; }
    ~TTableScriptBatch()
    {
        // The holders of a run may go in any order: this one leaves the chain wherever it stands.
        for (TTableScriptBatch** b = &s_batch; *b; b = &(*b)->FOuter)
            if (*b == this) {
                *b = FOuter;
                break;
            }
    }
    TTableScriptBatch(const TTableScriptBatch&) = delete;
    TTableScriptBatch& operator=(const TTableScriptBatch&) = delete;

    static TTableScriptBatch* For(const TfrmObject& Owner)
    {
        for (TTableScriptBatch* b = s_batch; b; b = b->FOuter)
            if (b->FOwner == &Owner)
                return b;
        return nullptr;
    }

    std::unique_ptr<TCatalogPrefetch> Tables;
    std::vector<std::shared_ptr<void>> Indexes;
    std::unique_ptr<TfrmTable> Form;

private:
    static inline TTableScriptBatch* s_batch = nullptr;
    TfrmObject* FOwner;
    TTableScriptBatch* FOuter;
};

}  // namespace

std::shared_ptr<void> TfrmTable::PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects)
{
    // Each table's script reads some fifteen catalog queries for its one table; read one at a
    // time, a thousand tables cost fifteen thousand round trips.
    const QStringList schemas = SchemasWithSeveral(Objects);
    if (schemas.isEmpty())
        return nullptr;
    auto held = std::make_shared<TTableScriptBatch>(AOwner);
    db::Connection& con = AOwner.dbsMain();
    const TTableQueries queries =
        TableQueries(AOwner.DBVerEx(), AOwner.IsTiDB(), G_nVersionOverride <= 0 && VersionTextIsMariaDB(con.serverVersion()),
                     IndexVisibilityOf(AOwner));
    held->Tables = std::make_unique<TCatalogPrefetch>(con, TablePrefetchQueries(queries) + TfraStorage::PrefetchQueries(),
                                                      schemas);
    if (G_ScriptOption.Index) {
        // An index without a name stands for every index of its schema.
        QList<TObjectScriptArgs> indexes;
        for (const QString& schema : schemas) {
            TObjectScriptArgs a;
            a.ObjectType = otIndex;
            a.Database = schema;
            indexes << a;
        }
        held->Indexes = PrepareObjectScripts(AOwner, indexes);
    }
    return held;
}

void TfrmTable::GetScript(TfrmObject& AOwner, const QString& Database, const QString& ObjectName, QIODevice& Stream,
                          const QString& CopyDatabase, const QString& CopyTable, bool CopyIndex)
{
    std::unique_ptr<TfrmTable> own;
    TfrmTable* form = nullptr;
    if (TTableScriptBatch* batch = TTableScriptBatch::For(AOwner)) {
        if (batch->Form) {
            // Every load starts from the name: the window reads all it shows again.
            form = batch->Form.get();
            form->cmbDatabase->SetName(Database);
            form->txtName->setProperty("lowerInput", ObjectName == ObjectName.toLower());
            form->txtName->SetName(ObjectName);
        } else {
            batch->Form.reset(new TfrmTable(AOwner, Database, ObjectName, omDefine, 0, true));
            form = batch->Form.get();
        }
    } else {
        own.reset(new TfrmTable(AOwner, Database, ObjectName, omDefine, 0, true));
        form = own.get();
    }
    const bool copy = !CopyDatabase.isEmpty() && !CopyTable.isEmpty();
    form->CopyDatabase = copy ? CopyDatabase : QString();
    form->CopyTable = copy ? CopyTable : QString();
    form->CopyIndex = copy && CopyIndex;
    form->SourceMode = smText;
    form->fraStorage->WriteCounter = true;
    try {
        form->LoadDefinition();
    } catch (const EAbort&) {
        return;
    }

    QString source = form->fraMemo->Editor()->text();
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = source.split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (G_ScriptOption.NullLine)
        RemoveEmptyLines(lines);
    // A TIMESTAMP default is shown in the session's time zone: the text runs in the zone it was
    // read in, or a session at another zone would make another default.
    QString readZone;
    for (int r = 1; r <= form->grdColumn->RowCount() - 2 && readZone.isEmpty(); ++r)
        if (form->grdColumn->Cells(colType, r).trimmed().compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0) {
            db::DataSet& zone = AOwner.OpenSQL(QStringLiteral("select @@session.time_zone"));
            readZone = zone.isEmpty() ? QString() : zone.value(0, 0).toString();
            AOwner.CloseSQL();
        }
    if (!readZone.isEmpty())
        lines = QStringList{QStringLiteral("set @old_table_time_zone = @@time_zone"), QStringLiteral(";"),
                            QStringLiteral("set time_zone = ") + QuoteString(readZone, AOwner.dbsMain().backslashEscapes()),
                            QStringLiteral(";")}
                + lines;
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    if (G_ScriptOption.Insert && EngineKeepsOwnRows(form->fraStorage->ServerTable().Engine)) {
        // One column list for reading and writing: generated columns compute their own values
        // and refuse one written into them; invisible columns are listed, so they are read too.
        TInsertStatementShape shape;
        const TvlStringGrid* grid = form->grdColumn;
        for (int r = 1; r <= grid->RowCount() - 2; ++r) {
            const QString name = grid->Cells(colName, r);
            if (!name.trimmed().isEmpty() && grid->Cells(colGenerated, r).trimmed().isEmpty())
                shape.Columns << QuoteIdentifierIfNeeded(name);
        }
        shape.Target = form->SchemaPrefix(copy ? CopyDatabase : Database)
                      + QuoteIdentifierIfNeeded(copy ? CopyTable : ObjectName);
        shape.Source = QuoteIdentifierIfNeeded(Database) + u'.' + QuoteIdentifierIfNeeded(ObjectName);
        const bool intoScript = G_ScriptOption.OneScript || G_ScriptOption.InsertMode == 0;
        // Reading the rows opens a transaction on the window's session (autocommit off), whose
        // locks on every table of a run would stay until the user's next commit.
        const db::CatalogReadScope scope(AOwner.dbsMain());
        QFile dataFile;
        WriteInsertStatements(AOwner.dbsMain(), shape, [&]() -> QIODevice& {
            if (intoScript)
                return Stream;
            OpenDataFile(DataFileFor(G_ScriptOption, AOwner.IsTreeDown(), Database, ObjectName), dataFile);
            return dataFile;
        });
    }

    if (!readZone.isEmpty())
        WriteScriptText(Stream, QStringLiteral("set time_zone = @old_table_time_zone\r\n;\r\n"));

    if (G_ScriptOption.Index) {
        // The keys the CREATE text does not make itself (the primary key and the constraints'
        // own indexes it does), in the table's key order, so that the text run elsewhere lists
        // them as this table does.
        for (const TvlTreeNode* node : form->IndexesBesideCreate()) {
            const int image = node->Data().toInt();
            // What the index window would not say whole goes as the server showed it.
            const QStringList carried = form->CarriedIndexStatement(
                node->text(0), form->SchemaPrefix(copy ? CopyDatabase : Database) + QuoteIdentifierIfNeeded(copy ? CopyTable : ObjectName));
            if (!carried.isEmpty()) {
                WriteScriptText(Stream, (carried + QStringList{QStringLiteral(";")}).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
                continue;
            }
            // The index class's writer directly: OutputScript hands an index no copy target.
            const TObjectWindowClass* cls = FindObjectWindowClass(ObjectScriptClassName(image));
            if (!cls || !cls->GetScript)
                continue;
            TObjectScriptArgs args;
            args.ObjectType = image;
            args.Database = node->SubItems().value(3);
            args.ObjectName = node->text(0);
            args.TableName = ObjectName;
            if (copy) {
                args.NewDatabase = CopyDatabase;
                args.NewObjectName = CopyTable;
            }
            try {
                cls->GetScript(AOwner, args, Stream);
            } catch (...) {
                // One index that cannot be scripted is left out; the next one follows.
            }
        }
        G_Option.flgCallFromTbl = false;
    }
}
