#include "admin/tbsscript.h"

#include "core/vlstrutil.h"

#include <algorithm>
#include <cmath>
#include <limits>

ETbsConvertError::ETbsConvertError(const QString& Text)
    : std::runtime_error(QStringLiteral("'%1' は有効な整数値ではありません。").arg(Text).toStdString())
{
}

const QStringList& TbsSizeUnits()
{
    static const QStringList units{QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
                                   QStringLiteral("TB")};
    return units;
}

const QStringList& TbsAutoExtendItems()
{
    static const QStringList items = [] {
        QStringList list{QStringLiteral("0")};
        for (int mb = 4; mb <= 64; mb += 4)
            list << QString::number(mb) + QLatin1Char('M');
        return list;
    }();
    return items;
}

static int ReadInt32(const QString& Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    if (!ok)
        throw ETbsConvertError(Text);
    return n;
}

qint64 SizeMultiplier(const QString& Number, int Unit)
{
    const qint64 n = ReadInt32(Number);
    qint64 factor = 1;
    for (int i = 0; i < Unit; ++i)
        factor *= 1024;
    qint64 bytes = 0;
    if (__builtin_mul_overflow(n, factor, &bytes))
        throw ETbsConvertError(Number);
    return bytes;
}

int TbsAutoExtendIndex(const QString& Text)
{
    if (Text.contains(QLatin1String("0 bytes")))
        return 0;
    if (Text.isEmpty())
        return -2;
    QString mib = Text;
    mib.remove(QStringLiteral(".00 MiB"));
    const int index = ReadInt32(mib) / 4;
    return index >= 0 && index < TbsAutoExtendItems().size() ? index : -1;
}

QString TbsDefinitionQuery(int DBVerEx)
{
    QString q;
    q += QStringLiteral(" select distinct a.tablespace_name");
    q += QStringLiteral("       ,case b.space_type ");
    q += QStringLiteral("            when 'General' then 'General' ");
    q += QStringLiteral("            when 'Undo' then 'Undo' ");
    q += QStringLiteral("            when 'Single' then 'Single' ");
    q += QStringLiteral("            else a.file_type ");
    q += QStringLiteral("        end");
    q += QStringLiteral("       ,a.engine");
    q += QStringLiteral("       ,a.status");
    q += QStringLiteral("       ,a.logfile_group_name");
    q += DBVerEx < 80014 ? QStringLiteral("       ,''") : QStringLiteral("       ,b.state");
    q += QStringLiteral("       ,a.extent_size");
    q += QStringLiteral("       ,a.initial_size");
    q += DBVerEx < 80023 ? QStringLiteral("       ,sys.format_bytes(a.autoextend_size)")
                         : QStringLiteral("       ,FORMAT_BYTES(b.autoextend_size)");
    q += QStringLiteral("       ,case b.zip_page_size ");
    q += QStringLiteral("            when 0 then b.page_size ");
    q += QStringLiteral("            else b.zip_page_size ");
    q += QStringLiteral("        end");
    q += DBVerEx < 80013 ? QStringLiteral("       ,'N'") : QStringLiteral("       ,ifnull(b.encryption, 'N') ");
    q += QStringLiteral("   from information_schema.files a");
    q += DBVerEx < 80000
             ? QStringLiteral("   left join information_schema.innodb_sys_tablespaces b on a.tablespace_name = b.name")
             : QStringLiteral("   left join information_schema.innodb_tablespaces b on a.tablespace_name = b.name");
    q += QStringLiteral("  where a.tablespace_name = :NAME_INNO");
    q += QStringLiteral("    and a.engine = 'InnoDB'");
    q += QStringLiteral("  union ");
    q += QStringLiteral(" select distinct a.tablespace_name");
    q += QStringLiteral("       ,a.file_type");
    q += QStringLiteral("       ,a.engine");
    q += QStringLiteral("       ,a.status");
    q += QStringLiteral("       ,a.logfile_group_name");
    q += QStringLiteral("       ,''");
    q += QStringLiteral("       ,a.extent_size");
    q += QStringLiteral("       ,a.initial_size");
    q += QStringLiteral("       ,a.autoextend_size");
    q += QStringLiteral("       ,''");
    q += QStringLiteral("       ,''");
    q += QStringLiteral("   from information_schema.files a");
    q += QStringLiteral("  where a.tablespace_name = :NAME_EXTRA");
    q += QStringLiteral("    and a.engine <>'InnoDB'");
    return q;
}

QString TbsFileQuery()
{
    return QStringLiteral("select file_name from information_schema.files where tablespace_name = :NAME ");
}

QString TbsFreeSpaceQuery(int DBVerEx)
{
    QString q;
    q += QStringLiteral(" select a.file_name");
    q += QStringLiteral("       ,ifnull(b.file_size - b.allocated_size, 0) ");
    q += QStringLiteral("       ,a.engine");
    q += QStringLiteral("   from information_schema.files a");
    q += DBVerEx < 80000
             ? QStringLiteral("  inner join information_schema.innodb_sys_tablespaces b on a.tablespace_name = b.name")
             : QStringLiteral("  inner join information_schema.innodb_tablespaces b on a.tablespace_name = b.name");
    q += QStringLiteral("  where a.tablespace_name = :NAME_INNO");
    q += QStringLiteral("    and a.engine = 'InnoDB'");
    q += QStringLiteral("  union ");
    q += QStringLiteral(" select a.file_name");
    q += QStringLiteral("       ,ifnull(a.free_extents*a.extent_size, 0) ");
    q += QStringLiteral("       ,a.engine");
    q += QStringLiteral("   from information_schema.files a");
    q += QStringLiteral("  where a.tablespace_name = :NAME_EXTRA");
    q += QStringLiteral("    and a.engine <>'InnoDB'");
    return q;
}

QString TbsLogFileQuery()
{
    return QStringLiteral("select distinct logfile_group_name from information_schema.files");
}

QString TbsStatementsRefusal(bool MariaDB)
{
    return MariaDB ? QStringLiteral("MariaDB ではテーブルスペースを作成・変更・削除できません "
                                    "(CREATE / ALTER / DROP TABLESPACE がありません)。")
                   : QString();
}

TBeforeOptions TbsBeforeOptions(const TTbsDef& Def)
{
    TBeforeOptions b;
    b.AutoExtendSize = Def.AutoExtend;
    b.Active = Def.Active;
    b.Encryption = Def.Encryption;
    b.InitialSize = Def.InitialSize;
    for (const QString& file : Def.DataFiles)
        if (!file.isEmpty())
            b.DataFiles << file;
    return b;
}

// A size clause: its byte count, or nothing when the box is empty or the count is 0.
static void AddSize(QStringList& SQL, const QString& Clause, const QString& Number, int Unit)
{
    if (Number.isEmpty())
        return;
    const qint64 bytes = SizeMultiplier(Number, Unit);
    if (bytes != 0)
        SQL << Clause + QString::number(bytes);
}

static QString AlterLine(const TTbsDef& Def)
{
    return (Def.Undo ? QStringLiteral("alter undo tablespace ") : QStringLiteral("alter tablespace "))
         + QuoteIdentifierIfNeeded(Def.Name);
}

QStringList BuildTbsCreateScript(const TTbsDef& Def, const TTbsServer& Server)
{
    QStringList sql;
    sql << (Def.Undo ? QStringLiteral("create undo tablespace ") : QStringLiteral("create tablespace "))
               + QuoteIdentifierIfNeeded(Def.Name);
    const QString first = Def.DataFiles.value(0);
    if (!first.isEmpty())
        sql << QStringLiteral("add datafile ") + QuoteString(first, Server.BackslashEscapes);
    if (!Def.AutoExtend.isEmpty() && Def.AutoExtend != QLatin1String("0"))
        sql << QStringLiteral("autoextend_size=") + Def.AutoExtend;
    if (Def.Engine == teInnoDB) {
        AddSize(sql, QStringLiteral("file_block_size="), Def.FileBlock, Def.FileBlockUnit);
        // CREATE UNDO TABLESPACE has no ENCRYPTION clause.
        if (Def.Encryption && !Def.Undo)
            sql << QStringLiteral("encryption='Y'");
    } else {
        if (!Def.LogFileGroup.isEmpty())
            sql << QStringLiteral("use logfile group ") + QuoteIdentifierIfNeeded(Def.LogFileGroup);
        AddSize(sql, QStringLiteral("extent_size="), Def.ExtentSize, Def.ExtentUnit);
        AddSize(sql, QStringLiteral("initial_size="), Def.InitialSize, Def.InitialUnit);
    }
    sql << QStringLiteral("engine=") + Def.EngineText;
    sql << QStringLiteral(";");
    for (qsizetype i = 1; i < Def.DataFiles.size(); ++i) {
        if (Def.DataFiles[i].isEmpty())
            continue;
        sql << AlterLine(Def) << QStringLiteral("add datafile ") + QuoteString(Def.DataFiles[i], Server.BackslashEscapes);
        if (Server.EngineClause())
            sql << QStringLiteral("engine=") + Def.EngineText;
        sql << QStringLiteral(";");
    }
    return sql;
}

QStringList BuildTbsAlterScript(const TTbsDef& Def, const TBeforeOptions& Before, const TTbsChanged& Changed,
                                const TTbsServer& Server)
{
    QStringList sql;
    if (Def.Engine == teInnoDB) {
        QStringList clauses;
        if (Changed.AutoExtend && Def.AutoExtend != Before.AutoExtendSize)
            clauses << QStringLiteral(" autoextend_size=") + Def.AutoExtend;
        if (Changed.Active)
            clauses << (Def.Active ? QStringLiteral("set active") : QStringLiteral("set inactive"));
        if (Changed.Encryption)
            clauses << (Def.Encryption ? QStringLiteral("encryption='Y'") : QStringLiteral("encryption='N'"));
        // The engine clause alone changes nothing, and from 8.4 the bare statement is an error.
        if (clauses.isEmpty())
            return sql;
        sql << AlterLine(Def) << clauses;
        if (Server.EngineClause())
            sql << QStringLiteral("engine=") + Def.EngineText;
        sql << QStringLiteral(";");
        return sql;
    }
    if (!Changed.DataFiles)
        return sql;
    QStringList rows;
    for (const QString& file : Def.DataFiles)
        if (!file.isEmpty())
            rows << file;
    for (const QString& file : Before.DataFiles) {
        if (rows.contains(file))
            continue;
        sql << AlterLine(Def) << QStringLiteral("drop datafile ") + QuoteString(file, Server.BackslashEscapes);
        if (Server.EngineClause())
            sql << QStringLiteral("engine=") + Def.EngineText;
        sql << QStringLiteral(";");
    }
    for (const QString& file : rows) {
        if (Before.DataFiles.contains(file))
            continue;
        sql << AlterLine(Def) << QStringLiteral("add datafile ") + QuoteString(file, Server.BackslashEscapes);
        if (Changed.InitialSize && Def.InitialSize != Before.InitialSize)
            sql << QStringLiteral("initial_size=") + QString::number(SizeMultiplier(Def.InitialSize, Def.InitialUnit));
        if (Server.EngineClause())
            sql << QStringLiteral("engine=") + Def.EngineText;
        sql << QStringLiteral(";");
    }
    return sql;
}

QString TbsDropStatement(const QString& Name, bool Undo, const QString& EngineText, const TTbsServer& Server)
{
    QString sql = (Undo ? QStringLiteral("drop undo tablespace ") : QStringLiteral("drop tablespace "))
                + QuoteIdentifierIfNeeded(Name);
    if (Server.EngineClause())
        sql += QStringLiteral(" engine=") + EngineText;
    return sql;
}

QString FormatNumberN(double Value, int Decimals, int Width)
{
    QString text = QString::number(std::fabs(Value), 'f', Decimals);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    const bool negative = Value < 0 && std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    text = (negative ? QStringLiteral("-") : QString()) + whole + fraction;
    return text.rightJustified(Width, QLatin1Char(' '));
}
