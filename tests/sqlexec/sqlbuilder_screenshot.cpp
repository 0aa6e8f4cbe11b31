// The SQL window with its builder shown: three boxes of the sample database's tables joined by
// two lines, a filled column grid and the SQL written from them, for the screenshot in docs/.
// Not a test: run it under xvfb-run with the sandbox's settings in the environment
// (eval "$(scripts/sandbox env)") and the output file as argument. It creates the database
// vlm_shot_build with the tables of scripts/sample.sql and drops it again.
#include "sqlexec/fsql.h"
#include "sqlexec/vlsqldesigner.h"
#include "sqlshot.h"
#include "support/control.h"
#include "ui/vlgrid.h"

#include <QApplication>
#include <QSplitter>
#include <QToolButton>

namespace {

void Select(TListBoxEx* List, const QString& Text)
{
    List->clearSelection();
    QListWidgetItem* item = List->findItems(Text, Qt::MatchExactly).value(0);
    List->setCurrentItem(item);
    item->setSelected(true);
}

void Join(TvlSQLDesigner* D, int From, const QString& FromColumn, int To, const QString& ToColumn)
{
    TListBoxEx* from = D->Box(From)->ItemList();
    TListBoxEx* to = D->Box(To)->ItemList();
    Select(from, FromColumn);
    D->ColumnDrop(from, to, to->visualItemRect(to->findItems(ToColumn, Qt::MatchExactly).value(0)).center());
}

void Column(TvlSQLDesigner* D, int Box, const QString& Text)
{
    Select(D->Box(Box)->ItemList(), Text);
    D->AddSelectedColumns(Box);
}

}  // namespace

int main(int argc, char** argv)
{
    return ShootSQLWindow(
        argc, argv, QStringLiteral("vlm_shot_build"),
        {"DROP DATABASE IF EXISTS vlm_shot_build", "CREATE DATABASE vlm_shot_build CHARACTER SET utf8mb4",
         "CREATE TABLE vlm_shot_build.顧客 (顧客ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, 氏名 VARCHAR(50) NOT "
         "NULL, メール VARCHAR(100) NULL, 登録日 DATE NOT NULL DEFAULT (CURRENT_DATE))",
         "CREATE TABLE vlm_shot_build.products (product_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(100) "
         "NOT NULL, price DECIMAL(10,2) NOT NULL, stock INT NOT NULL DEFAULT 0)",
         "CREATE TABLE vlm_shot_build.orders (order_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, customer_id INT "
         "UNSIGNED NOT NULL, product_id INT NOT NULL, quantity INT NOT NULL, ordered_at DATETIME NOT NULL DEFAULT "
         "CURRENT_TIMESTAMP, note TEXT)"},
        [](TfrmSQL* w) {
            testsupport::Control<QToolButton>(w, "btnShowDesign")->click();
            QApplication::processEvents();
            auto* split = testsupport::Control<QSplitter>(w, "splBuild");
            split->setSizes({360, split->height() - 360});
            QApplication::processEvents();
            auto* design = testsupport::Control<QSplitter>(w, "splDesign");
            design->setSizes({230, design->height() - 230});
            QApplication::processEvents();
            TvlSQLDesigner* d = w->Designer();
            d->AddTable(QStringLiteral("顧客"));
            d->AddTable(QStringLiteral("orders"));
            d->AddTable(QStringLiteral("products"));
            d->Box(0)->move(16, 16);
            d->Box(1)->move(260, 40);
            d->Box(2)->move(500, 16);
            d->Box(1)->resize(150, 190);
            Join(d, 1, QStringLiteral("customer_id"), 0, QStringLiteral("顧客ID"));
            Join(d, 1, QStringLiteral("product_id"), 2, QStringLiteral("product_id"));
            Column(d, 0, QStringLiteral("氏名"));
            Column(d, 2, QStringLiteral("name"));
            Column(d, 1, QStringLiteral("quantity"));
            Column(d, 1, QStringLiteral("ordered_at"));
            TvlStringGrid* grid = testsupport::Control<TvlStringGrid>(w, "grdColumn");
            grid->SetEditText(gcAlias, 1, QStringLiteral("顧客名"));
            grid->SetEditText(gcSort, 4, QStringLiteral("降順"));
            grid->SetEditText(gcSortOrder, 4, QStringLiteral("1"));
            grid->SetEditText(gcCondition, 3, QStringLiteral(">= 2"));
            d->Box(1)->ItemList()->clearSelection();
            d->Box(2)->ItemList()->clearSelection();
        });
}
