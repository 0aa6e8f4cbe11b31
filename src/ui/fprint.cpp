/*
 * Runs the print dialog, lays source text out into the print document and sends the pages to the
 * printer. ShowWindow loops between dialog and preview, steered by G_PrintStep, which the dialog's
 * buttons and the preview's answer set. Before printing or previewing, it calls PrintProc, which
 * has to leave the pages in the document for PrintPages or the preview to read. The dialog's
 * values go into G_Printer and G_PrintOption first, because PrintSource measures its pages with
 * them.
 */
#include "ui/fprint.h"

#include "core/editorsettings.h"
#include "core/imainwindow.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "ui/fpreview.h"
#include "ui/printlayout.h"
#include "ui/vlctrls.h"
#include "ui/vlprinter.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

// The next turn of ShowWindow's loop: 0 leaves it, 1 shows the dialog, 2 the preview. The buttons
// change it while the loop waits in exec.
unsigned char G_PrintStep = 0;
// True from BeginPrint until a page has been laid out. That page takes the one open after
// BeginDoc; calling NewPage for it would leave an empty sheet in front.
bool G_bFirstPagePending = false;

// Gives the page indexes, counted from 0, in the order they are sent. For 3 pages and 2 copies on
// a printer that can neither copy nor collate, the result is 0 1 2 0 1 2 with Collate and 0 0 1 1
// 2 2 without.
std::vector<int> PrintPageSequence(const TPrintRun& Run, int PageCount)
{
    const int copies = std::max(1, Run.Copies);
    int sets = 1;
    int repeats = 1;
    // If collating is asked of a printer that cannot do it, whole sets are sent even if it can
    // make copies; ApplyPrinterSettings sets its copy count to 1 to match. Uncollated copies are
    // repeated here just when the printer cannot make them.
    if (!Run.PrinterCollates) {
        if (Run.Collate)
            sets = copies;
        else if (!Run.PrinterCopies)
            repeats = copies;
    }
    std::vector<int> pages;
    for (int set = 0; set < sets; ++set) {
        for (int i = 0; i < PageCount; ++i) {
            if (Run.RangeSelect) {
                // The range counts from 1 and includes both ends, and 0 leaves an end open. From 2
                // to 3 lets the indexes 1 and 2 through.
                if (Run.RangeFrom != 0 && i < Run.RangeFrom - 1)
                    continue;
                if (Run.RangeTo != 0 && i > Run.RangeTo - 1)
                    continue;
            }
            for (int r = 0; r < repeats; ++r)
                pages.push_back(i);
        }
    }
    return pages;
}

// The up-down buttons bound to a numeric edit: they step the edit's number within the range,
// and their position is the edit's number kept inside it.
class TvlUpDown : public QWidget {
public:
    TvlUpDown(TvlNumEdit* Associate, int Min, int Max, QWidget* parent)
        : QWidget(parent), FEdit(Associate), FMin(Min), FMax(Max)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const bool up : {true, false}) {
            auto* button = new QToolButton(this);
            button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            button->setFixedSize(16, 11);
            button->setAutoRepeat(true);
            // Clicking an arrow leaves the focus where it was, for example in the edit.
            button->setFocusPolicy(Qt::NoFocus);
            button->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
            // The step starts from the clamped position: with a range of 1 to 999 and 5000 typed
            // in, down gives 998 and up gives 999.
            connect(button, &QToolButton::clicked, this, [this, up] { SetPosition(Position() + (up ? 1 : -1)); });
            layout->addWidget(button);
        }
    }
    // The clamped number is returned without being written back, so the edit may show 0 while the
    // position is 1. Code that needs a usable value reads it here and not from the edit.
    int Position() const { return std::clamp(FEdit->ValueInt(), FMin, FMax); }
    void SetPosition(int Value) { FEdit->SetValueInt(std::clamp(Value, FMin, FMax)); }
    void SetRange(int Min, int Max)
    {
        FMin = Min;
        // Keeps the upper bound from falling below the lower one, for which std::clamp is
        // undefined. A maximum of 0 with a minimum of 1 gives the range 1 to 1.
        FMax = std::max(Min, Max);
    }

private:
    TvlNumEdit* FEdit;
    int FMin;
    int FMax;
};

static TvlPrintdata& Document()
{
    TvlPrintdata* document = PrintData();
    // Throwing here lets the callers work with a reference and do without a null test of their
    // own.
    if (!document)
        throw std::logic_error("no print document is registered");
    return *document;
}

TfrmPrint::TfrmPrint(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("印刷"));
    SetHelpContext(this, 20400);
    BuildUi();
    UpdateActions();
}

void TfrmPrint::BuildUi()
{
    auto numEdit = [this](TvlNumEdit*& Member, const char* Name, const QString& Text, QWidget* Parent) {
        Member = Named(new TvlNumEdit(Parent), Name);
        // The text is set before the signal is connected. UpdateActions uses btnCopies and the
        // range controls, which do not exist yet when the first edit is built.
        Member->setText(Text);
        Member->setMaximumWidth(56);
        connect(Member, &QLineEdit::textChanged, this, &TfrmPrint::UpdateActions);
        return Member;
    };
    auto upDown = [](TvlUpDown*& Member, const char* Name, TvlNumEdit* Edit, int Min, int Max, QWidget* Parent) {
        Member = Named(new TvlUpDown(Edit, Min, Max, Parent), Name);
        return Member;
    };

    VL_NAMED(grpPrinter, new QGroupBox(QStringLiteral(" プリンタ "), this));
    VL_NAMED(lblPrinterName, new QLabel(QStringLiteral("プリンタ名(&N)"), grpPrinter));
    VL_NAMED(cmbPrinterName, new QComboBox(grpPrinter));
    cmbPrinterName->setMaxVisibleItems(20);
    cmbPrinterName->setMinimumWidth(260);
    lblPrinterName->setBuddy(cmbPrinterName);
    VL_NAMED(btnProperty, new QPushButton(QStringLiteral("プロパティ(&P)..."), grpPrinter));
    auto* printerRow = new QHBoxLayout(grpPrinter);
    printerRow->addWidget(lblPrinterName);
    printerRow->addWidget(cmbPrinterName, 1);
    printerRow->addWidget(btnProperty);

    VL_NAMED(grpCopies, new QGroupBox(QStringLiteral(" 部数 "), this));
    VL_NAMED(lblCopies, new QLabel(QStringLiteral("部数(&C)"), grpCopies));
    numEdit(txtCopies, "txtCopies", QStringLiteral("1"), grpCopies);
    lblCopies->setBuddy(txtCopies);
    upDown(btnCopies, "btnCopies", txtCopies, 1, 999, grpCopies);
    VL_NAMED(chkCollate, new QCheckBox(QStringLiteral("部単位で印刷"), grpCopies));
    auto* copies = new QGridLayout(grpCopies);
    copies->addWidget(lblCopies, 0, 0);
    copies->addWidget(txtCopies, 0, 1);
    copies->addWidget(btnCopies, 0, 2);
    copies->addWidget(chkCollate, 1, 0, 1, 4);
    copies->setColumnStretch(3, 1);

    VL_NAMED(grpOrientation, new QGroupBox(QStringLiteral(" 用紙方向 "), this));
    FOrientationItems = new QButtonGroup(this);
    auto* orientation = new QVBoxLayout(grpOrientation);
    const QString items[] = {QStringLiteral("縦"), QStringLiteral("横")};
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(items[i], grpOrientation);
        FOrientationItems->addButton(item, i);
        orientation->addWidget(item);
    }
    FOrientationItems->button(0)->setChecked(true);
    // idClicked comes from the user's clicks and not from setChecked, so ShowSettings can select
    // an item without changing the printer.
    connect(FOrientationItems, &QButtonGroup::idClicked, this, [](int Item) {
        CatchAndShow([Item] {
            G_Printer.SetOrientation(Item == 1 ? poLandscape : poPortrait);
            G_Printer.Refresh();
        });
    });

    VL_NAMED(grpMargin, new QGroupBox(QStringLiteral(" 余白(mm) "), this));
    auto* margins = new QGridLayout(grpMargin);
    // The rows refer to the dialog's own members, so the loop below fills those members through
    // them.
    struct MarginRow {
        const char* Label;
        TvlNumEdit*& Edit;
        const char* EditName;
        TvlUpDown*& Spin;
        const char* SpinName;
    };
    const MarginRow rows[] = {
        {"上", txtTopMargin, "txtTopMargin", btnTopMargin, "btnTopMargin"},
        {"下", txtBottomMargin, "txtBottomMargin", btnBottomMargin, "btnBottomMargin"},
        {"左", txtLeftMargin, "txtLeftMargin", btnLeftMargin, "btnLeftMargin"},
        {"右", txtRightMargin, "txtRightMargin", btnRightMargin, "btnRightMargin"},
    };
    int r = 0;
    for (const MarginRow& row : rows) {
        // Places the four rows in two by two blocks of three columns: r = 2 goes to row 1 from
        // column 0, r = 3 to row 1 from column 3.
        margins->addWidget(new QLabel(QString::fromUtf8(row.Label), grpMargin), r / 2, (r % 2) * 3);
        margins->addWidget(numEdit(row.Edit, row.EditName, QStringLiteral("10"), grpMargin), r / 2, (r % 2) * 3 + 1);
        row.Edit->SetAllowMinus(true);
        // Needs the edit that the numEdit call above has just stored in row.Edit, so the order
        // must stay. The edit accepts a minus sign, but the range makes Position read -5 as 0.
        margins->addWidget(upDown(row.Spin, row.SpinName, row.Edit, 0, 100, grpMargin), r / 2, (r % 2) * 3 + 2);
        ++r;
    }

    VL_NAMED(grpRange, new QGroupBox(QStringLiteral(" 印刷範囲 "), this));
    VL_NAMED(rdoRangeAll, new QRadioButton(QStringLiteral("すべて(&A)"), grpRange));
    VL_NAMED(rdoRangeSelect, new QRadioButton(QStringLiteral("ページ指定(&G)"), grpRange));
    rdoRangeAll->setChecked(true);
    numEdit(txtRangeFrom, "txtRangeFrom", QString(), grpRange);
    numEdit(txtRangeTo, "txtRangeTo", QString(), grpRange);
    VL_NAMED(lblRange, new QLabel(QStringLiteral("～"), grpRange));
    auto* range = new QGridLayout(grpRange);
    range->addWidget(rdoRangeAll, 0, 0, 1, 4);
    range->addWidget(rdoRangeSelect, 1, 0);
    range->addWidget(txtRangeFrom, 1, 1);
    range->addWidget(lblRange, 1, 2);
    range->addWidget(txtRangeTo, 1, 3);
    connect(rdoRangeAll, &QRadioButton::clicked, this, &TfrmPrint::UpdateActions);
    connect(rdoRangeSelect, &QRadioButton::clicked, this, &TfrmPrint::UpdateActions);

    VL_NAMED(grpFont, new QGroupBox(QStringLiteral(" フォント "), this));
    VL_NAMED(lstFontName, new QListWidget(grpFont));
    lstFontName->setSortingEnabled(true);
    VL_NAMED(lblFontSize1, new QLabel(QStringLiteral("サイズ"), grpFont));
    numEdit(txtFontSize, "txtFontSize", QString(), grpFont);
    txtFontSize->setMaxLength(3);
    VL_NAMED(lblFontSize2, new QLabel(QStringLiteral("pt."), grpFont));
    auto* font = new QGridLayout(grpFont);
    font->addWidget(lstFontName, 0, 0, 1, 4);
    font->addWidget(lblFontSize1, 1, 0);
    font->addWidget(txtFontSize, 1, 1);
    font->addWidget(lblFontSize2, 1, 2);
    font->setColumnStretch(3, 1);

    VL_NAMED(btnOk, new QPushButton(QStringLiteral("印刷"), this));
    btnOk->setDefault(true);
    VL_NAMED(btnPreview, new QPushButton(QStringLiteral("プレビュー"), this));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    VL_NAMED(btnHelp, new QPushButton(QStringLiteral("ヘルプ"), this));

    auto* left = new QVBoxLayout;
    left->addWidget(grpCopies);
    left->addWidget(grpOrientation);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(grpMargin);
    middle->addWidget(grpRange);
    middle->addStretch(1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnOk, btnPreview, btnCancel, btnHelp})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(grpPrinter, 0, 0, 1, 3);
    grid->addLayout(left, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(grpFont, 1, 2);
    grid->addLayout(buttons, 0, 3, 2, 1);
    grid->setColumnStretch(2, 1);

    connect(btnOk, &QPushButton::clicked, this, &TfrmPrint::btnOkClick);
    connect(btnPreview, &QPushButton::clicked, this, [this] {
        // Set before accept, because ShowWindow looks at the step as soon as exec returns.
        G_PrintStep = 2;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { HelpContext(20400); });
    connect(btnProperty, &QPushButton::clicked, this, [this] { CatchAndShow([this] { btnPropertyClick(); }); });
    // activated is sent for the user's choice alone, so the setCurrentIndex inside SelectPrinter
    // does not call it again.
    connect(cmbPrinterName, &QComboBox::activated, this, [this] { CatchAndShow([this] { SelectPrinter(); }); });
}

void TfrmPrint::UpdateActions()
{
    // Collating makes a difference from two copies on. The disabled box keeps its tick, and with
    // one copy the page order is the same either way.
    chkCollate->setEnabled(btnCopies->Position() > 1);
    const bool select = rdoRangeSelect->isChecked();
    txtRangeFrom->setEnabled(select);
    txtRangeTo->setEnabled(select);
    lblRange->setEnabled(select);
}

void TfrmPrint::SelectPrinter()
{
    G_Printer.SetPrinterIndex(cmbPrinterName->currentIndex());
    G_Printer.Refresh();
    // The index is read back after the refresh, so the box shows the printer that G_Printer
    // reports and not merely the one asked for.
    cmbPrinterName->setCurrentIndex(G_Printer.PrinterIndex());
    // The copy limit belongs to the printer, so the range follows each selection. UpdateActions
    // comes after it because a smaller range can change the position.
    btnCopies->SetRange(1, G_Printer.MaxCopies());
    UpdateActions();
}

void TfrmPrint::ShowSettings()
{
    const TvlPrintOption& option = G_PrintOption;
    FOrientationItems->button(option.Orientation == poLandscape ? 1 : 0)->setChecked(true);
    btnLeftMargin->SetPosition(option.MMLeftMargin);
    btnTopMargin->SetPosition(option.MMTopMargin);
    btnRightMargin->SetPosition(option.MMRightMargin);
    btnBottomMargin->SetPosition(option.MMBottomMargin);
    for (int i = 0; i < lstFontName->count(); ++i) {
        // The font is looked up by name without regard to case. If the list lacks it, no row is
        // chosen here, and StoreSettings relies on that to keep the stored name.
        if (lstFontName->item(i)->text().compare(option.FontName, Qt::CaseInsensitive) == 0) {
            lstFontName->setCurrentRow(i);
            lstFontName->scrollToItem(lstFontName->item(i));
            break;
        }
    }
    txtFontSize->SetValueInt(option.FontSize);
}

void TfrmPrint::ApplyPrinterSettings()
{
    // The printer comes first, so that the orientation and copy settings below go to the one
    // chosen in the box.
    SelectPrinter();
    G_Printer.SetOrientation(FOrientationItems->checkedId() == 1 ? poLandscape : poPortrait);
    G_Printer.BeginSetting();
    // The destructor pairs EndSetting with BeginSetting even if something in between throws.
    struct End {
        ~End() { G_Printer.EndSetting(); }
    } end;
    const bool collate = chkCollate->isChecked();
    if (G_Printer.SupportCollate())
        G_Printer.PDev.Collate = collate;
    // If the printer copies but does not collate, PrintPageSequence already sends 3 collated
    // copies as 3 sets. Leaving the printer's count at 3 as well would give 9.
    if (G_Printer.SupportCopies())
        G_Printer.PDev.Copies = collate && !G_Printer.SupportCollate() ? 1 : btnCopies->Position();
}

void TfrmPrint::StoreSettings()
{
    TvlPrintOption& option = G_PrintOption;
    option.Orientation = FOrientationItems->checkedId() == 1 ? poLandscape : poPortrait;
    // Position keeps a margin between 0 and 100 whatever was typed, so the stored value lies in
    // that range too.
    option.MMLeftMargin = btnLeftMargin->Position();
    option.MMTopMargin = btnTopMargin->Position();
    option.MMRightMargin = btnRightMargin->Position();
    option.MMBottomMargin = btnBottomMargin->Position();
    // A stored font this machine does not offer stays chosen until the user picks another.
    if (QListWidgetItem* item = lstFontName->currentItem(); item && item->isSelected())
        option.FontName = item->text();
    option.FontSize = txtFontSize->ValueInt();
}

void TfrmPrint::btnOkClick()
{
    bool ok = false;
    // Reads the text itself: Position would cut a number that is too large down to the limit, and
    // the check below could not notice it. Text that is not a number counts as 1.
    int copies = txtCopies->text().trimmed().toInt(&ok);
    if (!ok)
        copies = 1;
    if (copies > G_Printer.MaxCopies()) {
        txtCopies->setFocus();
        MsgBox(QStringLiteral("印刷部数の値を小さくして下さい。"), MB_ICONWARNING);
        return;
    }
    G_PrintStep = 1;
    accept();
}

void TfrmPrint::btnPropertyClick()
{
    // Printer and orientation are handed over first, so the setup dialog opens with what is chosen
    // here.
    SelectPrinter();
    G_Printer.SetOrientation(FOrientationItems->checkedId() == 1 ? poLandscape : poPortrait);
    QPageSetupDialog setup(G_Printer.Printer(), this);
    if (setup.exec() == QDialog::Accepted) {
        // The setup dialog may have switched the printer. The box is aligned before SelectPrinter,
        // which would otherwise set the old index again.
        cmbPrinterName->setCurrentIndex(G_Printer.PrinterIndex());
        SelectPrinter();
    }
}

// Runs after exec has returned but while the dialog object still exists, since it reads the copy,
// collate and range controls directly.
void TfrmPrint::PrintPages()
{
    TvlPrintdata& document = Document();
    QPrinter* printer = G_Printer.Printer();
    if (G_Printer.IsPdf()) {
        const QString suggested = QDir(QDir::homePath()).filePath(FTitle + QStringLiteral(".pdf"));
        const QString file = QFileDialog::getSaveFileName(this, C_PDF_PRINTER_NAME, suggested,
                                                          QStringLiteral("PDF (*.pdf)"));
        // Leaving the file dialog without a name prints nothing, and ShowWindow then ends its
        // loop.
        if (file.isEmpty())
            return;
        printer->setOutputFileName(file);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including the exceptions below. The file dialog is
    // over by now, so it does not show the wait cursor.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;

    G_Printer.Refresh();
    const TvlPrintOption& option = G_PrintOption;
    // The painter's origin is the corner of the printable area, so the text area starts at the
    // larger of the unprintable margin and the chosen one.
    const QPointF at(std::max(0, G_Printer.MMToDPIX(option.MMLeftMargin) - G_Printer.LeftMargin()),
                     std::max(0, G_Printer.MMToDPIY(option.MMTopMargin) - G_Printer.TopMargin()));
    TPrintRun run;
    // These are the same two questions that ApplyPrinterSettings asks; the answers must agree, or
    // copies would be made twice or not at all.
    run.PrinterCollates = G_Printer.SupportCollate();
    run.PrinterCopies = G_Printer.SupportCopies();
    run.Collate = chkCollate->isChecked();
    run.Copies = btnCopies->Position();
    run.RangeSelect = rdoRangeSelect->isChecked();
    run.RangeFrom = txtRangeFrom->ValueInt();
    run.RangeTo = txtRangeTo->ValueInt();
    const std::vector<int> pages = PrintPageSequence(run, document.PageCount());

    // The job name has to be set before begin, which starts the job.
    printer->setDocName(QStringLiteral("VLM24 - ") + FTitle);
    QPainter painter;
    if (!painter.begin(printer))
        throw std::runtime_error(QStringLiteral("印刷を開始できません。").toStdString());
    try {
        for (size_t k = 0; k < pages.size(); ++k) {
            // begin has opened the first page already, so three pages need two calls of newPage.
            if (k > 0 && !printer->newPage())
                throw std::runtime_error(QStringLiteral("印刷できませんでした。").toStdString());
            DrawPage(painter, at, document.Pages(pages[k]));
        }
    } catch (...) {
        // Drops the unfinished job and ends the painter while the printer is still there, then
        // passes the error on.
        printer->abort();
        painter.end();
        throw;
    }
    painter.end();
}

void TfrmPrint::ShowWindow(const QString& Title, const std::function<void()>& PrintProc)
{
    if (!PrintProc)
        return;
    G_PrintStep = 1;
    while (G_PrintStep != 0) {
        if (G_PrintStep == 1) {
            IMainWindow* main = MainWindow();
            TfrmPrint dialog(main ? main->Widget() : nullptr);
            dialog.FTitle = Title;
            // Both lists have to be filled before the calls below: SelectPrinter reads the current
            // printer index and ShowSettings searches the fonts.
            dialog.lstFontName->addItems(QFontDatabase::families());
            dialog.cmbPrinterName->addItems(G_Printer.Printers());
            dialog.cmbPrinterName->setCurrentIndex(G_Printer.PrinterIndex());
            dialog.SelectPrinter();
            dialog.ShowSettings();
            // Cleared before exec, so Cancel or the close box ends the loop; the print and preview
            // buttons set it again.
            G_PrintStep = 0;
            if (dialog.exec() == QDialog::Accepted) {
                // Must come before PrintProc, on the preview path too, because the printer and
                // margins decide how the text breaks into pages.
                dialog.ApplyPrinterSettings();
                dialog.StoreSettings();
                if (G_PrintStep == 1) {
                    PrintProc();
                    dialog.PrintPages();
                    G_PrintStep = 0;
                }
            }
        } else {
            // The pages are built again on each pass, as the settings may have changed in the
            // dialog. Print in the preview leads back to the dialog, where the user confirms it.
            PrintProc();
            G_PrintStep = TfrmPreview::ShowWindow() ? 1 : 0;
        }
    }
}

void TfrmPrint::BeginPrint()
{
    Document().BeginDoc();
    // Has to be set before the first PrintSource call, which decides by it whether to open a new
    // page.
    G_bFirstPagePending = true;
}

void TfrmPrint::EndPrint()
{
    Document().EndDoc();
}

void TfrmPrint::PrintSource(const QString& Title, const QStringList& Source, bool ResetPageNumber)
{
    TvlPrintdata& document = Document();
    // The printed number is the page count minus this offset. With 4 pages in the document and a
    // reset, the next page is the fifth and prints 1. While the first page is pending the offset
    // stays 0, as that page is used without NewPage.
    const int offset = ResetPageNumber && !G_bFirstPagePending ? document.PageCount() : 0;
    const TvlPrintOption& option = G_PrintOption;
    const int width = G_Printer.GetPrintableWidth(option.MMLeftMargin, option.MMRightMargin);
    const int height = G_Printer.GetPrintableHeight(option.MMTopMargin, option.MMBottomMargin);
    const QFont font = G_Printer.PrinterFont(option.FontName, option.FontSize);
    document.Canvas()->setFont(font);
    // The layout gets the same font and area as the drawing, so its line breaks fit the canvas.
    TPrintTextLayout layout(font, width, height, G_EditorProp.CaretTabSpaceCount);

    const auto printPage = [&](TPrintPage&& Page) {
        if (G_bFirstPagePending)
            G_bFirstPagePending = false;
        else
            document.NewPage();
        // Asked for after NewPage and not kept from above, so that the drawing goes to the page
        // now open.
        QPainter* canvas = document.Canvas();
        const int h = QFontMetrics(canvas->font()).height();
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        // The title lies above the text area, in the top margin. With a font height of 40 it spans
        // -80 to -40, which leaves one line's height free before the text.
        canvas->drawText(QRect(0, -2 * h, width, 2 * h), flags, Title);
        // The number starts right below the text area, in the bottom margin.
        canvas->drawText(QRect(0, height, width, 2 * h), flags, QString::number(document.PageCount() - offset));
        layout.DrawPage(*canvas, Page);
    };
    // The layout hands over pages through the callback while lines are added; Finish has to come
    // last, for the lines it still holds.
    for (const QString& line : Source)
        layout.AddLine(line, printPage);
    layout.Finish(printPage);
}
