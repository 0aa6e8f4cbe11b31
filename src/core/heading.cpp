/*
 * Holds a table pairing Japanese headings with ASCII keys and finds the row of a text in either
 * column.
 */
#include "core/heading.h"

// Column 0 is the heading, column 1 its key. XlsHeadingLookup returns the row number, so moving a
// row changes its results.
const QStringView G_XlsItems[C_XLS_ITEM_COUNT][2] = {
    {u"オブジェクト一覧", u"OBJECT"},
    {u"テーブル定義", u"TABLE"},
    {u"ビュー定義", u"VIEW"},
    {u"インデックス定義", u"INDEX"},
    {u"オブジェクトタイプ", u"OBJECTTYPE"},
    {u"連番", u"SEQ"},
    {u"オブジェクト名", u"OBJECTNAME"},
    {u"データベース", u"SCHEMA"},
    {u"作成日", u"CDATE"},
    {u"更新日", u"UDATE"},
    {u"コメント", u"COMMENT"},
    {u"テーブル名", u"TABLENAME"},
    {u"格納タイプ", u"STORAGETYPE"},
    {u"パーティションキー", u"PARTKEY"},
    {u"参照", u"CROSS"},
    {u"被参照", u"COVERCROSS"},
    {u"ビュー名", u"VIEWNAME"},
    {u"DDL文", u"DDL"},
    {u"インデックス名", u"INDEXNAME"},
    {u"インデックスタイプ", u"INDEXTYPE"},
    {u"カラム名", u"COLUMNNAME"},
    {u"データ型", u"DTYPE"},
    {u"長さ", u"LENGTH"},
    {u"精度", u"SCALE"},
    {u"必須", u"NOTNULL"},
    {u"デフォルト値", u"DEFAULT"},
    {u"主キー", u"PK"},
    {u"制約・索引名", u"CONSTNAME"},
    {u"制約・索引情報", u"CONSTVALUE"},
};

// Compares exactly, including case: "TABLE" in column 1 gives 1. Text not found and a column other
// than 0 or 1 give 0, the same as the first row.
int XlsHeadingLookup(const QString& Text, int Column)
{
    if (Column < 0 || Column > 1)
        return 0;
    for (int row = 0; row < C_XLS_ITEM_COUNT; ++row) {
        if (G_XlsItems[row][Column] == Text)
            return row;
    }
    return 0;
}
