/*
 * Supplies the privileges, catalog queries and statement text for granting on a schema, table,
 * view or routine, and translates between account marks and check boxes. The level selects the
 * privilege list, and a privilege's position in that list is the index into each account's Loaded
 * and Current marks. A mark is empty for not granted, "*" for granted and "G" for granted with
 * grant option. Check boxes are computed from Current and applied back to it; GrantSource then
 * compares Current with Loaded to write the statements.
 */
#include "editors/common/grantdef.h"

#include "core/vlconst.h"
#include "core/vlstrutil.h"

// The literals are decoded as UTF-8 because the labels contain Japanese text.
static TGrantPrivilege P(const char* Name, const char* Label)
{
    return {QString::fromUtf8(Name), QString::fromUtf8(Label)};
}

// Both database object types fold into otDatabase, the value the switches below test for; other
// types pass through unchanged.
int GrantLevel(int OwnerObjType)
{
    return OwnerObjType == otLoginDatabase || OwnerObjType == otDatabase ? otDatabase : OwnerObjType;
}

// The order of each list is part of the data: marks are stored by position, and the lists differ.
// DELETE is index 6 for a schema but 3 for a table, so marks made for one level can't be read with
// another's list. The references stay valid because the lists are function statics.
const std::vector<TGrantPrivilege>& GrantPrivileges(int Level)
{
    static const std::vector<TGrantPrivilege> schema = {
        P("ALTER", "ALTER(定義変更権)"),
        P("ALTER ROUTINE", "ALTER ROUTINE(プログラム定義変更権)"),
        P("CREATE", "CREATE(定義作成権)"),
        P("CREATE ROUTINE", "CREATE ROUTINE(プログラム定義作成権)"),
        P("CREATE TEMPORARY TABLES", "CREATE TEMPORARY TABLES(一時表作成権)"),
        P("CREATE VIEW", "CREATE VIEW(ビュー作成権)"),
        P("DELETE", "DELETE(データ削除権)"),
        P("DROP", "DROP(定義削除権)"),
        P("EVENT", "EVENT(イベント使用権)"),
        P("EXECUTE", "EXECUTE(プログラム実行権)"),
        P("INDEX", "INDEX(索引作成権)"),
        P("INSERT", "INSERT(データ追加権)"),
        P("LOCK TABLES", "LOCK TABLES(表ロック使用権)"),
        P("REFERENCES", "REFERENCES(制約作成権)"),
        P("SELECT", "SELECT(データ問合せ権)"),
        P("SHOW VIEW", "SHOW VIEW(ビュー定義問合せ権)"),
        P("TRIGGER", "TRIGGER(トリガー作成権)"),
        P("UPDATE", "UPDATE(データ更新権)"),
    };
    static const std::vector<TGrantPrivilege> table = {
        P("ALTER", "ALTER(定義変更権)"),
        P("CREATE VIEW", "CREATE VIEW(ビュー作成権)"),
        P("CREATE", "CREATE(定義作成権)"),
        P("DELETE", "DELETE(データ削除権)"),
        P("DROP", "DROP(定義削除権)"),
        P("INDEX", "INDEX(索引作成権)"),
        P("INSERT", "INSERT(データ追加権)"),
        P("REFERENCES", "REFERENCES(制約作成権)"),
        P("SELECT", "SELECT(データ問合せ権)"),
        P("SHOW VIEW", "SHOW VIEW(ビュー定義問合せ権)"),
        P("TRIGGER", "TRIGGER(トリガー作成権)"),
        P("UPDATE", "UPDATE(データ更新権)"),
    };
    static const std::vector<TGrantPrivilege> routine = {
        P("EXECUTE", "EXECUTE(プログラム実行権)"),
        P("ALTER ROUTINE", "ALTER ROUTINE(プログラム定義変更権)"),
    };
    // An unknown level yields an empty list, so GrantSource produces no statements for it.
    static const std::vector<TGrantPrivilege> none;
    switch (Level) {
    case otDatabase:
        return schema;
    case otTable:
    case otView:
        return table;
    case otProcedure:
    case otFunction:
        return routine;
    default:
        return none;
    }
}

// The placeholders and the values from GrantQueryParams must be kept in step for each level; an
// unknown level gives an empty text.
QString GrantQuery(int Level)
{
    switch (Level) {
    case otDatabase:
        return QStringLiteral("select grantee, privilege_type, is_grantable from information_schema.schema_privileges "
                              "where table_schema = :TABLE_SCHEMA");
    case otTable:
    case otView:
        return QStringLiteral("select grantee, privilege_type, is_grantable from information_schema.table_privileges "
                              "where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME");
    // proc_priv holds a routine's privileges as one set, so each half of the union picks out one
    // of them. A value of "Execute,Grant" gives a single EXECUTE row with is_grantable YES; a set
    // with both privileges gives two rows. Here grantee is the bare user and the host is a fourth
    // column, unlike the queries above.
    case otProcedure:
    case otFunction:
        // A procedure and a function may share a name; routine_type keeps their rows apart.
        return QStringLiteral(
            "select user as grantee, 'EXECUTE' as privilege_type, "
            "case when lower(proc_priv) like '%grant%' then 'YES' else 'NO' end as is_grantable, host "
            "from mysql.procs_priv where db = :TABLE_SCHEMA and routine_name = :TABLE_NAME "
            "and routine_type = :ROUTINE_TYPE and lower(proc_priv) like '%execute%' "
            "union "
            "select user as grantee, 'ALTER ROUTINE' as privilege_type, "
            "case when lower(proc_priv) like '%grant%' then 'YES' else 'NO' end as is_grantable, host "
            "from mysql.procs_priv where db = :TABLE_SCHEMA and routine_name = :TABLE_NAME "
            "and routine_type = :ROUTINE_TYPE and lower(proc_priv) like '%alter routine%'");
    default:
        return QString();
    }
}

QStringList GrantQueryParams(int Level, const QString& Schema, const QString& ObjName)
{
    switch (Level) {
    case otDatabase:
        return {Schema};
    // Routines need a third value for :ROUTINE_TYPE. That name occurs in both halves of the union
    // but is supplied once, like the other two.
    case otProcedure:
        return {Schema, ObjName, QStringLiteral("PROCEDURE")};
    case otFunction:
        return {Schema, ObjName, QStringLiteral("FUNCTION")};
    default:
        return {Schema, ObjName};
    }
}

bool SplitGrantee(const QString& Text, QString& User, QString& Host)
{
    // The catalog writes the parts between quotes without escaping them, so a quote inside the
    // user name stays single: the separator is the last "'@'".
    const qsizetype at = Text.lastIndexOf(QStringLiteral("'@'"));
    // A text without the outer quotes or the separator is refused before User and Host are
    // touched, so they keep their old values.
    if (!Text.startsWith(QLatin1Char('\'')) || !Text.endsWith(QLatin1Char('\'')) || at < 0)
        return false;
    // For 'app'@'localhost' the separator is at 4 and the size is 17: the user is 3 characters
    // from 1, the host 9 characters from 7.
    User = Text.mid(1, at - 1);
    Host = Text.mid(at + 3, Text.size() - at - 4);
    return true;
}

void SplitAccount(const QString& Text, QString& User, QString& Host)
{
    // The last "@" separates, so a user name may contain one: "a@b@h" gives user "a@b" and host
    // "h". Without any, the whole text is the user and Host becomes empty.
    const qsizetype at = Text.lastIndexOf(QLatin1Char('@'));
    User = at < 0 ? Text : Text.left(at);
    Host = at < 0 ? QString() : Text.mid(at + 1);
}

QString GrantAccountText(const QString& User, const QString& Host, bool BackslashEscapes)
{
    // The server reads an account without a host as one for '%', so that host is left out. An
    // empty host is not the same and is still written, as ''.
    if (Host == QLatin1String("%"))
        return QuoteString(User, BackslashEscapes);
    return QuoteString(User, BackslashEscapes) + QLatin1Char('@') + QuoteString(Host, BackslashEscapes);
}

// Routines need the keyword in front, as the name alone would be taken for a table. At database
// level ObjName is ignored: schema shop gives shop.*, while its table orders gives shop.orders.
QString GrantTarget(int Level, const QString& Schema, const QString& ObjName)
{
    const QString object = QuoteIdentifierIfNeeded(Schema) + QLatin1Char('.') + QuoteIdentifierIfNeeded(ObjName);
    switch (Level) {
    case otDatabase:
        return QuoteIdentifierIfNeeded(Schema) + QStringLiteral(".*");
    case otProcedure:
        return QStringLiteral("procedure ") + object;
    case otFunction:
        return QStringLiteral("function ") + object;
    default:
        return object;
    }
}

// Writes each statement as two list entries, the text and then ";". Accounts keep their given
// order, and within an account the statements follow the privilege list.
QStringList GrantSource(int Level, const QString& Schema, const QString& ObjName,
                        const std::vector<TGrantAccount>& Accounts, bool BackslashEscapes)
{
    const std::vector<TGrantPrivilege>& privileges = GrantPrivileges(Level);
    const QString target = GrantTarget(Level, Schema, ObjName);
    const QString end = QStringLiteral(";");
    QStringList lines;
    for (const TGrantAccount& a : Accounts) {
        const QString account = GrantAccountText(a.User, a.Host, BackslashEscapes);
        // The server keeps the grant option per account and target, not per privilege, so these
        // two collect over all of the account's marks before the option is judged.
        bool hadOption = false;
        bool hasOption = false;
        for (size_t j = 0; j < privileges.size(); ++j) {
            const QString p = privileges[j].Name.trimmed().toLower();
            // value() gives an empty string past the end, so an account with fewer marks than
            // privileges counts as not having the rest.
            const QString cur = a.Current.value(int(j));
            const QString orig = a.Loaded.value(int(j));
            hadOption = hadOption || orig == QLatin1String("G");
            hasOption = hasOption || cur == QLatin1String("G");
            // Only a mark that was set and is now empty gives a revoke. Any set mark gives a grant
            // even when unchanged, so the result also describes what the account keeps; a mark
            // empty on both sides gives nothing.
            if (cur != orig && cur.isEmpty()) {
                lines << QStringLiteral("revoke ") + p + QStringLiteral(" on ") + target + QStringLiteral(" from ") + account
                      << end;
            } else if (!cur.isEmpty()) {
                QString grant = QStringLiteral("grant ") + p + QStringLiteral(" on ") + target + QStringLiteral(" to ") + account;
                if (cur == QLatin1String("G"))
                    grant += QStringLiteral(" with grant option");
                lines << grant << end;
            }
        }
        // A plain grant doesn't take an existing grant option away, so it is revoked once no mark
        // is "G" any more. Loaded "G", "*" and Current "*", "*" give two grants and then this
        // revoke; while one "G" remains it is left out.
        if (hadOption && !hasOption)
            lines << QStringLiteral("revoke grant option on ") + target + QStringLiteral(" from ") + account << end;
    }
    return lines;
}

static TGrantBox BoxOf(size_t Count, size_t Selected)
{
    // Tested first so that an empty selection gives Unchecked; 0 of 0 would otherwise count as
    // all. With 3 selected, 2 gives Grayed and 3 gives Checked.
    if (Count == 0)
        return TGrantBox::Unchecked;
    return Count < Selected ? TGrantBox::Grayed : TGrantBox::Checked;
}

std::vector<TGrantBoxes> GrantBoxStates(const std::vector<const TGrantAccount*>& Selected, int Count)
{
    // qMax keeps a negative Count from becoming a huge size_t; the result is then empty.
    std::vector<TGrantBoxes> boxes(size_t(qMax(Count, 0)));
    for (int j = 0; j < Count; ++j) {
        size_t granted = 0;
        size_t option = 0;
        for (const TGrantAccount* a : Selected) {
            const QString mark = a->Current.value(j);
            granted += MarkGranted(mark) ? 1 : 0;
            option += mark == QLatin1String("G") ? 1 : 0;
        }
        boxes[size_t(j)] = {BoxOf(granted, Selected.size()), BoxOf(option, Selected.size())};
    }
    return boxes;
}

void ApplyGrantBoxes(const std::vector<TGrantAccount*>& Selected, const std::vector<TGrantBoxes>& Boxes)
{
    for (TGrantAccount* a : Selected) {
        // Bounded by both lengths, so surplus boxes are ignored and marks without a box stay as
        // they are.
        for (size_t j = 0; j < Boxes.size() && int(j) < a->Current.size(); ++j) {
            QString& mark = a->Current[int(j)];
            switch (Boxes[j].Granted) {
            case TGrantBox::Unchecked:
                mark.clear();
                break;
            case TGrantBox::Checked:
                // A grayed Option means the selected accounts differ, so one that has "G" keeps
                // it. With Option unchecked the same mark drops to "*".
                if (!(mark == QLatin1String("G") && Boxes[j].Option == TGrantBox::Grayed))
                    mark = QStringLiteral("*");
                break;
            case TGrantBox::Grayed:
                break;
            }
            // Comes after the switch so that a checked Option wins: the mark becomes "G" whatever
            // Granted says, because the mark for the option includes the privilege.
            if (Boxes[j].Option == TGrantBox::Checked)
                mark = QStringLiteral("G");
        }
    }
}
