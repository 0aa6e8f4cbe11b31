/*
 * Shows the state of a script run in a window with two bars, running counts and a stop button. The
 * running code pushes its numbers in through the setters. The success and error setters only store
 * their value, and the text catches up when the total or the file index is set, so they have to be
 * called before the index of the same step. The stop button and closing the window both end in
 * AbortExec on the owner form.
 */
#include "sqlexec/fexecscrprogress.h"

#include "core/imainwindow.h"
#include "sqlexec/fexecscript.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Groups the digits the English way whatever the system locale is: 1234567 becomes "1,234,567".
QString Num(int Value)
{
    return QLocale(QLocale::English).toString(Value);
}
}  // namespace

// A window of its own (no parent): the run disables every other window, and a child would
// be disabled with its parent.
TfrmExecScrProgress::TfrmExecScrProgress(TfrmExecScript* AOwner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      FOwnerForm(AOwner)
{
    setObjectName(QStringLiteral("frmExecScrProgress"));
    setWindowTitle(QStringLiteral("進捗状況"));
    // Closing only hides the window, so the running code can still call the setters on it
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    lblSuccessAndError = new QLabel(this);
    lblSuccessAndError->setObjectName(QStringLiteral("lblSuccessAndError"));
    lblSuccessAndError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(lblSuccessAndError);
    // The overall text sits inside its bar.
    auto* totalBox = new QWidget(this);
    auto* grid = new QGridLayout(totalBox);
    grid->setContentsMargins(0, 0, 0, 0);
    barTotal = new QProgressBar(totalBox);
    barTotal->setObjectName(QStringLiteral("barTotal"));
    barTotal->setTextVisible(false);
    lblAllFile = new QLabel(totalBox);
    lblAllFile->setObjectName(QStringLiteral("lblAllFile"));
    lblAllFile->setAlignment(Qt::AlignCenter);
    grid->addWidget(barTotal, 0, 0);
    // Bar and label share cell 0,0. The label is created after the bar, so it is stacked above it
    // and its text is drawn over the bar.
    grid->addWidget(lblAllFile, 0, 0);
    layout->addWidget(totalBox);
    lblCrrfile = new QLabel(this);
    lblCrrfile->setObjectName(QStringLiteral("lblCrrfile"));
    layout->addWidget(lblCrrfile);
    barFile = new QProgressBar(this);
    barFile->setObjectName(QStringLiteral("barFile"));
    barFile->setRange(0, 1000);
    barFile->setTextVisible(false);
    layout->addWidget(barFile);
    btnStop = new QPushButton(QStringLiteral("中断(&D)"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    layout->addWidget(btnStop, 0, Qt::AlignHCenter);
    setFixedSize(482, 150);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        if (FOwnerForm)
            FOwnerForm->AbortExec();
    });
    if (MainWindow() && MainWindow()->Widget()) {
        const QRect r = MainWindow()->Widget()->frameGeometry();
        // Needs the fixed size set above: with 482 x 150 the corner lies 241 left of and 75 above
        // the main window's center.
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    UpdateCounts();
}

// Closing the window counts as a stop, as the button does.
void TfrmExecScrProgress::closeEvent(QCloseEvent* e)
{
    if (FOwnerForm)
        FOwnerForm->AbortExec();
    QDialog::closeEvent(e);
}

// Delivers waiting clicks, close events and repaints from inside a setter, so AbortExec may
// already have run when that setter returns.
void TfrmExecScrProgress::Pump()
{
    QApplication::processEvents();
}

void TfrmExecScrProgress::UpdateCounts()
{
    lblSuccessAndError->setText(QStringLiteral("正常終了：") + Num(FTotalSuccessCount) + QStringLiteral("件")
                                + QStringLiteral("　エラー：") + Num(FTotalErrorCount) + QStringLiteral("件"));
    lblAllFile->setText(Num(FTotalFileCount) + QStringLiteral("ファイル中 ") + Num(FCurrentFileIndex)
                        + QStringLiteral("ファイル完了"));
}

void TfrmExecScrProgress::SetTotalFileCount(int Value)
{
    FTotalFileCount = Value;
    // A range of 0 to 0 would turn the bar into a moving busy indicator, so a run without files
    // gets a range of 0 to 1.
    barTotal->setRange(0, std::max(1, Value));
    UpdateCounts();
}

void TfrmExecScrProgress::SetTotalSuccessCount(int Value)
{
    FTotalSuccessCount = Value;
}

void TfrmExecScrProgress::SetTotalErrorCount(int Value)
{
    FTotalErrorCount = Value;
}

void TfrmExecScrProgress::SetCurrentFileIndex(int Value)
{
    FCurrentFileIndex = Value;
    barTotal->setValue(Value);
    UpdateCounts();
    Pump();
}

void TfrmExecScrProgress::SetCurrentFileName(const QString& Value)
{
    lblCrrfile->setText(Value);
}

void TfrmExecScrProgress::SetCurrentFileProgress(int Value)
{
    // An unchanged value skips the pump as well, so many calls within the same tenth of a percent
    // cost next to nothing.
    if (Value == FCurrentFileProgress)
        return;
    FCurrentFileProgress = Value;
    barFile->setValue(Value);
    Pump();
}
