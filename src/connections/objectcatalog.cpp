/*
 * Turns an object search into information_schema statements, and the records they return into list
 * rows. BuildSchemaClause makes the comparison that BuildObjectListSQL places after a schema
 * column, and ObjectListLayout describes the columns for the same type and detail flag. The parts
 * are tied together by field position alone: a record holds type, name, schema and type again,
 * then the fields of its kind. A change to a select list therefore has to be matched in
 * ObjectListLayout, ObjectRowFromRecord and ParentTableSubItem.
 */
#include "connections/objectcatalog.h"

#include "core/tabletypes.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"

#include <QLocale>

static QString Q(const TSqlQuote& Quote, const QString& S)
{
    return Quote ? Quote(S) : QuoteString(S);
}

// Returns an operator with its operand, to be put straight after a column name. Schema "sales"
// gives an equality test, "%" gives like, and "%" with Disp 2 and a list of names gives in (...).
// A pattern such as "s%" is no wildcard here: it is compared as a literal name.
QString BuildSchemaClause(const QString& Schema, int Disp, const QStringList& Shown,
                          const TSqlQuote& Quote)
{
    if (Schema == QLatin1String("%")) {
        // An empty list falls through to like, since SQL has no empty in ().
        if (Disp == 2 && !Shown.isEmpty()) {
            // The names compared by their bytes: the catalog's case-blind IN would take
            // `Sales` for `sales`, and of both spelled in the list keep one. Each value goes
            // to the catalog's own character set first, whatever the session's is.
            QStringList quoted;
            for (const QString& name : Shown)
                quoted << QStringLiteral("binary convert(") + Q(Quote, name) + QStringLiteral(" using utf8mb3)");
            return QStringLiteral("in (") + quoted.join(QLatin1Char(',')) + QStringLiteral(")");
        }
        return QStringLiteral("like ") + Q(Quote, Schema);
    }
    return QStringLiteral("= ") + Q(Quote, Schema);
}

// S has to be a finished operator and operand, as BuildSchemaClause returns it, and goes in as it
// stands, while the name and type pass through Q. A type that names no single kind falls through
// to the union at the end. No statement has an order by, so the row order is up to the server.
QString BuildObjectListSQL(const QString& S, const QString& NamePattern, const QString& TypeName,
                           bool Detailed, const TObjectListServer& Server, const TSqlQuote& Quote)
{
    // Upper case here and in the upper(...) of the statements makes the name search ignore case.
    const QString N = Q(Quote, NamePattern.toUpper());
    const QString T = Q(Quote, TypeName.toUpper());
    // Text for the clustered marker of a constraint. On TiDB it reads the joined tables row, so a
    // statement using it needs the aliases c and pt; elsewhere it is a constant, which keeps the
    // number of fields the same. Constraints other than the primary key are nonclustered in both
    // cases.
    const QString PK = Server.IsTiDB
        ? QStringLiteral("case when c.constraint_type = 'PRIMARY KEY' then pt.tidb_pk_type else 'nonclustered' end")
        : QStringLiteral("'nonclustered'");
    // The same marker for an index, under alias i; the index of a primary key has the fixed name
    // PRIMARY.
    const QString IX = Server.IsTiDB
        ? QStringLiteral("case when i.index_name = 'PRIMARY' then pt.tidb_pk_type else 'nonclustered' end")
        : QStringLiteral("'nonclustered'");
    const QString type = TypeName.toUpper();
    // Texts of the list, passed as values so that a session whose character set has no kanji
    // still gets a statement it can send.
    const QString No = Q(Quote, QStringLiteral("不可"));
    const QString Yes = Q(Quote, QStringLiteral("可能"));
    // Indexes, triggers and constraints are picked by their table's schema, the column the
    // server finds tables by (it is always the object's own schema): on any other column the
    // server opens every table it has, and waits on one that another session is creating or
    // altering anywhere on the server.

    if (type == QLatin1String("TABLE")) {
        const QString head = Detailed
            ? QStringLiteral("select 'TABLE', table_name, table_schema, 'TABLE', engine, data_free, data_length, table_rows, avg_row_length, table_collation, create_options, table_comment from information_schema.tables where table_schema ")
            : QStringLiteral("select 'TABLE', table_name, table_schema, 'TABLE', create_time, update_time, table_comment from information_schema.tables where table_schema ");
        return head + S + QStringLiteral(" and table_type in (") + TableTypesSQL(Server.MariaDB) + u')' +
               QStringLiteral(" and upper(table_name) like ") + N;
    }
    if (type == QLatin1String("VIEW")) {
        // The detailed form joins views for the check option and updatability. Comparing with
        // binary keeps apart two views whose names differ in case alone.
        if (Detailed)
            // views.is_updatable holds 'YES' or 'NO'.
            return QStringLiteral("select 'VIEW', t.table_name, t.table_schema, 'VIEW', v.check_option, case when v.is_updatable = 'NO' then ") + No + QStringLiteral(" else ") + Yes + QStringLiteral(" end as is_updatable, v.collation_connection from information_schema.tables t inner join information_schema.views v on binary t.table_schema = binary v.table_schema and binary t.table_name = binary v.table_name and t.table_type = 'VIEW'  where t.table_schema ") +
                   S + QStringLiteral(" and t.table_type = 'VIEW'") +
                   QStringLiteral(" and upper(t.table_name) like ") + N;
        return QStringLiteral("select 'VIEW', table_name, table_schema, 'VIEW', create_time, update_time from information_schema.tables where table_schema ") +
               S + QStringLiteral(" and table_type = 'VIEW'") + QStringLiteral(" and upper(table_name) like ") + N;
    }
    // statistics has one row per indexed column, so an index on (a, b) appears with seq_in_index 1
    // and 2; keeping 1 leaves one row per index. The outer join keeps an index whose tables row is
    // not found.
    if (type == QLatin1String("INDEX")) {
        if (Detailed)
            return QStringLiteral("select 'INDEX', i.index_name, i.index_schema, 'INDEX', i.index_type, i.table_name, i.table_schema, case when i.non_unique = 0 then ") + No + QStringLiteral(" else ") + Yes + QStringLiteral(" end non_unique, i.comment, i.index_comment, ") +
                   IX + QStringLiteral(" from information_schema.statistics i") +
                   QStringLiteral(" left outer join information_schema.tables pt ") +
                   QStringLiteral(" on binary i.table_schema = binary pt.table_schema and binary i.table_name = binary pt.table_name ") +
                   QStringLiteral(" where i.table_schema ") + S + QStringLiteral(" and upper(i.index_name) like ") +
                   N + QStringLiteral(" and i.seq_in_index = 1");
        // The constant 'ENABLED' fills field 7, which puts the marker in field 8, where
        // ObjectRowFromRecord looks for it in an INDEX record.
        return QStringLiteral("select 'INDEX', i.index_name, i.index_schema, 'INDEX', i.index_type, i.table_name, i.table_schema, 'ENABLED', ") +
               IX + QStringLiteral(" from information_schema.statistics i ") +
               QStringLiteral(" left outer join information_schema.tables pt ") +
               QStringLiteral(" on binary i.table_schema = binary pt.table_schema and binary i.table_name = binary pt.table_name") +
               QStringLiteral(" where i.table_schema ") + S + QStringLiteral(" and upper(i.index_name) like ") +
               N + QStringLiteral(" and i.seq_in_index = 1");
    }
    if (type == QLatin1String("TRIGGER")) {
        const QString head = Detailed
            ? QStringLiteral("select 'TRIGGER', trigger_name, trigger_schema, 'TRIGGER', action_timing, event_manipulation,event_object_table, event_object_schema, collation_connection  from information_schema.triggers where event_object_schema ")
            : QStringLiteral("select 'TRIGGER', trigger_name, trigger_schema, 'TRIGGER', event_manipulation,event_object_table, event_object_schema, 'ENABLED'  from information_schema.triggers where event_object_schema ");
        return head + S + QStringLiteral(" and upper(trigger_name) like ") + N;
    }
    if (type == QLatin1String("CONSTRAINT")) {
        QString head;
        // The enforced column is read from DBVerEx 80016 up; below that a constant stands in the
        // same field. Detailed is not consulted, and ObjectListLayout likewise has one layout for
        // constraints.
        if (Server.DBVerEx >= 80016)
            head = QStringLiteral("select 'CONSTRAINT', c.constraint_name, c.constraint_schema, 'CONSTRAINT', case when c.enforced = 'YES' then 'ENABLED' else 'DISABLED' end as enforced, c.constraint_type, c.table_name, c.table_schema, ") +
                   PK + QStringLiteral(" from information_schema.table_constraints c");
        else
            head = QStringLiteral("select 'CONSTRAINT', c.constraint_name, c.constraint_schema, 'CONSTRAINT', 'ENABLED' as enforced, c.constraint_type, c.table_name, c.table_schema, ") +
                   PK + QStringLiteral(" from information_schema.table_constraints c ");
        return head + QStringLiteral(" left outer join information_schema.tables pt ") +
               QStringLiteral(" on binary c.table_schema = binary pt.table_schema and binary c.table_name = binary pt.table_name") +
               QStringLiteral(" where c.table_schema ") + S + QStringLiteral(" and upper(c.constraint_name) like ") + N;
    }
    // Both kinds come from one catalog table, so T picks the wanted one; in the detailed form
    // dtd_identifier is the return type of a function.
    if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION")) {
        const QString head = Detailed
            ? QStringLiteral("select upper(routine_type), routine_name, routine_schema, upper(routine_type), dtd_identifier, sql_data_access, collation_connection, routine_comment from information_schema.routines where routine_schema ")
            : QStringLiteral("select upper(routine_type), routine_name, routine_schema, upper(routine_type), created, last_altered, routine_comment from information_schema.routines where routine_schema ");
        return head + S + QStringLiteral(" and upper(routine_name) like ") + N +
               QStringLiteral(" and routine_type like ") + T;
    }

    // Each part yields ten fields, padded with null, as a union needs equal counts: 4 is the
    // parent table, 5 and 6 the times, 7 the comment, 8 the clustered marker and 9 the constraint
    // type. T still filters the routines, so they appear when TypeName is a pattern such as "%"
    // that matches routine_type; the other parts ignore it.
    const QStringList parts{
        QStringLiteral("select 'TABLE', table_name, table_schema, 'TABLE', null, create_time, update_time, table_comment, null, null from information_schema.tables where table_schema ") +
            S + QStringLiteral(" and table_type in (") + TableTypesSQL(Server.MariaDB) + u')' +
            QStringLiteral(" and upper(table_name) like ") + N,
        QStringLiteral("select 'VIEW', table_name, table_schema, 'VIEW', null, create_time, update_time, null, null, null") +
            QStringLiteral(" from information_schema.tables where table_schema ") + S +
            QStringLiteral(" and table_type = 'VIEW'") + QStringLiteral(" and upper(table_name) like ") + N,
        QStringLiteral("select upper(routine_type), routine_name, routine_schema, upper(routine_type), null") +
            QStringLiteral(", created, last_altered, routine_comment, null, null") +
            QStringLiteral(" from information_schema.routines where routine_schema ") + S +
            QStringLiteral(" and upper(routine_name) like ") + N + QStringLiteral(" and routine_type like ") + T,
        QStringLiteral("select 'INDEX', i.index_name, i.index_schema, 'INDEX', i.table_name, null, null, i.index_comment,") +
            IX + QStringLiteral(", null") + QStringLiteral(" from information_schema.statistics i ") +
            QStringLiteral(" left outer join information_schema.tables pt ") +
            QStringLiteral(" on binary i.table_schema = binary pt.table_schema and binary i.table_name = binary pt.table_name") +
            QStringLiteral(" where i.table_schema ") + S + QStringLiteral(" and upper(i.index_name) like ") + N +
            QStringLiteral(" and i.seq_in_index = 1"),
        QStringLiteral("select 'CONSTRAINT', c.constraint_name, c.constraint_schema, 'CONSTRAINT', c.table_name") +
            QStringLiteral(", null, null, null, ") + PK + QStringLiteral(", c.constraint_type") +
            QStringLiteral(" from information_schema.table_constraints c") +
            QStringLiteral(" left outer join information_schema.tables pt") +
            QStringLiteral(" on binary c.table_schema = binary pt.table_schema and binary c.table_name = binary pt.table_name") +
            QStringLiteral(" where c.table_schema ") + S + QStringLiteral(" and upper(c.constraint_name) like ") + N,
        QStringLiteral("select 'TRIGGER', trigger_name, trigger_schema, 'TRIGGER', event_object_table, null, null, null, null, null") +
            QStringLiteral(" from information_schema.triggers where event_object_schema ") + S +
            QStringLiteral(" and upper(trigger_name) like ") + N,
    };
    // Each part's rows are distinct already; a distinct union would compare the names under
    // the catalog's case-blind collation and merge `CaseT` with `caset` on a server that keeps
    // case.
    return parts.join(QStringLiteral(" union all "));
}

// The three leading columns stand for record fields 1 to 3, so the first further column shows
// field 4. The prefix is the name that ObjectRowFromRecord and ParentTableSubItem compare their
// Layout argument with.
static TObjectListLayout MakeLayout(const QString& prefix, const QList<TObjectListColumn>& further)
{
    TObjectListLayout layout;
    layout.Prefix = prefix;
    layout.Columns = {{QStringLiteral("オブジェクト名"), 160, false},
                      {QStringLiteral("データベース"), 100, false},
                      {QStringLiteral("タイプ"), 100, false}};
    layout.Columns += further;
    return layout;
}

// Column n shows record field n + 1, counting from 0, since field 0 holds the type and has no
// column. In DTABLE, for example, the engine is column 3 and field 4. Trailing fields may go
// without a column, such as the clustered marker in field 8 of an INDEX record.
TObjectListLayout ObjectListLayout(const QString& TypeName, bool Detailed)
{
    const QString type = TypeName.toUpper();
    const TObjectListColumn created{QStringLiteral("作成日時"), 160, false};
    const TObjectListColumn changed{QStringLiteral("更新日時"), 160, false};
    const TObjectListColumn comment{QStringLiteral("コメント"), 200, false};
    const TObjectListColumn collation{QStringLiteral("照合順序"), 100, false};
    const TObjectListColumn table{QStringLiteral("テーブル名"), 160, false};
    const TObjectListColumn owner{QStringLiteral("テーブル所有者"), 120, false};
    if (type == QLatin1String("CONSTRAINT"))
        return MakeLayout(QStringLiteral("DCONSTRAINT"),
                          {{QStringLiteral("状態"), 70, false}, {QStringLiteral("制約種別"), 140, false}, table, owner});
    if (type == QLatin1String("TABLE"))
        return Detailed ? MakeLayout(QStringLiteral("DTABLE"),
                                     {{QStringLiteral("ストレージエンジン"), 140, false},
                                      {QStringLiteral("空き領域"), 70, true},
                                      {QStringLiteral("使用領域"), 70, true},
                                      {QStringLiteral("行数"), 70, true},
                                      {QStringLiteral("REC長"), 70, true},
                                      collation,
                                      {QStringLiteral("オプション"), 140, false},
                                      comment})
                        : MakeLayout(QStringLiteral("TABLE"), {created, changed, comment});
    if (type == QLatin1String("VIEW"))
        return Detailed ? MakeLayout(QStringLiteral("DVIEW"),
                                     {{QStringLiteral("CHECK OPTION"), 100, false},
                                      {QStringLiteral("更新可否"), 70, false},
                                      collation})
                        : MakeLayout(QStringLiteral("VIEW"), {created, changed});
    const TObjectListColumn indexType{QStringLiteral("インデックス種別"), 140, false};
    if (type == QLatin1String("INDEX"))
        return Detailed ? MakeLayout(QStringLiteral("DINDEX"),
                                     {indexType, table, owner,
                                      {QStringLiteral("重複可否"), 80, false},
                                      {QStringLiteral("オプション"), 140, false},
                                      comment})
                        : MakeLayout(QStringLiteral("INDEX"), {indexType, table, owner});
    const TObjectListColumn triggerType{QStringLiteral("トリガー種別"), 140, false};
    if (type == QLatin1String("TRIGGER"))
        return Detailed ? MakeLayout(QStringLiteral("DTRIGGER"),
                                     {triggerType, {QStringLiteral("イベント"), 100, false}, table, owner, collation})
                        : MakeLayout(QStringLiteral("TRIGGER"), {triggerType, table, owner});
    if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION"))
        return Detailed ? MakeLayout(QStringLiteral("D") + type,
                                     {{QStringLiteral("戻り値"), 100, false},
                                      {QStringLiteral("データアクセス"), 120, false},
                                      collation, comment})
                        : MakeLayout(type, {created, changed, comment});
    // Matches the union: fields 4 to 7 have columns, the marker and constraint type in 8 and 9 do
    // not.
    return MakeLayout(QStringLiteral("SOURCE"), {table, created, changed, comment});
}

// Compares the whole word, because "nonclustered" contains "clustered"; an empty marker gives
// false.
static bool IsClustered(const QString& marker)
{
    return marker.toLower() == QLatin1String("clustered");
}

// Field 1 becomes the caption and the fields from 2 on the sub-items, so SubItems[n] is field n +
// 2. A record with fewer than two fields gives a default row.
TObjectRow ObjectRowFromRecord(const QStringList& Record, const QString& Layout)
{
    TObjectRow row;
    if (Record.size() < 2)
        return row;
    row.Caption = Record.at(1);
    row.ImageIndex = ObjectTypeCode(Record.at(0));
    row.SubItems = Record.mid(2);
    // These layouts are read at field 8 first. A DINDEX record has i.comment there and its marker
    // in field 10, so the test below has to run second to override this one.
    if (Record.size() > 8 && (Layout == QLatin1String("DCONSTRAINT") || Layout == QLatin1String("INDEX") ||
                              Layout == QLatin1String("DINDEX") || Layout == QLatin1String("SOURCE")))
        row.Clustered = IsClustered(Record.at(8));
    if (Record.size() > 10)
        row.Clustered = IsClustered(Record.at(10));
    return row;
}

// Gives the position in SubItems, two less than the record field, or -1 for a kind without a
// parent table. An index has its table name in field 5, hence 3.
int ParentTableSubItem(const QString& Layout, int ImageIndex)
{
    if (ImageIndex != otIndex && ImageIndex != otTrigger && ImageIndex != otConstraint)
        return -1;
    // The union puts the table name in field 4, whatever the kind.
    if (Layout == QLatin1String("SOURCE"))
        return 2;
    if (ImageIndex == otIndex)
        return 3;
    if (ImageIndex == otConstraint)
        return 4;
    // A detailed trigger has action_timing as an extra field before the table name, moving it from
    // field 5 to 6, and so from 3 to 4 here.
    return Layout.startsWith(QLatin1Char('D')) ? 4 : 3;
}

// With FindAuto, "emp" becomes "%emp%", while "emp%" is kept because it already has a wildcard.
// Without FindAuto "emp" stays as it is. Blank text becomes "%", which matches any name.
QString ObjectNamePattern(const QString& Text, bool FindAuto)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("%");
    if (FindAuto && !t.contains(QLatin1Char('%')))
        return QLatin1Char('%') + t + QLatin1Char('%');
    return t;
}

// Removing before prepending moves a repeated text to the front instead of listing it twice: b
// pushed onto a, b, c gives b, a, c. The list is not shortened here.
void PushFindHistory(QStringList& History, const QString& Text)
{
    History.removeAll(Text);
    History.prepend(Text);
}
