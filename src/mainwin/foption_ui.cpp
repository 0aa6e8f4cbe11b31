/*
 * Creates the widgets of the options dialog, lays them out and connects their signals. BuildUi
 * drives the work: it makes the tab widget, takes a finished page from each builder and adds the
 * button row below. The small static helpers give number boxes, folder buttons, font samples and
 * label rows a common look. No option value is read or written here, so boxes and lists come out
 * without the user's settings, which have to be filled in afterwards. Controls that influence
 * others report to UpdateActions, and those of the formatter page report to its preview handlers.
 */
#include "mainwin/foption.h"

#include "core/imagelist.h"
#include "core/vlhelp.h"
#include "ui/feoption.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Shared by the column title groups for Excel, clipboard and CSV output. The order is column name,
// comment, no output; reordering it would shift the meaning of a choice's position in all three
// groups.
static const QStringList C_TITLE_ITEMS = {QStringLiteral("項目名を使用"), QStringLiteral("コメントを使用"),
                                          QStringLiteral("出力しない")};

// Digits limits the number of characters, not the value: 3 lets 999 be typed but not 1000. An
// empty box or a zero is not excluded by this helper, so code that reads the box has to allow for
// both.
static TvlNumEdit* NumBox(QWidget* Parent, int Digits, int Width = 60)
{
    auto* box = new TvlNumEdit(Parent);
    box->setMaxLength(Digits);
    box->setFixedWidth(Width);
    return box;
}

// Label, control(s) and a stretch on one line.
static QHBoxLayout* Row(std::initializer_list<QWidget*> Widgets)
{
    // The layout starts without a parent. The caller has to pass it to addLayout, which takes
    // ownership; a row that is never added would leak and leave its widgets unplaced.
    auto* row = new QHBoxLayout;
    // The widgets appear from left to right in list order, so a unit label such as the one for
    // percent goes after its box.
    for (QWidget* w : Widgets)
        row->addWidget(w);
    // The stretch swallows the spare width, so the controls keep their natural size at the left. A
    // row whose edit should grow is therefore built by hand instead of with this helper.
    row->addStretch(1);
    return row;
}

// Only the look is set here. The caller connects the click, because some of these buttons choose a
// folder and others a template file.
static QPushButton* FolderButton(QWidget* Parent)
{
    auto* b = new QPushButton(QStringLiteral("..."), Parent);
    b->setFixedWidth(30);
    return b;
}

// Sets neither text nor font, so the box is blank until other code fills it. The fixed height
// keeps the page from changing its layout when a large font is shown.
static QPlainTextEdit* SampleBox(QWidget* Parent)
{
    auto* sample = new QPlainTextEdit(Parent);
    sample->setReadOnly(true);
    sample->setFixedHeight(52);
    // With both bars off, text that outgrows the box is cut at its edge rather than taking space
    // for scrolling.
    sample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return sample;
}

void TfrmOption::BuildUi()
{
    // Passing the dialog as parent makes this its top-level layout, of which a widget can have
    // only one.
    auto* root = new QVBoxLayout(this);
    // VL_NAMED stores the new widget in the member given first; the lines that follow rely on the
    // member being set.
    VL_NAMED(pagOption, new QTabWidget(this));
    // Stretch 1 gives extra height to the tabs when the dialog is enlarged, while the button row
    // keeps its height.
    root->addWidget(pagOption, 1);
    // The pages come back without a parent and addTab gives them one, so from here on they are
    // deleted with the dialog. The order of these calls fixes the tab indexes, and inserting a
    // page shifts those after it.
    pagOption->addTab(BuildObjectListPage(), QStringLiteral("オブジェクトリスト"));
    pagOption->addTab(BuildDefinePage(), QStringLiteral("定義情報"));
    pagOption->addTab(BuildSQLPage(), QStringLiteral("SQL実行"));
    pagOption->addTab(BuildQueryPage(), QStringLiteral("データ"));
    pagOption->addTab(BuildFormatPage(), QStringLiteral("整形出力"));
    pagOption->addTab(BuildKeyPage(), QStringLiteral("キー操作"));
    pagOption->addTab(BuildOutputPage(), QStringLiteral("外部出力"));
    pagOption->addTab(BuildOutput2Page(), QStringLiteral("外部出力2"));
    pagOption->addTab(BuildOtherPage(), QStringLiteral("詳細設定"));
    pagOption->addTab(BuildOther2Page(), QStringLiteral("詳細設定2"));

    auto* buttons = new QHBoxLayout;
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("OK"), this));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    VL_NAMED(btnHelp, new QPushButton(QStringLiteral("ヘルプ"), this));
    // Enter triggers OK from an edit box. A push button in a dialog is auto-default, so while
    // another button has the focus, Enter presses that one instead.
    btnOk->setDefault(true);
    // A click on OK leaves the focus where it was, so that a size box the user emptied is
    // checked as it stands instead of first being refilled by its exit rule.
    btnOk->setFocusPolicy(Qt::TabFocus);
    // The leading stretch pushes the buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);

    // Goes to btnOkClick instead of accept(), so that the entries can be handled while the dialog
    // is still open.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Cancel calls reject() directly and no control is read on the way. QDialog sends the Escape
    // key to the same function.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { HelpContext(50100); });
}

QWidget* TfrmOption::BuildObjectListPage()
{
    // Created without a parent because BuildUi hands it to the tab widget; until then the page
    // belongs to nobody.
    VL_NAMED(tabObjectList, new QWidget);
    auto* page = new QVBoxLayout(tabObjectList);
    VL_NAMED(chkData, new QCheckBox(QStringLiteral("オブジェクト固有の詳細情報を表示する"), tabObjectList));
    VL_NAMED(chkRowSelect, new QCheckBox(QStringLiteral("オブジェクト選択時、行全体を反転する"), tabObjectList));
    VL_NAMED(chkDelErr, new QCheckBox(QStringLiteral("オブジェクト一括削除時のエラーを無視する"), tabObjectList));
    VL_NAMED(chkFind, new QCheckBox(QStringLiteral("絞り込み検索機能を表示する"), tabObjectList));
    VL_NAMED(chkFindAuto, new QCheckBox(QStringLiteral("総称検索を行う ( LIKE '%検索値%' )"), tabObjectList));
    // chkFindAuto is left out on purpose: it goes into its own indented row below. The loop
    // compiles without a spelled-out list type because its entries share one pointer type.
    for (QWidget* w : {chkData, chkRowSelect, chkDelErr, chkFind})
        page->addWidget(w);
    auto* findAuto = new QHBoxLayout;
    // The indent shows that the wildcard option belongs to the search box above it.
    findAuto->addSpacing(20);
    findAuto->addWidget(chkFindAuto);
    page->addLayout(findAuto);

    auto* types = new QGroupBox(QStringLiteral("表示するオブジェクトタイプ"), tabObjectList);
    auto* typeRow = new QHBoxLayout(types);
    // One row per object type. Member is the address of the class pointer to fill, so the loop
    // below can create the buttons and still set a separate member for each. The first row, for
    // instance, makes a button with image 46 and the table hint, and stores it in btnShowTable.
    const struct {
        QToolButton** Member;
        const char* Name;
        int Image;
        const char* Hint;
    } buttons[] = {{&btnShowTable, "btnShowTable", 46, "テーブル"}, {&btnShowIndex, "btnShowIndex", 47, "インデックス"},
                   {&btnShowView, "btnShowView", 48, "ビュー"},     {&btnShowProc, "btnShowProc", 52, "プロシージャ"},
                   {&btnShowFunc, "btnShowFunc", 53, "ファンクション"}, {&btnShowTrigger, "btnShowTrigger", 58, "トリガー"},
                   {&btnShowConst, "btnShowConst", 67, "制約"}};
    for (const auto& b : buttons) {
        auto* button = Named(new QToolButton(types), b.Name);
        // Checkable turns the button into a switch that stays down after a click, so its state can
        // be read like that of a check box.
        button->setCheckable(true);
        button->setIcon(ImageIcon(b.Image));
        // The hints are narrow literals, so the conversion expects their bytes to be UTF-8. A
        // build that encodes literals differently would show garbled hints.
        button->setToolTip(QString::fromUtf8(b.Hint));
        // Auto-raise draws the button flat until the mouse is over it; a checked button still
        // looks pressed.
        button->setAutoRaise(true);
        *b.Member = button;
        typeRow->addWidget(button);
    }
    typeRow->addStretch(1);
    page->addWidget(types);

    VL_NAMED(chkProgress, new QCheckBox(QStringLiteral("一覧表示中の途中経過を表示する"), tabObjectList));
    VL_NAMED(chkUserFirst, new QCheckBox(QStringLiteral("接続データベースを一番最初に表示する"), tabObjectList));
    VL_NAMED(rdoSort, new TvlRadioGroup(QStringLiteral("ツリー順序"),
                                        {QStringLiteral("データベース → オブジェクトタイプ 順"),
                                         QStringLiteral("オブジェクトタイプ → データベース 順")},
                                        1, tabObjectList));
    VL_NAMED(chkShowFragment, new QCheckBox(QStringLiteral("断片化の割合を初期表示 (テーブル一覧)"), tabObjectList));
    page->addWidget(chkProgress);
    page->addWidget(chkUserFirst);
    page->addWidget(rdoSort);
    page->addWidget(chkShowFragment);
    page->addStretch(1);
    // toggled is emitted for a change made by code as well as by a click, so dependent controls
    // follow when the settings are loaded. It stays silent if the box is set to the state it
    // already has.
    connect(chkFind, &QCheckBox::toggled, this, [this] { UpdateActions(); });
    return tabObjectList;
}

QWidget* TfrmOption::BuildDefinePage()
{
    VL_NAMED(tabDefine, new QWidget);
    auto* page = new QVBoxLayout(tabDefine);
    page->addWidget(new QLabel(QStringLiteral("各種オブジェクト定義画面の、共通設定を入力します。"), tabDefine));
    VL_NAMED(cmbOpenMode, new TvlComboBox(tabDefine));
    // Read-only, so the choice is one of the entries added next: index 0 is the definition, 1 the
    // source and 2 the data.
    cmbOpenMode->setEditable(false);
    cmbOpenMode->addItems({QStringLiteral("定義情報"), QStringLiteral("ソース情報"), QStringLiteral("データ")});
    page->addLayout(Row({new QLabel(QStringLiteral("初期表示タブ"), tabDefine), cmbOpenMode}));
    VL_NAMED(chkShowDDL, new QCheckBox(QStringLiteral("定義変更時に実行される DDL 文を表示する"), tabDefine));
    VL_NAMED(chkShowStorageSource, new QCheckBox(QStringLiteral("SQL文に領域情報を含める"), tabDefine));
    VL_NAMED(chkShowColumnSource, new QCheckBox(QStringLiteral("SQL文に項目名を含める(VIEW)"), tabDefine));
    VL_NAMED(chkCloseDDL, new QCheckBox(QStringLiteral("定義変更時にエラーが発生しなかった場合、自動で DDL 実行画面を閉じる"),
                                        tabDefine));
    for (QWidget* w : {chkShowDDL, chkShowStorageSource, chkShowColumnSource, chkCloseDDL})
        page->addWidget(w);

    // The two source-history groups share their shape.
    auto group = [&](const QString& caption, QCheckBox*& check, QCheckBox*& dialog, QCheckBox*& renum,
                     QCheckBox*& head, QLabel*& dirLabel, TvlStrEdit*& dir, QPushButton*& button, QLabel*& maxLabel,
                     TvlNumEdit*& max, const char* names[9]) {
        // The parameters are references to the class pointers, so the assignments below set the
        // members themselves. Passing the pointers by value would compile too, but leave the
        // members null.
        auto* box = new QGroupBox(tabDefine);
        auto* layout = new QVBoxLayout(box);
        check = Named(new QCheckBox(caption, box), names[0]);
        dialog = Named(new QCheckBox(QStringLiteral("ダイアログ表示"), box), names[1]);
        renum = Named(new QCheckBox(QStringLiteral("自動採番"), box), names[2]);
        head = Named(new QCheckBox(QStringLiteral("修正履歴"), box), names[3]);
        dirLabel = Named(new QLabel(QStringLiteral("出力先"), box), names[4]);
        dir = Named(new TvlStrEdit(box), names[5]);
        button = Named(FolderButton(box), names[6]);
        maxLabel = Named(new QLabel(QStringLiteral("履歴数"), box), names[7]);
        // Three characters allow a history count of up to 999.
        max = Named(NumBox(box, 3), names[8]);
        layout->addWidget(check);
        layout->addLayout(Row({dialog, renum, maxLabel, max, head}));
        // Not made with Row, whose trailing stretch would take the width that the path edit needs.
        auto* dirRow = new QHBoxLayout;
        dirRow->addWidget(dirLabel);
        dirRow->addWidget(dir, 1);
        dirRow->addWidget(button);
        layout->addLayout(dirRow);
        // Boxes stack in call order, so the group for the source before a change stands above the
        // one for the source after it.
        page->addWidget(box);
        // Captures only this. The connection outlives the function, so capturing page or one of
        // the reference parameters would leave a dangling reference at the first click.
        connect(check, &QCheckBox::toggled, this, [this] { UpdateActions(); });
    };
    // The order has to match the indexes used in the lambda: entry 0 names the main check box, 5
    // the path edit, 8 the history count. A swapped pair still compiles and merely puts the wrong
    // names on the widgets.
    const char* before[9] = {"chkBeforeSource",   "chkBeforeSrcDialog", "chkBeforeSrcRenum",
                             "chkBeforeSrcHead",  "lblBeforeSource",    "txtBeforeSource",
                             "btnBeforeSource",   "lblBeforeRenumMax",  "txtBeforeRenumMax"};
    const char* after[9] = {"chkAfterSource",  "chkAfterSrcDialog", "chkAfterSrcRenum",
                            "chkAfterSrcHead", "lblAfterSource",    "txtAfterSource",
                            "btnAfterSource",  "lblAfterRenumMax",  "txtAfterRenumMax"};
    // The controls are given in the order of the lambda's parameters. Several of them have the
    // same type, so the compiler does not notice two exchanged check boxes or labels.
    group(QStringLiteral("変更前のソースを保存する"), chkBeforeSource, chkBeforeSrcDialog, chkBeforeSrcRenum,
          chkBeforeSrcHead, lblBeforeSource, txtBeforeSource, btnBeforeSource, lblBeforeRenumMax, txtBeforeRenumMax,
          before);
    group(QStringLiteral("変更後のソースを保存する"), chkAfterSource, chkAfterSrcDialog, chkAfterSrcRenum,
          chkAfterSrcHead, lblAfterSource, txtAfterSource, btnAfterSource, lblAfterRenumMax, txtAfterRenumMax, after);
    // Connected after the group calls because btnBeforeSource is null until then. The edit is
    // looked up through this at the time of the click.
    connect(btnBeforeSource, &QPushButton::clicked, this,
            [this] { FolderButtonClick(txtBeforeSource, QStringLiteral("出力先を選択して下さい。")); });
    connect(btnAfterSource, &QPushButton::clicked, this,
            [this] { FolderButtonClick(txtAfterSource, QStringLiteral("出力先を選択して下さい。")); });

    VL_NAMED(chkBackupData, new QCheckBox(QStringLiteral("テーブル再作成時に、データ退避テーブルを作成する"), tabDefine));
    VL_NAMED(chkDefaultAutoQuote,
             new QCheckBox(QStringLiteral("省略時値に文字列を指定した際、シングルクォーテーションを自動付加する(TABLE)"),
                           tabDefine));
    page->addWidget(chkBackupData);
    page->addWidget(chkDefaultAutoQuote);
    page->addStretch(1);
    return tabDefine;
}

QWidget* TfrmOption::BuildSQLPage()
{
    VL_NAMED(tabSQL, new QWidget);
    auto* page = new QVBoxLayout(tabSQL);
    auto* builder = new QGroupBox(QStringLiteral("SQLビルダ"), tabSQL);
    // The member is a plain QWidget pointer, which is enough to show, hide or disable the box;
    // doing so affects its children too.
    VL_NAMED(grpSqlBuilder, builder);
    auto* builderLayout = new QHBoxLayout(builder);
    // Builds one font chooser: the list across both columns, the size box beside its label, the
    // sample at the bottom. As in BuildDefinePage, reference parameters pass the new widgets back
    // to the members. The font list is left empty, so it has to be filled before a font can be
    // selected.
    auto fontGroup = [&](const QString& caption, QComboBox*& list, TvlNumEdit*& size, QPlainTextEdit*& sample,
                         const char* listName, const char* sizeName, const char* sampleName) {
        auto* box = new QGroupBox(caption, builder);
        auto* grid = new QGridLayout(box);
        list = Named(new QComboBox(box), listName);
        size = Named(NumBox(box, 3, 50), sizeName);
        sample = Named(SampleBox(box), sampleName);
        // The last two numbers are the row and column span: one row high and two columns wide.
        grid->addWidget(list, 0, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("サイズ(pt)"), box), 1, 0);
        grid->addWidget(size, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("サンプル"), box), 2, 0, 1, 2);
        grid->addWidget(sample, 3, 0, 1, 2);
        // The layout is horizontal, so the diagram chooser stands to the left of the grid chooser.
        builderLayout->addWidget(box);
    };
    fontGroup(QStringLiteral(" ダイアグラム部 "), cmbDiagramFontName, txtDiagramFontSize, txtDiagramSample,
              "cmbDiagramFontName", "txtDiagramFontSize", "txtDiagramSample");
    fontGroup(QStringLiteral(" グリッド部 "), cmbGridFontName, txtGridFontSize, txtGridSample, "cmbGridFontName",
              "txtGridFontSize", "txtGridSample");
    page->addWidget(builder);

    auto* sql = new QGroupBox(QStringLiteral("SQL実行"), tabSQL);
    VL_NAMED(grpSQL, sql);
    auto* sqlLayout = new QVBoxLayout(sql);
    VL_NAMED(chkUsePartial, new QCheckBox(QStringLiteral("文字選択された範囲のSQLのみを実行する"), sql));
    // Three characters allow a statement history of up to 999.
    VL_NAMED(txtSQLBuf, NumBox(sql, 3));
    sqlLayout->addWidget(chkUsePartial);
    sqlLayout->addLayout(Row({new QLabel(QStringLiteral("SQL履歴数"), sql), txtSQLBuf}));
    sqlLayout->addStretch(1);
    // Stretch 1 lets this group take the spare height of the page, and the stretch inside it keeps
    // its controls at the top.
    page->addWidget(sql, 1);
    return tabSQL;
}

QWidget* TfrmOption::BuildQueryPage()
{
    VL_NAMED(tabQuery, new QWidget);
    // The result box and the table box share the first grid row; the remaining settings span both
    // columns below them.
    auto* page = new QGridLayout(tabQuery);
    auto* result = new QGroupBox(QStringLiteral(" 結果表示 "), tabQuery);
    auto* resultGrid = new QGridLayout(result);
    // The same three font controls as on the SQL page, written out here because their grid
    // continues with the rows for display mode and column widths.
    VL_NAMED(cmbDataFontName, new QComboBox(result));
    VL_NAMED(txtDataFontSize, NumBox(result, 3, 50));
    VL_NAMED(txtDataSample, SampleBox(result));
    resultGrid->addWidget(cmbDataFontName, 0, 0, 1, 2);
    resultGrid->addWidget(new QLabel(QStringLiteral("サイズ(pt)"), result), 1, 0);
    resultGrid->addWidget(txtDataFontSize, 1, 1);
    resultGrid->addWidget(new QLabel(QStringLiteral("サンプル"), result), 2, 0, 1, 2);
    resultGrid->addWidget(txtDataSample, 3, 0, 1, 2);
    VL_NAMED(rdoDataShowMode, new TvlRadioGroup(QStringLiteral("横方向出力時の表示方法"),
                                                {QStringLiteral("標準"), QStringLiteral("左寄せ"), QStringLiteral("右寄せ")},
                                                3, result));
    resultGrid->addWidget(rdoDataShowMode, 4, 0, 1, 2);
    // Both widths are counted in characters, as their labels say, and can have up to three digits.
    VL_NAMED(txtDataColWidthH, NumBox(result, 3));
    VL_NAMED(txtDataColWidthV, NumBox(result, 3));
    resultGrid->addWidget(new QLabel(QStringLiteral("横方向出力時の列幅(字数)"), result), 5, 0);
    resultGrid->addWidget(txtDataColWidthH, 5, 1);
    resultGrid->addWidget(new QLabel(QStringLiteral("縦方向出力時の最大列幅(字数)"), result), 6, 0);
    resultGrid->addWidget(txtDataColWidthV, 6, 1);
    VL_NAMED(chkDraw100ColOver, new QCheckBox(QStringLiteral("100列以上表示する際に列幅調整を行う"), result));
    resultGrid->addWidget(chkDraw100ColOver, 7, 0, 1, 2);
    page->addWidget(result, 0, 0);

    auto* table = new QGroupBox(QStringLiteral(" テーブル・ビューデータ表示 "), tabQuery);
    auto* tableLayout = new QVBoxLayout(table);
    VL_NAMED(chkShowWhereGrid, new QCheckBox(QStringLiteral("抽出条件・ソート順設定画面を予め開いておく"), table));
    VL_NAMED(chkWhereAutoQuote,
             new QCheckBox(QStringLiteral("抽出条件に文字列を指定した際、シングルクォーテーションを自動付加する"), table));
    VL_NAMED(chkUpdateToCommit, new QCheckBox(QStringLiteral("データ編集時に自動的に COMMIT する"), table));
    VL_NAMED(chkUpdateMode, new QCheckBox(QStringLiteral("初期状態をデータ編集可能にする"), table));
    for (QWidget* w : {chkShowWhereGrid, chkWhereAutoQuote, chkUpdateToCommit, chkUpdateMode})
        tableLayout->addWidget(w);
    page->addWidget(table, 0, 1);

    auto* other = new QWidget(tabQuery);
    auto* otherLayout = new QVBoxLayout(other);
    VL_NAMED(chkShowNull, new QCheckBox(QStringLiteral("NULL値を表示する"), other));
    otherLayout->addWidget(chkShowNull);
    auto* dates = new QGroupBox(QStringLiteral("日付型の表示書式"), other);
    VL_NAMED(cmbDateFormat, new TvlComboBox(dates));
    // Unlike the other TvlComboBox lists in this class, the date and time boxes get no
    // setEditable(false), so whether free text can be typed depends on the default of TvlComboBox.
    // The entries pair a two-digit with a four-digit year for each order of the date parts.
    cmbDateFormat->addItems({QStringLiteral("yy/MM/dd"), QStringLiteral("yyyy/MM/dd"), QStringLiteral("MM/dd/yy"),
                             QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yy"), QStringLiteral("dd/MM/yyyy")});
    VL_NAMED(cmbTimeFormat, new TvlComboBox(dates));
    cmbTimeFormat->addItem(QStringLiteral("HH:mm:ss"));
    auto* dateLayout = new QVBoxLayout(dates);
    dateLayout->addLayout(Row({new QLabel(QStringLiteral("日付"), dates), cmbDateFormat}));
    dateLayout->addLayout(Row({new QLabel(QStringLiteral("時刻"), dates), cmbTimeFormat}));
    otherLayout->addWidget(dates);
    // Nine digits keep the count within a 32-bit int: 999999999 fits, whereas ten digits could
    // exceed 2147483647.
    VL_NAMED(txtDefTopRecord, NumBox(other, 9, 90));
    otherLayout->addLayout(Row({new QLabel(QStringLiteral("件数を指定して開く場合の既定レコード件数"), other), txtDefTopRecord}));
    VL_NAMED(chkAddStripe, new QCheckBox(QStringLiteral("グリッドを一行ごとに色分けする"), other));
    otherLayout->addWidget(chkAddStripe);
    // Keeps to nine digits for the same reason as the record count above.
    VL_NAMED(txtTestRecord, NumBox(other, 9, 90));
    otherLayout->addLayout(Row({new QLabel(QStringLiteral("データ生成テストで表示する既定レコード件数"), other), txtTestRecord}));
    VL_NAMED(chkExecSQLFormat,
             new QCheckBox(QStringLiteral("指定した条件のSQL文をクリップボードに出力する際、整形して出力する"), other));
    VL_NAMED(chkInitShowDataGrid, new QCheckBox(QStringLiteral("初期状態はデータを表示する"), other));
    otherLayout->addWidget(chkExecSQLFormat);
    otherLayout->addWidget(chkInitShowDataGrid);
    otherLayout->addStretch(1);
    page->addWidget(other, 1, 0, 1, 2);
    return tabQuery;
}

QWidget* TfrmOption::BuildFormatPage()
{
    VL_NAMED(TabFormat, new QWidget);
    auto* page = new QGridLayout(TabFormat);
    // Two characters allow an indent of up to 99.
    VL_NAMED(txtIndent, NumBox(TabFormat, 2, 40));
    page->addLayout(Row({new QLabel(QStringLiteral("インデント"), TabFormat), txtIndent}), 0, 0);
    // trans serves both case groups and pos both position groups, so a change of order here
    // affects two groups at once.
    const QStringList trans = {QStringLiteral("大文字"), QStringLiteral("小文字"), QStringLiteral("変更しない")};
    const QStringList pos = {QStringLiteral("行頭"), QStringLiteral("行末")};
    VL_NAMED(rdoItemReturn, new TvlRadioGroup(QStringLiteral("項目の改行"),
                                              {QStringLiteral("1行ずつ"), QStringLiteral("なし")}, 1, TabFormat));
    VL_NAMED(rdoReserveTrans, new TvlRadioGroup(QStringLiteral("予約語の変換"), trans, 1, TabFormat));
    VL_NAMED(rdoItemTrans, new TvlRadioGroup(QStringLiteral("項目の変換"), trans, 1, TabFormat));
    rdoItemTrans->setToolTip(ItemCaseHint());
    VL_NAMED(rdoCommaPos, new TvlRadioGroup(QStringLiteral("カンマの位置"), pos, 1, TabFormat));
    VL_NAMED(rdoAndPos, new TvlRadioGroup(QStringLiteral("AND(OR)の位置"), pos, 1, TabFormat));
    VL_NAMED(rdoReservePos, new TvlRadioGroup(QStringLiteral("予約語の位置"),
                                              {QStringLiteral("右揃え"), QStringLiteral("左揃え")}, 1, TabFormat));
    page->addWidget(rdoItemReturn, 1, 0);
    page->addWidget(rdoReserveTrans, 2, 0);
    page->addWidget(rdoItemTrans, 3, 0);
    page->addWidget(rdoCommaPos, 1, 1);
    page->addWidget(rdoAndPos, 2, 1);
    page->addWidget(rdoReservePos, 3, 1);
    VL_NAMED(txtFormat, new TvlMemo(TabFormat));
    // Read-only and disabled: the memo takes neither focus nor typing and shows just what code
    // puts into it.
    txtFormat->setReadOnly(true);
    txtFormat->setEnabled(false);
    txtFormat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtFormat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Spans the four rows beside the option groups, so the preview is as tall as all of them
    // together.
    page->addWidget(txtFormat, 0, 2, 4, 1);
    // The list copies the pointers as they are now, so the loop has to stay below the creation of
    // the groups; earlier it would connect null objects.
    for (TvlRadioGroup* g : {rdoItemReturn, rdoReserveTrans, rdoItemTrans, rdoCommaPos, rdoAndPos, rdoReservePos})
        connect(g, &TvlRadioGroup::Clicked, this, [this] { FormatChange(); });
    // Emitted for each keystroke and also when code sets a different text, so filling the box runs
    // the handler as well. PreIndent in the class keeps the indent of the last preview.
    connect(txtIndent, &QLineEdit::textChanged, this, [this] { txtIndentChange(); });
    return TabFormat;
}

QWidget* TfrmOption::BuildKeyPage()
{
    VL_NAMED(tabKey, new QWidget);
    auto* page = new QVBoxLayout(tabKey);
    VL_NAMED(lblShortCut,
             new QLabel(QStringLiteral("項目を選択し、割り当てたいショートカットキーを入力して下さい。(削除したい場合はSPACEキー)"),
                        tabKey));
    VL_NAMED(lstShortCut, new TvlTreeView(tabKey));
    // Column 0 holds the function and column 1 its shortcut.
    lstShortCut->setColumnCount(2);
    lstShortCut->setHeaderLabels({QStringLiteral("機能"), QStringLiteral("ショートカット")});
    // Without this a key press or double click could open a cell editor, which would then receive
    // the keys meant as a shortcut.
    lstShortCut->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selection and focus frame cover the whole row, since a row stands for one action whichever
    // column was clicked.
    lstShortCut->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstShortCut->setAllColumnsShowFocus(true);
    // The last section would otherwise stretch to the edge. With this off, the function column
    // takes the spare width and the shortcut column keeps its own.
    lstShortCut->header()->setStretchLastSection(false);
    lstShortCut->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstShortCut->header()->resizeSection(0, 417);
    lstShortCut->header()->resizeSection(1, 180);
    // The selected node stays marked while the user looks elsewhere.
    QPalette palette = lstShortCut->palette();
    // Uses the active highlight colour for the inactive state too; many styles draw the selection
    // paler once the window loses activation.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    // palette is a local copy, so the colours take effect only with this call.
    lstShortCut->setPalette(palette);
    // The tree's events now go through eventFilter of the dialog first, so key strokes can be
    // taken as shortcuts before the tree uses them to move or search.
    lstShortCut->installEventFilter(this);
    page->addWidget(lblShortCut);
    page->addWidget(lstShortCut, 1);
    return tabKey;
}

QWidget* TfrmOption::BuildOutputPage()
{
    VL_NAMED(tabOutput, new QWidget);
    // Excel output fills the left column over two rows; the clipboard and file boxes stand one
    // above the other on the right.
    auto* page = new QGridLayout(tabOutput);

    auto* excel = new QGroupBox(QStringLiteral(" EXCEL出力 "), tabOutput);
    auto* excelLayout = new QVBoxLayout(excel);
    VL_NAMED(txtExcelDir, new TvlStrEdit(excel));
    VL_NAMED(btnExcelDir, FolderButton(excel));
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("デフォルトの出力先"), excel));
    dirRow->addWidget(txtExcelDir, 1);
    dirRow->addWidget(btnExcelDir);
    excelLayout->addLayout(dirRow);
    VL_NAMED(rdoExcel, new TvlRadioGroup(QStringLiteral(" 出力方向 "), {QStringLiteral("縦方向"), QStringLiteral("横方向")},
                                         2, excel));
    VL_NAMED(chkExcelDialog, new QCheckBox(QStringLiteral("標準ダイアログを使用する"), excel));
    excelLayout->addLayout(Row({rdoExcel, chkExcelDialog}));

    auto* forms = new QGroupBox(QStringLiteral(" フォームファイル名 "), excel);
    auto* formGrid = new QGridLayout(forms);
    VL_NAMED(txtFormMatrix, new TvlStrEdit(forms));
    // Looks like a folder button, but its click goes to TemplateButtonClick because the edit names
    // a form file.
    VL_NAMED(btnFormMatrix, FolderButton(forms));
    VL_NAMED(txtFormSQL, new TvlStrEdit(forms));
    VL_NAMED(btnFormSQL, FolderButton(forms));
    formGrid->addWidget(new QLabel(QStringLiteral("マトリックス表"), forms), 0, 0);
    formGrid->addWidget(txtFormMatrix, 0, 1, 1, 4);
    formGrid->addWidget(btnFormMatrix, 0, 5);
    formGrid->addWidget(new QLabel(QStringLiteral("ＳＱＬ結果"), forms), 1, 0);
    formGrid->addWidget(txtFormSQL, 1, 1, 1, 4);
    formGrid->addWidget(btnFormSQL, 1, 5);
    // Five characters allow a start row of up to 99999.
    VL_NAMED(txtSQLTop, NumBox(forms, 5));
    VL_NAMED(cmbSQLLeft, new TvlComboBox(forms));
    cmbSQLLeft->setEditable(false);
    for (int i = 0; i < 256; ++i) {
        QString letters;
        // Numbers below 26 have a single letter. Without the test, 26 / 26 - 1 would become -1 for
        // them and put the character before A in front.
        if (i >= 26)
            letters += QChar(u'A' + i / 26 - 1);
        letters += QChar(u'A' + i % 26);
        cmbSQLLeft->addItem(letters);
    }
    VL_NAMED(txtMatrixRow, NumBox(forms, 5));
    VL_NAMED(txtMatrixCol, NumBox(forms, 3));
    // Row returns a bare layout; nesting it in the grid gives it an owner and starts both number
    // rows under the path edits.
    formGrid->addLayout(Row({new QLabel(QStringLiteral("開始行"), forms), txtSQLTop,
                             new QLabel(QStringLiteral("桁"), forms), cmbSQLLeft}),
                        2, 1, 1, 5);
    formGrid->addLayout(Row({new QLabel(QStringLiteral("頁行数"), forms), txtMatrixRow,
                             new QLabel(QStringLiteral("桁数"), forms), txtMatrixCol}),
                        3, 1, 1, 5);
    excelLayout->addWidget(forms);
    VL_NAMED(chkExcelRefresh, new QCheckBox(QStringLiteral("最新のデータを読み直してから出力する"), excel));
    VL_NAMED(rdoExcelTitle, new TvlRadioGroup(QStringLiteral(" 列タイトル出力 "), C_TITLE_ITEMS, 3, excel));
    // Excel keeps 15 significant digits of a number. Written as a number, 1234567890123456 would
    // lose its last digit to a zero; written as text it stays whole.
    VL_NAMED(chkExcelExportAsString,
             new QCheckBox(QStringLiteral("数値データを文字列として出力する（16桁以上の数値を出力する場合などに使用）"), excel));
    excelLayout->addWidget(chkExcelRefresh);
    excelLayout->addWidget(rdoExcelTitle);
    excelLayout->addWidget(chkExcelExportAsString);
    // Spans two grid rows, so it is as tall as the two boxes in the right column.
    page->addWidget(excel, 0, 0, 2, 1);

    auto* paste = new QGroupBox(QStringLiteral(" クリップボード出力 "), tabOutput);
    auto* pasteLayout = new QVBoxLayout(paste);
    VL_NAMED(rdoPasteColumn, new TvlRadioGroup(QStringLiteral("項目区切り文字"),
                                               {QStringLiteral("タブ"), QStringLiteral("カンマ")}, 2, paste));
    VL_NAMED(chkPasteDialog, new QCheckBox(QStringLiteral("出力時に確認ダイアログを表示する"), paste));
    VL_NAMED(rdoPasteTitle, new TvlRadioGroup(QStringLiteral(" 列タイトル出力 "), C_TITLE_ITEMS, 1, paste));
    VL_NAMED(chkPasteCompDialog, new QCheckBox(QStringLiteral("完了時にダイアログを表示する"), paste));
    // The list type is spelled out because radio groups and check boxes are different pointer
    // types, from which the compiler cannot deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{rdoPasteColumn, chkPasteDialog, rdoPasteTitle, chkPasteCompDialog})
        pasteLayout->addWidget(w);
    page->addWidget(paste, 0, 1);

    auto* files = new QGroupBox(QStringLiteral(" ファイル入出力 "), tabOutput);
    auto* fileLayout = new QVBoxLayout(files);
    VL_NAMED(txtFileDir, new TvlStrEdit(files));
    VL_NAMED(btnFileDir, FolderButton(files));
    fileLayout->addWidget(new QLabel(QStringLiteral("デフォルトの出力先"), files));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFileDir, 1);
    fileRow->addWidget(btnFileDir);
    fileLayout->addLayout(fileRow);
    VL_NAMED(cmbEncoding, new TvlComboBox(files));
    cmbEncoding->setEditable(false);
    // The two UTF-16 entries differ in byte order. An entry inserted in the middle would shift the
    // index of those after it.
    cmbEncoding->addItems({QStringLiteral("SHIFT-JIS"), QStringLiteral("UTF-7"), QStringLiteral("UTF-8"),
                           QStringLiteral("UTF-16 (LE)"), QStringLiteral("UTF-16 (BE)")});
    fileLayout->addWidget(new QLabel(QStringLiteral("テキストファイルの形式"), files));
    fileLayout->addWidget(cmbEncoding);
    page->addWidget(files, 1, 1);

    // The two output folders use the folder handler, the two form files the template handler. Each
    // connection passes its own edit, so the handlers need not find out which button was pressed.
    connect(btnExcelDir, &QPushButton::clicked, this,
            [this] { FolderButtonClick(txtExcelDir, QStringLiteral("出力先を選択して下さい。")); });
    connect(btnFileDir, &QPushButton::clicked, this,
            [this] { FolderButtonClick(txtFileDir, QStringLiteral("出力先を選択して下さい。")); });
    connect(btnFormMatrix, &QPushButton::clicked, this, [this] { TemplateButtonClick(txtFormMatrix); });
    connect(btnFormSQL, &QPushButton::clicked, this, [this] { TemplateButtonClick(txtFormSQL); });
    return tabOutput;
}

QWidget* TfrmOption::BuildOutput2Page()
{
    VL_NAMED(tabOutput2, new QWidget);
    auto* page = new QVBoxLayout(tabOutput2);
    auto* csv = new QGroupBox(QStringLiteral("CSV出力"), tabOutput2);
    auto* layout = new QVBoxLayout(csv);
    VL_NAMED(rdoCSVTitle, new TvlRadioGroup(QStringLiteral(" 列タイトル出力 "), C_TITLE_ITEMS, 3, csv));
    // The choices go from quoting every value, through text values only, to quoting where needed,
    // which in CSV means values that contain the separator, a quote or a line break.
    VL_NAMED(rdoCSVQuotation, new TvlRadioGroup(QStringLiteral("二重引用符 (\") で値を囲う条件"),
                                                {QStringLiteral("すべて囲う"), QStringLiteral("文字列型のみ囲う"),
                                                 QStringLiteral("必要なときのみ囲う")},
                                                3, csv));
    VL_NAMED(chkCSVRefresh, new QCheckBox(QStringLiteral("最新のデータを読み直してから出力する"), csv));
    VL_NAMED(cmbLineBreak, new TvlComboBox(csv));
    cmbLineBreak->setEditable(false);
    // Index 0 is the Windows line ending, index 1 the Unix one.
    cmbLineBreak->addItems({QStringLiteral("CR+LF"), QStringLiteral("LF")});
    VL_NAMED(txtCSVDir, new TvlStrEdit(csv));
    VL_NAMED(btnCSVDir, FolderButton(csv));
    layout->addWidget(rdoCSVTitle);
    layout->addWidget(rdoCSVQuotation);
    layout->addWidget(chkCSVRefresh);
    layout->addLayout(Row({new QLabel(QStringLiteral("改行コード"), csv), cmbLineBreak}));
    // Built by hand so that the path edit gets the spare width through its stretch factor of 1.
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("デフォルトの出力先"), csv));
    dirRow->addWidget(txtCSVDir, 1);
    dirRow->addWidget(btnCSVDir);
    layout->addLayout(dirRow);
    page->addWidget(csv);
    page->addStretch(1);
    connect(btnCSVDir, &QPushButton::clicked, this,
            [this] { FolderButtonClick(txtCSVDir, QStringLiteral("出力先を選択して下さい。")); });
    return tabOutput2;
}

QWidget* TfrmOption::BuildOtherPage()
{
    VL_NAMED(tabOther, new QWidget);
    auto* page = new QVBoxLayout(tabOther);
    auto* other = new QGroupBox(QStringLiteral(" その他設定 "), tabOther);
    auto* layout = new QVBoxLayout(other);
    VL_NAMED(txtCrossLevel, NumBox(other, 3));
    layout->addLayout(Row({new QLabel(QStringLiteral("クロスリファレンス 最大階層"), other), txtCrossLevel}));
    VL_NAMED(chkUseUpperName, new QCheckBox(QStringLiteral("英大文字のオブジェクト名を使用可能にする"), other));
    layout->addWidget(chkUseUpperName);
    VL_NAMED(txtTempDir, new TvlStrEdit(other));
    VL_NAMED(btnTempDir, FolderButton(other));
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("作業ファイル作成先"), other));
    dirRow->addWidget(txtTempDir, 1);
    dirRow->addWidget(btnTempDir);
    layout->addLayout(dirRow);
    // Seven characters allow up to 9999999 rows per commit, hence the box is wider than the
    // default 60 pixels.
    VL_NAMED(txtDataGenCommit, NumBox(other, 7, 80));
    layout->addLayout(Row({new QLabel(QStringLiteral("データ生成ツール コミット件数"), other), txtDataGenCommit,
                           new QLabel(QStringLiteral("件ごと"), other)}));
    // A percentage, as the label after the box shows; three characters are needed to enter 100.
    VL_NAMED(txtIdxReBuild, NumBox(other, 3));
    layout->addLayout(Row({new QLabel(QStringLiteral("INDEXの断片化解消閾値設定"), other), txtIdxReBuild,
                           new QLabel(QStringLiteral("％"), other)}));
    VL_NAMED(chkUseLowerLogin, new QCheckBox(QStringLiteral("大文字を含むユーザー名のログインを可能にする　"), other));
    layout->addWidget(chkUseLowerLogin);
    page->addWidget(other);

    auto* perform = new QGroupBox(QStringLiteral("パフォーマンス情報の自動保存設定"), tabOther);
    auto* performLayout = new QVBoxLayout(perform);
    VL_NAMED(rdoPerformMode, new TvlRadioGroup(QStringLiteral("自動保存"),
                                               {QStringLiteral("DB接続終了時に自動保存を行う"),
                                                QStringLiteral("自動保存を行わない")},
                                               1, perform));
    VL_NAMED(spnPerformDay, new QSpinBox(perform));
    // QSpinBox starts with a range of 0 to 99 and clamps what it is given, so the range has to be
    // set before the value: a stored 180 loaded earlier would turn into 99. Zero days is allowed.
    spnPerformDay->setRange(0, 999);
    VL_NAMED(chkPerformDialog, new QCheckBox(QStringLiteral("保存時に確認ダイアログを表示する"), perform));
    performLayout->addWidget(rdoPerformMode);
    performLayout->addLayout(Row({new QLabel(QStringLiteral("自動保存間隔"), perform), spnPerformDay,
                                  new QLabel(QStringLiteral("日以上経過"), perform)}));
    performLayout->addWidget(chkPerformDialog);
    page->addWidget(perform);
    page->addStretch(1);
    // Switching automatic saving on or off can change which of the other controls apply, so the
    // click leads to UpdateActions.
    connect(rdoPerformMode, &TvlRadioGroup::Clicked, this, [this] { UpdateActions(); });
    connect(btnTempDir, &QPushButton::clicked, this,
            [this] { FolderButtonClick(txtTempDir, QStringLiteral("作業ファイル作成先を選択して下さい。")); });
    return tabOther;
}

QWidget* TfrmOption::BuildOther2Page()
{
    VL_NAMED(tabOther2, new QWidget);
    auto* page = new QVBoxLayout(tabOther2);
    VL_NAMED(chkKAEnabled, new QCheckBox(QStringLiteral("キープアライブ"), tabOther2));
    VL_NAMED(txtKAInterval, NumBox(tabOther2, 3));
    VL_NAMED(lblKAInterval,
             new QLabel(QStringLiteral("秒に1回キープアライブを実行してセッションが切断されないようにする。"), tabOther2));
    VL_NAMED(chkKAStandby, new QCheckBox(QStringLiteral("スタンバイモードを無効にする"), tabOther2));
    VL_NAMED(lblKANote1, new QLabel(QStringLiteral("※スタンバイ中はキープアライブが実行できません。"), tabOther2));
    VL_NAMED(lblKANote2, new QLabel(QStringLiteral("　スタンバイによる接続切断を防止する場合はONにしてください。"), tabOther2));
    page->addWidget(chkKAEnabled);
    // The box comes before its label because the Japanese sentence starts with the number of
    // seconds.
    page->addLayout(Row({txtKAInterval, lblKAInterval}));
    page->addWidget(chkKAStandby);
    page->addWidget(lblKANote1);
    page->addWidget(lblKANote2);
    VL_NAMED(chkCheckInternet,
             new QCheckBox(QStringLiteral("Velmora起動時にインターネットが利用可能かどうかをチェックする"), tabOther2));
    page->addWidget(chkCheckInternet);
    // The program makes no check at start (no internet test, no usage-tips page): the value is
    // kept for the settings file, and the box, unticked, cannot be changed while it would do
    // nothing.
    chkCheckInternet->setEnabled(false);

    auto* update = new QGroupBox(QStringLiteral("データグリッドの更新方法"), tabOther2);
    VL_NAMED(grpUpdateMode, update);
    auto* updateLayout = new QVBoxLayout(update);
    // The two radio buttons share one parent, so Qt makes them exclusive by itself, regardless of
    // the labels between them. Neither is checked here, so one has to be set when the options are
    // loaded.
    VL_NAMED(rdoKeyOnly, new QRadioButton(QStringLiteral("Where Key Only"), update));
    VL_NAMED(rdoAll, new QRadioButton(QStringLiteral("Where All"), update));
    updateLayout->addWidget(rdoKeyOnly);
    updateLayout->addWidget(
        new QLabel(QStringLiteral("※更新レコードの検索にキーフィールドを使用します。通常はこちらを選択してください。"), update));
    updateLayout->addWidget(rdoAll);
    // The adjacent literals form one text. The line breaks are written in it because a QLabel does
    // not wrap unless told to, and a single line would force the dialog to be very wide.
    updateLayout->addWidget(new QLabel(
        QStringLiteral("※更新レコードの検索にすべてのフィールドを使用します。更新レコードにCHAR型フィールドが\n"
                       "含まれていると、連続更新ができないためデータの再読込が必要となる場合があります。\n"
                       "更新処理が極端に遅延する場合のみこちらを選択してください。"),
        update));
    page->addWidget(update);
    VL_NAMED(rdoSessionKilledMode,
             new TvlRadioGroup(QStringLiteral("トランザクション実行中にセッションを切断した場合の動作"),
                               {QStringLiteral("COMMITする"), QStringLiteral("ROLLBACKする"), QStringLiteral("ダイアログを表示")},
                               3, tabOther2));
    page->addWidget(rdoSessionKilledMode);
    // Created so that code using the pointer finds a real check box, though it has no caption and
    // no place in the layout. Without hide() it would appear at the top left corner of the page,
    // over the other controls.
    VL_NAMED(chkUseSQLFormatAI, new QCheckBox(tabOther2));
    chkUseSQLFormatAI->hide();
    page->addStretch(1);
    // Ticking the keep-alive box, by hand or by code, runs UpdateActions, as the other switches
    // with dependent controls do.
    connect(chkKAEnabled, &QCheckBox::toggled, this, [this] { UpdateActions(); });
    connect(rdoSessionKilledMode, &TvlRadioGroup::Clicked, this, [this] { UpdateActions(); });
    return tabOther2;
}
