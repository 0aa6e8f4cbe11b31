// The SQL window after a run with two result pages and a bound parameter, for the screenshot in
// docs/. Not a test: run it under xvfb-run with the sandbox's settings in the environment
// (eval "$(scripts/sandbox env)") and the output file as argument. It creates the database
// vlm_shot_sql and drops it again.
#include "sqlexec/fsql.h"
#include "sqlshot.h"
#include "support/control.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

int main(int argc, char** argv)
{
    return ShootSQLWindow(
        argc, argv, QStringLiteral("vlm_shot_sql"),
        {"DROP DATABASE IF EXISTS vlm_shot_sql", "CREATE DATABASE vlm_shot_sql",
         "CREATE TABLE vlm_shot_sql.customer (customer_id INT PRIMARY KEY, name VARCHAR(40), prefecture VARCHAR(10))",
         "INSERT INTO vlm_shot_sql.customer VALUES (1, '山田商店', '東京都'), (2, '佐藤工業', "
         "'大阪府'), (3, '鈴木物産', '東京都'), (4, '高橋食品', '福岡県')"},
        [](TfrmSQL* w) {
            w->Editor()->setText(QStringLiteral("select * from customer where prefecture = :県\n"
                                                ";\n"
                                                "select prefecture, count(*) as 件数 from customer group by prefecture\n"));
            auto* exec = testsupport::Control<QToolButton>(w, "btnExec");
            exec->click();  // stops: the grid asks for the value
            auto* grid = testsupport::Control<TvlStringGrid>(w, "grdParam");
            grid->SetCells(1, 1, QStringLiteral("東京都"));
            exec->click();
            testsupport::Control<QTabWidget>(w, "pagData")->setCurrentIndex(0);
        });
}
