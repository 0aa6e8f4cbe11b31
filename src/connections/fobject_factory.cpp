#include "connections/fobject.h"

#include "connections/nametableref.h"
#include "connections/objectcommands.h"
#include "connections/objectwindows.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vldatetime.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/dataset.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QTreeWidgetItem>

QWidget* TfrmObject::OpenObject(int ObjectType, const QString& Database, const QString& ObjectName,
                                TOpenMode OpenMode, bool /*ShowRefObject*/, int DefTopRecord,
                                const QString& TableName)
{
    // Whatever control had the focus (an in-place editor of the list) finishes before the new
    // window takes it.
    if (FHost && FHost->Widget())
        FHost->Widget()->setFocus();
    const TObjectWindowClass* cls = FindObjectWindowClass(ObjectWindowClassName(ObjectType));
    if (!cls || !cls->Create)
        return nullptr;
    TObjectWindowArgs args;
    args.ObjectType = ObjectType;
    args.ObjectName = ObjectName;
    switch (ObjectType) {
    case otLoginDatabase:
    case otDatabase:
    case otTablespace:
        args.OpenMode = OpenMode;
        break;
    case otTable:
    case otView:
        args.Database = Database;
        args.OpenMode = OpenMode;
        args.DefTopRecord = DefTopRecord;
        break;
    case otIndex:
        args.Database = Database;
        args.OpenMode = OpenMode;
        args.TableName = TableName;
        break;
    case otConstraint:
        args.Database = Database;
        args.TableName = TableName;
        break;
    default:
        // Routines and triggers: a trigger window finds its table itself.
        args.Database = Database;
        args.OpenMode = OpenMode;
        break;
    }
    try {
        return cls->Create(*this, args);
    } catch (...) {
        // The window reports its own errors; a window already open was brought to the front.
        return nullptr;
    }
}

bool TfrmObject::OutputScript(int ObjectType, const QString& Database, const QString& ObjectName,
                              QIODevice& Stream, const QString& NewDatabase,
                              const QString& NewObjectName, const QString& TableName)
{
    const TObjectWindowClass* cls = FindObjectWindowClass(ObjectScriptClassName(ObjectType));
    if (!cls || !cls->GetScript)
        return false;
    TObjectScriptArgs args;
    args.ObjectType = ObjectType;
    args.Database = Database;
    args.ObjectName = ObjectName;
    switch (ObjectType) {
    case otTable:
        args.NewDatabase = NewDatabase;
        args.NewObjectName = NewObjectName;
        args.Index = G_ScriptOption.Index;
        break;
    case otView:
        args.NewDatabase = NewDatabase;
        args.NewObjectName = NewObjectName;
        break;
    case otIndex:
    case otInvisibleIndex:
        // A table's re-creation puts its indexes on the new table.
        args.NewDatabase = NewDatabase;
        args.NewObjectName = NewObjectName;
        args.TableName = TableName;
        break;
    case otConstraint:
        args.TableName = TableName;
        break;
    default:
        break;
    }
    const qint64 before = Stream.size();
    try {
        cls->GetScript(*this, args, Stream);
    } catch (...) {
        // Script writers end by discarding their hidden window; what they wrote stays.
        return false;
    }
    return Stream.size() > before;
}

void TfrmObject::OutputScriptByType(const QTreeWidgetItem* CItem, QIODevice& Src)
{
    const TObjectItem item = ObjectItem(CItem);
    const bool hasTable = item.ObjectType == otIndex || item.ObjectType == otConstraint;
    OutputScript(item.ObjectType, item.Database, item.Name, Src, QString(), QString(),
                 hasTable ? item.ParentTable : QString());
}

// An account as GRANT takes it, user and host quoted each on its own: names from the catalog
// may hold quotes and backticks.
static QString AccountName(const QString& User, const QString& Host)
{
    return QuoteIdentifier(User) + QLatin1Char('@') + QuoteIdentifier(Host);
}

void TfrmObject::OutputGrant(const QString& Database, const QString& ObjectName, QIODevice& Stream,
                             int ObjectType)
{
    QString sql;
    QStringList values{Database, ObjectName};
    switch (ObjectType) {
    case otTable:
    case otView:
        sql = QStringLiteral("select grantee, privilege_type, is_grantable, table_name from information_schema.table_privileges "
                             "where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME and privilege_type != 'USAGE'");
        break;
    case otProcedure:
    case otFunction:
        sql = QStringLiteral("select User, Host, Proc_priv, case when Proc_priv like '%Grant%' then 'YES' else 'NO' end , Routine_name "
                             "from mysql.procs_priv where Db = :DB and Routine_name = :ROUTINE_NAME");
        break;
    case otLoginDatabase:
    case otDatabase:
        sql = QStringLiteral("select grantee, privilege_type, is_grantable, table_schema from information_schema.schema_privileges "
                             "where table_schema = :DATABASE and privilege_type != 'USAGE'");
        values = {Database};
        break;
    default:
        return;
    }
    const int owner = G_ScriptOption.Owner;
    const QString qualifier = owner == 0 || (owner == 1 && Database != FDatabase)
                                  ? QuoteIdentifierIfNeeded(Database) + QLatin1Char('.')
                                  : QString();
    QStringList lines;
    const auto statement = [&lines](const QString& text) {
        lines << text << QStringLiteral(";");
    };
    const db::CatalogReadScope scope(*FConnection);
    db::DataSet& rows = OpenSQL(sql, values);
    rows.fetchAll();
    for (qsizetype r = 0; r < rows.recordCount(); ++r) {
        const auto field = [&rows, r](int column) { return rows.value(r, column).toString(); };
        if (ObjectType == otProcedure || ObjectType == otFunction) {
            const QString tail = QStringLiteral(" on ") +
                                 (ObjectType == otProcedure ? QStringLiteral("procedure ") : QStringLiteral("function ")) +
                                 qualifier + QuoteIdentifierIfNeeded(field(4)) + QStringLiteral(" to ") +
                                 AccountName(field(0).trimmed(), field(1).trimmed()) +
                                 (field(3) == QLatin1String("YES") ? QStringLiteral(" with grant option") : QString());
            const QStringList privileges = field(2).split(QLatin1Char(','));
            for (const QString& p : privileges) {
                const QString privilege = p.trimmed();
                if (!privilege.isEmpty() && privilege != QLatin1String("Grant"))
                    statement(QStringLiteral("grant ") + privilege + tail);
            }
            continue;
        }
        const QString target = ObjectType == otTable || ObjectType == otView
                                   ? qualifier + QuoteIdentifierIfNeeded(field(3))
                                   : QuoteIdentifierIfNeeded(field(3)) + QStringLiteral(".*");
        statement(QStringLiteral("grant ") + field(1).trimmed() + QStringLiteral(" on ") + target +
                  QStringLiteral(" to ") + BacktickUserHost(field(0).trimmed()) +
                  (field(2) == QLatin1String("YES") ? QStringLiteral(" with grant option") : QString()));
    }
    CloseSQL();
    if (!lines.isEmpty())
        Stream.write(GetTextEncoding().Encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// The value of a "name=value" line for Name, names compared without case.
static QString LineValue(const QStringList& Lines, const QString& Name)
{
    for (const QString& line : Lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void TfrmObject::SaveBeforeSource(const QString& Database, const QString& ObjectName, int ObjectType,
                                  const QString& TableName)
{
    SaveSource(false, Database, ObjectName, ObjectType, TableName);
}

void TfrmObject::SaveAfterSource(const QString& Database, const QString& ObjectName, int ObjectType,
                                 const QString& TableName)
{
    SaveSource(true, Database, ObjectName, ObjectType, TableName);
}

void TfrmObject::SaveSource(bool After, const QString& Database, const QString& ObjectName,
                            int ObjectType, const QString& TableName)
{
    const bool keep = After ? G_Option.SaveAfterSrc : G_Option.SaveBeforeSrc;
    if (!keep)
        return;
    const QString baseDir = After ? G_Option.SaveAfterSrcDir : G_Option.SaveBeforeSrcDir;
    const bool renumber = After ? G_Option.SaveAfterSrcRenum : G_Option.SaveBeforeSrcRenum;
    const int renumberMax = After ? G_Option.SaveAfterSrcRenumMax : G_Option.SaveBeforeSrcRenumMax;
    const bool dialog = After ? G_Option.SaveAfterSrcDialog : G_Option.SaveBeforeSrcDialog;
    const bool head = After ? G_Option.SaveAfterSrcHead : G_Option.SaveBeforeSrcHead;

    // Names from the server and the user's name table become path components: none may climb
    // out of the history folder. The base is joined as the option spells it, so a value
    // without a closing separator puts the database into its last folder's name.
    const QString typeName = ObjectTypeName(ObjectType);
    const QString folder = baseDir + SanitizeFileName(Database) + QLatin1Char('/') + SanitizeFileName(typeName);
    const QString root = QDir::cleanPath(QFileInfo(baseDir + QLatin1Char('x')).absolutePath());
    const QString cleanFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (cleanFolder != root && !cleanFolder.startsWith(root + QLatin1Char('/')) && root != QLatin1String("/"))
        throw EFileError(QStringLiteral("保存先フォルダの外には書き込めません: ") + folder);
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("フォルダを作成できません: ") + folder);

    QString baseName = ObjectName;
    const QString nameTable = LineValue(G_ScriptOption.NameTable, FDatabase);
    if (!nameTable.isEmpty()) {
        try {
            db::DataSet& found = OpenSQL(QStringLiteral("select script_name from ") + QuoteQualifiedName(nameTable, FDatabase) +
                                             QStringLiteral(" where db = :OWNER and object_name = :OBJECT_NAME and object_type = :OBJECT_TYPE"),
                                         {Database, ObjectName, typeName});
            if (found.recordCount() > 0)
                baseName = found.value(0, 0).toString();
            CloseSQL();
        } catch (...) {
            // Without a usable name table the object's own name serves.
            CloseSQL();
        }
    }
    baseName = SanitizeFileName(baseName);
    const QString stem = QDir(folder).filePath(baseName);

    QString fileName;
    if (renumber) {
        // Probe and write one spelling: the file system tells ".SQL" and ".sql" apart.
        const auto numbered = [&stem](int n) {
            return stem + QLatin1Char('_') + QString::number(n).rightJustified(3, u'0') + QStringLiteral(".sql");
        };
        int n = 1;
        if (renumberMax > 1) {
            n = renumberMax;
            for (int i = 1; i < renumberMax; ++i) {
                if (!QFileInfo::exists(numbered(i))) {
                    n = i;
                    break;
                }
            }
        }
        fileName = numbered(n);
    } else {
        fileName = stem + QStringLiteral(".sql");
    }

    if (dialog) {
        QFileDialog dlg(FHost ? FHost->Widget() : this, QStringLiteral("名前を付けて保存"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        const QStringList filters{QStringLiteral("SQLファイル(*.sql)"), QStringLiteral("テキストファイル(*.txt)"),
                                  QStringLiteral("すべてのファイル(*.*)")};
        dlg.setNameFilters(filters);
        dlg.setDirectory(folder);
        dlg.selectFile(QFileInfo(fileName).fileName());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return;
        fileName = dlg.selectedFiles().constFirst();
        if (!HasKnownFileExtension(fileName))
            fileName += filters.indexOf(dlg.selectedNameFilter()) == 1 ? QStringLiteral(".txt") : QStringLiteral(".sql");
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("ファイルを作成できません: ") + fileName + QStringLiteral("\r\n") + file.errorString());
    if (head) {
        const QDateTime now = QDateTime::currentDateTime();
        const QString header = QStringLiteral("-- ") +
                               FormatDateTimeText(G_DateTimeFormats.ShortDateFormat, now.date(), now.time()) +
                               QLatin1Char(' ') +
                               FormatDateTimeText(G_DateTimeFormats.LongTimeFormat, now.date(), now.time()) +
                               (After ? QStringLiteral(" 変更後ソース") : QStringLiteral(" 変更前ソース")) +
                               QStringLiteral("\r\n");
        file.write(GetTextEncoding().Encode(header));
    }
    const bool hasTable = ObjectType == otIndex || ObjectType == otConstraint;
    OutputScript(ObjectType, Database, ObjectName, file, QString(), QString(), hasTable ? TableName : QString());
    file.close();
}
