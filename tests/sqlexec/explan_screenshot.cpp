// The SQL window's plan page for a join whose outer table is read whole (its node red), for the
// screenshot in docs/. Not a test: run it under xvfb-run with the sandbox's settings in the
// environment (eval "$(scripts/sandbox env)") and the output file as argument. It creates the
// database vlm_shot_plan and drops it again.
#include "sqlexec/fsql.h"
#include "sqlshot.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QToolButton>

int main(int argc, char** argv)
{
    return ShootSQLWindow(
        argc, argv, QStringLiteral("vlm_shot_plan"),
        {"DROP DATABASE IF EXISTS vlm_shot_plan", "CREATE DATABASE vlm_shot_plan",
         "CREATE TABLE vlm_shot_plan.customer (customer_id INT PRIMARY KEY, name VARCHAR(40), prefecture VARCHAR(10))",
         "INSERT INTO vlm_shot_plan.customer VALUES (1, '山田商店', '東京都'), (2, '佐藤工業', "
         "'大阪府'), (3, '鈴木物産', '東京都'), (4, '高橋食品', '福岡県')",
         "CREATE TABLE vlm_shot_plan.orders (order_id INT PRIMARY KEY, customer_id INT, total INT, "
         "KEY idx_customer (customer_id))",
         "INSERT INTO vlm_shot_plan.orders VALUES (1, 1, 1200), (2, 2, 800), (3, 1, 560)"},
        [](TfrmSQL* w) {
            w->Editor()->setText(QStringLiteral("select c.name, sum(o.total) as 合計\n"
                                                "from customer c join orders o on o.customer_id = c.customer_id\n"
                                                "where c.prefecture = '東京都'\n"
                                                "group by c.name\n"));
            testsupport::Control<QToolButton>(w, "btnExplan")->click();
            testsupport::Control<QToolButton>(w, "btnExec")->click();
        });
}
