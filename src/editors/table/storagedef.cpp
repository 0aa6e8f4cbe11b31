#include "editors/table/storagedef.h"

#include "core/vlstrutil.h"

#include <QRegularExpression>

namespace {

struct TKindRow {
    const char16_t* Caption;
    const char* Method;
    const char* SubMethod;
};

// Indexed by TStorageType.
const TKindRow s_kinds[StorageTypeCount] = {
    {u"標準", "", ""},
    {u"ハッシュパーティション", "hash", ""},
    {u"リニアハッシュパーティション", "linear hash", ""},
    {u"キーパーティション", "key", ""},
    {u"リニアキーパーティション", "linear key", ""},
    {u"レンジパーティション", "range", ""},
    {u"リストパーティション", "list", ""},
    {u"レンジ・ハッシュパーティション", "range", "hash"},
    {u"レンジ・リニアハッシュパーティション", "range", "linear hash"},
    {u"レンジ・キーパーティション", "range", "key"},
    {u"レンジ・リニアキーパーティション", "range", "linear key"},
    {u"リスト・ハッシュパーティション", "list", "hash"},
    {u"リスト・リニアハッシュパーティション", "list", "linear hash"},
    {u"リスト・キーパーティション", "list", "key"},
    {u"リスト・リニアキーパーティション", "list", "linear key"},
};

QString CommentText(const QString& Comment, bool Write, bool BackslashEscapes)
{
    if (Comment.isEmpty() && !Write)
        return QString();
    return QStringLiteral(" comment = ") + QuoteString(Comment, BackslashEscapes);
}

}  // namespace

QString StorageTypeCaption(TStorageType Kind)
{
    return QString::fromUtf16(s_kinds[Kind].Caption);
}

TStorageType StorageTypeOfCaption(const QString& Caption)
{
    for (int i = 0; i < StorageTypeCount; ++i)
        if (Caption == QString::fromUtf16(s_kinds[i].Caption))
            return TStorageType(i);
    return ptNormal;
}

std::pair<QString, QString> StorageMethodWords(TStorageType Kind)
{
    return {QString::fromLatin1(s_kinds[Kind].Method), QString::fromLatin1(s_kinds[Kind].SubMethod)};
}

TStorageType StorageTypeOfMethods(const QString& Method, const QString& SubMethod)
{
    const QString m = Method.trimmed().toLower();
    const QString s = SubMethod.trimmed().toLower();
    if (m.isEmpty())
        return ptNormal;
    for (int i = ptHash; i < StorageTypeCount; ++i)
        if (m == QLatin1String(s_kinds[i].Method) && s == QLatin1String(s_kinds[i].SubMethod))
            return TStorageType(i);
    // A subpartition method the list does not hold leaves the partition method's own kind.
    if (m == QLatin1String("range"))
        return ptRange;
    if (m == QLatin1String("list"))
        return ptList;
    return ptNormal;
}

bool IsHashKeyKind(TStorageType Kind)
{
    return Kind >= ptHash && Kind <= ptLinearKey;
}

bool IsRangeKind(TStorageType Kind)
{
    return Kind == ptRange || (Kind >= ptSubRangeHash && Kind <= ptSubRangeLinearKey);
}

bool IsListKind(TStorageType Kind)
{
    return Kind == ptList || (Kind >= ptSubListHash && Kind <= ptSubListLinearKey);
}

bool IsSubPartitionKind(TStorageType Kind)
{
    return Kind >= ptSubRangeHash;
}

QString CharsetOfCreateTable(const QString& CreateText)
{
    static const QString key = QStringLiteral("DEFAULT CHARSET=");
    const qsizetype at = CreateText.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype from = at + key.size();
    qsizetype to = from;
    // A line break ends the name as a blank does: MariaDB writes the partition clause on the
    // next line, straight after the character set.
    while (to < CreateText.size() && !CreateText.at(to).isSpace())
        ++to;
    return CreateText.mid(from, to - from).toLower();
}

QString PartitionClauseOfCreateTable(const QString& CreateText)
{
    // The clause starts a line of its own (MariaDB: " PARTITION BY", MySQL: "/*!50100 PARTITION
    // BY"); a column comment holding the words cannot, since line breaks in it are escaped.
    static const QRegularExpression start(QStringLiteral("\\n\\s*(/\\*!\\d+\\s*)?(PARTITION BY\\b)"));
    QRegularExpressionMatch last;
    for (auto it = start.globalMatch(CreateText); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return QString();
    QString clause = CreateText.mid(last.capturedStart(2)).trimmed();
    if (last.capturedLength(1) > 0 && clause.endsWith(QLatin1String("*/")))
        clause = clause.chopped(2).trimmed();
    return clause;
}

TStatsOptions StatsOfCreateOptions(const QString& CreateOptions)
{
    TStatsOptions stats;
    const auto firstAfter = [&](const QString& key) -> QString {
        const qsizetype at = CreateOptions.indexOf(key, 0, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        const qsizetype from = at + key.size();
        qsizetype to = CreateOptions.indexOf(u' ', from);
        return CreateOptions.mid(from, to < 0 ? -1 : to - from);
    };
    stats.Persistent = firstAfter(QStringLiteral("STATS_PERSISTENT=")).startsWith(u'1');
    stats.AutoRecalc = firstAfter(QStringLiteral("STATS_AUTO_RECALC=")).startsWith(u'1');
    bool ok = false;
    const int pages = firstAfter(QStringLiteral("STATS_SAMPLE_PAGES=")).toInt(&ok);
    stats.SamplePages = ok ? pages : 0;
    return stats;
}

QStringList StorageOptionLines(const TStorageOptions& Options)
{
    QStringList lines;
    lines << QStringLiteral("engine = ") + Options.Engine;
    lines << QStringLiteral("character set = ") + Options.Charset;
    if (!Options.Collation.isEmpty())
        lines << QStringLiteral("collate = ") + Options.Collation;
    lines << QStringLiteral("key_block_size = ") + Options.KeyBlockSize;
    if (!Options.RowFormat.isEmpty() && Options.WriteRowFormat)
        lines << QStringLiteral("row_format = ") + Options.RowFormat;
    if (Options.InnoDB) {
        if (Options.WriteStatsPersistent)
            lines << QStringLiteral("stats_persistent = ") + (Options.StatsPersistent ? u'1' : u'0');
        if (Options.WriteStatsAutoRecalc)
            lines << QStringLiteral("stats_auto_recalc = ") + (Options.StatsAutoRecalc ? u'1' : u'0');
        if (!Options.StatsSamplePages.isEmpty())
            lines << QStringLiteral("stats_sample_pages = ") + QString::number(Options.StatsSamplePages.toInt());
    }
    return lines;
}

QStringList PartitionClauseLines(TStorageType Kind, const QString& Expression, const QString& SubExpression,
                                 const std::vector<TPartitionLine>& Partitions,
                                 const std::vector<TSubPartitionLine>& SubPartitions, bool BackslashEscapes)
{
    QStringList lines;
    if (Kind == ptNormal)
        return lines;
    const auto [method, subMethod] = StorageMethodWords(Kind);
    lines << QStringLiteral("partition by ") + method
                 + (Expression.isEmpty() ? QString() : u'(' + Expression + u')');
    if (!subMethod.isEmpty())
        lines << QStringLiteral("subpartition by ") + subMethod
                     + (SubExpression.isEmpty() ? QString() : u'(' + SubExpression + u')');
    lines << QStringLiteral("(");
    bool any = false;
    for (const TPartitionLine& p : Partitions) {
        if (p.Name.isEmpty())
            continue;
        any = true;
        QString line = QStringLiteral("    partition ") + QuoteIdentifierIfNeeded(p.Name);
        if (method == QLatin1String("range"))
            line += QStringLiteral(" values less than (") + p.Bound + u')';
        else if (method == QLatin1String("list"))
            line += QStringLiteral(" values in (") + p.Bound + u')';
        line += CommentText(p.Comment, p.WriteComment, BackslashEscapes);
        QStringList subs;
        if (!subMethod.isEmpty())
            for (const TSubPartitionLine& s : SubPartitions)
                if (s.Partition == p.Name)
                    subs << QStringLiteral("        subpartition ") + QuoteIdentifierIfNeeded(s.Name)
                                + CommentText(s.Comment, s.WriteComment, BackslashEscapes) + u',';
        if (subs.isEmpty()) {
            lines << line + u',';
            continue;
        }
        subs.last().chop(1);
        lines << line << QStringLiteral("    (") << subs << QStringLiteral("    ),");
    }
    if (any)
        lines.last().chop(1);
    lines << QStringLiteral(")");
    return lines;
}
