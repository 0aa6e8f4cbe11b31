#include "editors/table/tabledefinition.h"

#include "connections/dbversion.h"
#include "core/vlstrutil.h"
#include "sqltext/vlsqlparse.h"

#include <QRegularExpression>

TTableQueries TableQueries(int DBVerEx, bool IsTiDB, bool MariaDB)
{
    TTableQueries q;
    q.Table = IsTiDB ? QStringLiteral("select table_comment, tidb_pk_type from information_schema.tables "
                                      "where table_schema = :OWNER and table_name = :NAME")
                     : QStringLiteral("select table_comment from information_schema.tables "
                                      "where table_schema = :OWNER and table_name = :NAME");
    q.Column = QStringLiteral(
        "select column_name, column_type, is_nullable, column_default, extra, collation_name, null, "
        "column_comment, generation_expression from information_schema.columns "
        "where table_schema = :OWNER and table_name = :NAME order by ordinal_position");
    if (DBVerEx >= 80016) {
        // MySQL 8's catalog views stand on the data dictionary: a join reads no other schema.
        q.Const1 = QStringLiteral(
            "select t.constraint_name, t.constraint_type, c.check_clause, r.unique_constraint_schema, "
            "r.unique_constraint_name, r.referenced_table_name, r.update_rule, r.delete_rule, t.enforced "
            "from information_schema.table_constraints t "
            "left outer join information_schema.referential_constraints r "
            "on t.constraint_schema = r.constraint_schema and t.constraint_name = r.constraint_name "
            "left outer join information_schema.check_constraints c "
            "on t.constraint_schema = c.constraint_schema and t.constraint_name = c.constraint_name "
            "where t.table_schema = :OWNER and t.table_name = :NAME");
    } else {
        // The older catalog opens the tables of every database for a joined view; each view
        // filtered on its own schema and table columns reads only the one table.
        q.Const1 = QStringLiteral(
            "select constraint_name, constraint_type, null, null, null, null, null, null, 'YES' "
            "from information_schema.table_constraints "
            "where table_schema = :OWNER and table_name = :NAME");
        q.ConstForeign = QStringLiteral(
            "select constraint_name, unique_constraint_schema, unique_constraint_name, referenced_table_name, "
            "update_rule, delete_rule from information_schema.referential_constraints "
            "where constraint_schema = :OWNER and table_name = :NAME");
        if (MariaDB)
            q.ConstCheck = QStringLiteral(
                "select constraint_name, check_clause, level from information_schema.check_constraints "
                "where constraint_schema = :OWNER and table_name = :NAME");
    }
    QString visible;
    QString expression;
    if (DBVerEx >= 80013) {
        visible = QStringLiteral("is_visible");
        expression = QStringLiteral("expression");
    } else if (DBVerEx >= 80000) {
        visible = QStringLiteral("is_visible");
        expression = QStringLiteral("null");
    } else {
        visible = QStringLiteral("'YES'");
        expression = QStringLiteral("null");
    }
    q.Const2 = QStringLiteral("select index_schema, index_name, non_unique, index_type, %1, %2 "
                              "from information_schema.statistics "
                              "where table_schema = :OWNER and table_name = :NAME and seq_in_index = 1 "
                              "order by index_name")
                   .arg(visible, expression);
    q.Const3 = QStringLiteral("select trigger_schema, trigger_name from information_schema.triggers "
                              "where event_object_schema = :OWNER and event_object_table = :NAME "
                              "order by trigger_name");
    q.ConstRef = QStringLiteral("select constraint_schema, constraint_name "
                                "from information_schema.referential_constraints "
                                "where constraint_schema = :OWNER and referenced_table_name = :NAME");
    return q;
}

// MariaDB writes a literal default as an SQL string: quotes doubled, backslashes escaped.
static QString UnquoteMariaLiteral(const QString& S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 1; i + 1 < S.size(); ++i) {
        const QChar c = S[i];
        if (c == QLatin1Char('\'') && i + 2 < S.size() && S[i + 1] == QLatin1Char('\'')) {
            out += c;
            ++i;
        } else if (c == QLatin1Char('\\') && i + 2 < S.size()) {
            const QChar n = S[++i];
            switch (n.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case '0': out += QChar(0); break;
            case 'Z': out += QChar(0x1a); break;
            case 'b': out += QLatin1Char('\b'); break;
            default: out += n; break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

static bool IsQuotedLiteral(const QString& S)
{
    return S.size() >= 2 && S.startsWith(QLatin1Char('\'')) && S.endsWith(QLatin1Char('\''));
}

// current_timestamp, current_timestamp(), now() … with an optional precision: MySQL's
// CURRENT_TIMESTAMP or CURRENT_TIMESTAMP(n).
static bool TimestampFunction(const QString& S, QString& Out)
{
    static const QRegularExpression re(
        QStringLiteral("^(?:current_timestamp|now|localtime|localtimestamp)(?:\\((\\d*)\\))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(S.trimmed());
    if (!m.hasMatch())
        return false;
    const QString p = m.captured(1);
    Out = p.isEmpty() || p == QLatin1String("0") ? QStringLiteral("CURRENT_TIMESTAMP")
                                                   : QStringLiteral("CURRENT_TIMESTAMP(%1)").arg(p);
    return true;
}

// The update expression of extra ("on update current_timestamp()", "DEFAULT_GENERATED on
// update CURRENT_TIMESTAMP(3)"); empty when there is none.
static QString OnUpdateExpression(const QString& Extra)
{
    static const QRegularExpression re(QStringLiteral("on update (\\S+(?:\\(\\d*\\))?)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(Extra);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The update expression written so that it reads as SQL whatever the column's type:
// current_timestamp() or current_timestamp(n).
static QString OnUpdateSQL(const QString& Expression)
{
    QString ts;
    if (!TimestampFunction(Expression, ts))
        return Expression;
    const qsizetype open = ts.indexOf(QLatin1Char('('));
    return open < 0 ? QStringLiteral("current_timestamp()")
                    : QStringLiteral("current_timestamp") + ts.mid(open);
}

QString ColumnDefaultText(const QString& Default, const QString& Extra, bool MariaDB)
{
    // The value (null: no default) and whether it is a literal.
    QString value;
    bool literal = false;
    if (!Default.isNull()) {
        if (MariaDB) {
            if (Default.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                // no default
            } else if (IsQuotedLiteral(Default)) {
                value = UnquoteMariaLiteral(Default);
                literal = true;
            } else if (!TimestampFunction(Default, value)) {
                value = Default;
            }
        } else {
            value = Default;
            QString ts;
            literal = !TimestampFunction(Default, ts);
        }
    }
    const QString onUpdate = OnUpdateExpression(Extra);
    if (!onUpdate.isEmpty()) {
        QString head;
        if (value.isNull())
            head = QStringLiteral("NULL");
        else if (QString ts; TimestampFunction(value, ts))
            head = OnUpdateSQL(value);
        else if (literal)
            head = QuoteString(value);
        else
            head = value;
        return head + QStringLiteral(" on update ") + OnUpdateSQL(onUpdate);
    }
    if (literal && value.isEmpty())
        return QStringLiteral("''");
    return value;
}

QStringList ColumnRowCells(const TColumnRow& Row, bool InvisibleColumns, bool MariaDB)
{
    const QString* v = Row.Values;
    const QString extra = v[4];
    const QString e = extra.toLower();
    QStringList cells(10);
    cells[1] = v[0];
    const TDataType dt = ParseDataType(v[1]);
    cells[2] = dt.DataTypeName + (dt.IsUnsigned ? QStringLiteral(" unsigned") : QString())
               + (dt.IsZeroFill ? QStringLiteral(" zerofill") : QString());
    if (dt.HasLength && dt.HasScale)
        cells[3] = QString::number(dt.Precision) + QStringLiteral(", ") + QString::number(dt.Scale);
    else if (dt.HasLength)
        cells[3] = QString::number(dt.Precision);
    else
        cells[3] = dt.Collection;
    cells[4] = v[2] == QLatin1String("NO") ? QStringLiteral("1") : QString();
    const QString def = ColumnDefaultText(v[3], extra, MariaDB);
    if (!def.isNull())
        cells[5] = def;
    else if (e.contains(QLatin1String("auto_increment")))
        cells[5] = extra;
    else if (e.contains(QLatin1String("stored generated")) || e.contains(QLatin1String("virtual generated")))
        cells[5] = v[8];
    if (e.contains(QLatin1String("virtual generated")))
        cells[6] = QStringLiteral("virtual");
    else if (e.contains(QLatin1String("stored generated")))
        cells[6] = QStringLiteral("stored");
    cells[7] = v[5];
    if (InvisibleColumns)
        cells[8] = e.contains(QLatin1String("invisible")) ? QString() : QStringLiteral("1");
    cells[9] = v[7];
    return cells;
}

bool HasInvisibleColumns(int DBVerEx, const QString& VersionText)
{
    // MariaDB has had them since 10.3 under the same keyword, while its gate number stays 5.7's.
    if (VersionTextIsMariaDB(VersionText))
        return ParseDBVersion(VersionText).DBVerEx >= 100300;
    return DBVerEx >= 80023;
}
