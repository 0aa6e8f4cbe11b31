/*
 * Runs the modal options dialog, which shows the program's global settings and writes them back
 * when the user presses OK. ShowWindow builds a new dialog, OptionsToControls copies G_Option,
 * G_FormatOption and the shortcuts into the controls, and ControlsToOptions copies them back only
 * after btnOkClick has passed its range checks. The two copying methods mirror each other, so a
 * setting added to one needs its counterpart in the other. While the dialog is open, edits touch
 * only the controls, the font samples and the SQL preview. Shortcuts are captured through an event
 * filter on their list and stay as text in the tree until OK.
 */
#include "mainwin/foption.h"

#include "core/optionitem.h"
#include "core/shortcut.h"
#include "core/vldatetime.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "mainwin/fmain.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

static const QString C_FONT_SAMPLE = QStringLiteral("ABCxzy\r\nあいう亜井宇");

// The stored default of a root option value (folder defaults follow the program's folders).
static QString RootDefault(const QString& Value)
{
    // Only keys with an empty name hold root options. The first item whose name matches, whatever
    // its case, gives the default. An unknown name gives an empty string, which FolderValue would
    // turn into a bare "/", so its callers must pass the exact name of an existing root option.
    for (const TOptionKey& key : OptionKeys())
        if (key.Key.isEmpty())
            for (const TOptionItem& item : key.Items)
                if (item.Value.compare(Value, Qt::CaseInsensitive) == 0)
                    return item.Default.toString();
    return {};
}

// The keys a shortcut may be made of: digits, letters, F1 to F10 and the punctuation keys of
// the main block. F11, F12 and the editing and moving keys stay with the windows.
static bool IsShortCutKey(int Key)
{
    if ((Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z))
        return true;
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F10)
        return true;
    // Both characters of a punctuation key are listed because Qt reports the shifted one as the
    // key code: on a US keyboard Shift with ";" arrives as Key_Colon. The digit row needs no such
    // pairs, as PressedKey has already turned its symbols back into digits.
    switch (Key) {
    case Qt::Key_Semicolon: case Qt::Key_Colon: case Qt::Key_Equal: case Qt::Key_Plus:
    case Qt::Key_Comma: case Qt::Key_Less: case Qt::Key_Minus: case Qt::Key_Underscore:
    case Qt::Key_Period: case Qt::Key_Greater: case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde:
    case Qt::Key_At: case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: case Qt::Key_Backslash:
    case Qt::Key_Bar: case Qt::Key_BracketRight: case Qt::Key_BraceRight: case Qt::Key_yen:
        return true;
    default:
        return false;
    }
}

// The key pressed, not the character it typed: Shift on the digit row gives "!", "\"" or "#"
// as the key code by the keyboard layout. X and Wayland number the keys of that row 10 to 19
// ("1" to "9", then "0") on every layout, as the key codes that Windows names by the digit.
static int PressedKey(const QKeyEvent* Event)
{
    const int key = Event->key();
    const quint32 code = Event->nativeScanCode();
    // Example: Shift+2 on a US keyboard arrives as Key_At with scan code 11, and Key_1 + (11 - 10)
    // gives Key_2. Code 19 is handled apart because "0" ends the row while Key_0 comes before
    // Key_1. Without this step Shift+2 would be recorded as Shift+@, since Key_At is itself an
    // accepted key.
    if (code >= 10 && code <= 19 && !(key >= Qt::Key_0 && key <= Qt::Key_9) && (Event->modifiers() & Qt::ShiftModifier))
        return code == 19 ? Qt::Key_0 : Qt::Key_1 + int(code - 10);
    return key;
}

// Shows a stored font in its sample box. The name goes through MapFontFamily for display only, and
// the option keeps the name as stored. A size of zero or less becomes 10, because QFont accepts
// only point sizes above zero.
static void SetFontSample(QPlainTextEdit* Sample, const QString& Name, int Size)
{
    QFont font(MapFontFamily(Name));
    font.setPointSize(Size > 0 ? Size : 10);
    font.setFixedPitch(true);
    Sample->setFont(font);
}

// The match is exact and case-sensitive. A family that is not installed gives index -1, which
// leaves the list without a choice; ControlsToOptions takes that as a sign to keep the stored
// name, so an option made on another machine survives OK here.
static void SelectFont(QComboBox* List, const QString& Name)
{
    List->setCurrentIndex(List->findText(Name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

TfrmOption::TfrmOption(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    SetHelpContext(this, 50100);
    // The controls exist only after this call, so everything below that uses a control pointer
    // must stay after it. The values themselves are filled in later by OptionsToControls.
    BuildUi();
    resize(720, 600);

    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    for (QComboBox* list : {cmbDataFontName, cmbDiagramFontName, cmbGridFontName})
        list->addItems(families);
    for (QPlainTextEdit* sample : {txtDataSample, txtDiagramSample, txtGridSample})
        sample->setPlainText(C_FONT_SAMPLE);
    const std::pair<QComboBox*, QPlainTextEdit*> fonts[] = {
        {cmbDataFontName, txtDataSample}, {cmbDiagramFontName, txtDiagramSample}, {cmbGridFontName, txtGridSample}};
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // loading the options does not run this; SetFontSample sets the sample then. The handler
    // starts from the sample's present font so that the size stays when the family changes. The
    // array is local, but each lambda holds its own copies of the pointers.
    for (auto [list, sample] : fonts)
        connect(list, &QComboBox::activated, this, [list, sample] {
            QFont font = sample->font();
            font.setFamily(MapFontFamily(list->currentText()));
            sample->setFont(font);
        });
    const std::pair<TvlNumEdit*, QPlainTextEdit*> sizes[] = {
        {txtDataFontSize, txtDataSample}, {txtDiagramFontSize, txtDiagramSample}, {txtGridFontSize, txtGridSample}};
    // The size is taken when editing ends rather than at each keystroke, so that a half-typed
    // number does not resize the sample.
    for (auto [box, sample] : sizes)
        connect(box, &QLineEdit::editingFinished, this, [this, box, sample] { FontSizeExit(box, sample); });

    // The box is hidden but still loaded and read back, so the stored ShowFragment value passes
    // through OK unchanged.
    chkShowFragment->hide();
    grpSqlBuilder->setVisible(G_Option.ShowSqlBuilder);
    // Only the tab is hidden. The page stays in pagOption and its controls go on existing, so code
    // that fills or reads them needs no special case.
    pagOption->setTabVisible(pagOption->indexOf(TabFormat), false);
    pagOption->setCurrentWidget(tabObjectList);
    // The statement has comma lists, AND conditions and a BEGIN ... END block, so that the comma,
    // AND and line-break settings each have something to act on in the preview.
    SampleSQL = QStringLiteral(
        "/* 表示サンプル */\r\nBEGIN SELECT S01.COL01, S01.COL02 FROM SAMPLE01 S01, SMAPLE02 S02 WHERE S01.COL01 = "
        "S02.COL1 AND S01.COL2 IS NOT NULL GROUP BY COL1 HAVING COL1 > 1 AND COL2 IS NOT NULL ORDER BY COL1, COL2 "
        "DESC; END;");
}

// Gathers the format settings from the controls without touching G_FormatOption. The preview and
// ControlsToOptions both use it, so OK stores the same settings that the preview was made with.
TFormatOption TfrmOption::FormatFromControls() const
{
    TFormatOption f;
    f.Indent = txtIndent->ValueInt();
    f.ItemReturn = rdoItemReturn->ItemIndex();
    f.ReserveTrans = rdoReserveTrans->ItemIndex();
    f.ItemTrans = rdoItemTrans->ItemIndex();
    f.CommaPos = rdoCommaPos->ItemIndex();
    f.AndPos = rdoAndPos->ItemIndex();
    f.ReservePos = rdoReservePos->ItemIndex();
    return f;
}

// Fills the controls from the stored options. It has to run before the dialog is shown, and before
// ControlsToOptions, which would otherwise write the controls' initial states over the settings.
void TfrmOption::OptionsToControls()
{
    const TvlOption& o = G_Option;
    chkData->setChecked(o.TreeData);
    chkRowSelect->setChecked(o.RowSelect);
    chkDelErr->setChecked(o.DelErr);
    chkFind->setChecked(o.Find);
    chkFindAuto->setChecked(o.FindAuto);
    btnShowTable->setChecked(o.ShowTable);
    btnShowIndex->setChecked(o.ShowIndex);
    btnShowView->setChecked(o.ShowView);
    btnShowProc->setChecked(o.ShowProc);
    btnShowFunc->setChecked(o.ShowFunc);
    btnShowTrigger->setChecked(o.ShowTrigger);
    btnShowConst->setChecked(o.ShowConst);
    chkProgress->setChecked(o.Progress);
    chkUserFirst->setChecked(o.UserFirst);
    rdoSort->SetItemIndex(o.TreeSort);
    chkShowFragment->setChecked(o.ShowFragment);

    // The combo box offers the modes up to omData. A stored mode beyond that leaves it without a
    // choice, and ControlsToOptions then keeps the old value instead of casting -1 to a mode.
    cmbOpenMode->setCurrentIndex(o.OpenMode <= omData ? int(o.OpenMode) : -1);
    chkShowDDL->setChecked(o.ShowDDL);
    chkShowStorageSource->setChecked(o.ShowStorageSource);
    chkShowColumnSource->setChecked(o.ShowColumnSource);
    chkCloseDDL->setChecked(o.CloseDDL);
    chkBeforeSource->setChecked(o.SaveBeforeSrc);
    chkBeforeSrcDialog->setChecked(o.SaveBeforeSrcDialog);
    chkBeforeSrcRenum->setChecked(o.SaveBeforeSrcRenum);
    chkBeforeSrcHead->setChecked(o.SaveBeforeSrcHead);
    txtBeforeSource->setText(o.SaveBeforeSrcDir);
    txtBeforeRenumMax->SetValueInt(o.SaveBeforeSrcRenumMax);
    chkAfterSource->setChecked(o.SaveAfterSrc);
    chkAfterSrcDialog->setChecked(o.SaveAfterSrcDialog);
    chkAfterSrcRenum->setChecked(o.SaveAfterSrcRenum);
    chkAfterSrcHead->setChecked(o.SaveAfterSrcHead);
    txtAfterSource->setText(o.SaveAfterSrcDir);
    txtAfterRenumMax->SetValueInt(o.SaveAfterSrcRenumMax);
    chkBackupData->setChecked(o.BackupData);
    chkDefaultAutoQuote->setChecked(o.DefaultAutoQuote);

    const std::tuple<QComboBox*, TvlNumEdit*, QPlainTextEdit*, QString, int> fonts[] = {
        {cmbDiagramFontName, txtDiagramFontSize, txtDiagramSample, o.DiagramFontName, o.DiagramFontSize},
        {cmbGridFontName, txtGridFontSize, txtGridSample, o.GridFontName, o.GridFontSize},
        {cmbDataFontName, txtDataFontSize, txtDataSample, o.DataFontName, o.DataFontSize}};
    for (const auto& [list, size, sample, name, points] : fonts) {
        SelectFont(list, name);
        size->SetValueInt(points);
        SetFontSample(sample, name, points);
    }
    chkUsePartial->setChecked(o.UsePartial);
    txtSQLBuf->SetValueInt(o.SQLBuf);

    rdoDataShowMode->SetItemIndex(o.DataShowMode);
    txtDataColWidthH->SetValueInt(o.DataColWidthH);
    txtDataColWidthV->SetValueInt(o.DataColWidthV);
    chkDraw100ColOver->setChecked(o.Draw100ColOver);
    chkShowWhereGrid->setChecked(o.ShowWhereGrid);
    chkWhereAutoQuote->setChecked(o.WhereAutoQuote);
    chkUpdateToCommit->setChecked(o.UpdateToCommit);
    chkUpdateMode->setChecked(o.UpdateMode);
    chkShowNull->setChecked(o.ShowNull);
    // The formats in force, which the options gave at start or at the last OK.
    cmbDateFormat->setEditText(G_DateTimeFormats.ShortDateFormat);
    cmbTimeFormat->setEditText(G_DateTimeFormats.LongTimeFormat);
    txtDefTopRecord->SetValueInt(o.DefTopRecord);
    chkAddStripe->setChecked(o.AddStripe);
    txtTestRecord->SetValueInt(o.TestRecord);
    chkExecSQLFormat->setChecked(o.ExecSQLFormat);
    chkInitShowDataGrid->setChecked(o.InitShowDataGrid);

    const TFormatOption& f = G_FormatOption;
    {
        // The preview runs once, after every value is in place.
        const QSignalBlocker b(txtIndent);
        txtIndent->SetValueInt(f.Indent);
    }
    // The signals of txtIndent were blocked above, so the remembered value is set by hand.
    // txtIndentChange compares against it to tell a real change from an edit that leaves the
    // number the same.
    PreIndent = f.Indent;
    for (auto [group, value] : {std::pair{rdoItemReturn, f.ItemReturn}, std::pair{rdoReserveTrans, f.ReserveTrans},
                                std::pair{rdoItemTrans, f.ItemTrans}, std::pair{rdoCommaPos, f.CommaPos},
                                std::pair{rdoAndPos, f.AndPos}, std::pair{rdoReservePos, f.ReservePos}}) {
        const QSignalBlocker b(group);
        group->SetItemIndex(value);
    }

    lstShortCut->clear();
    QTreeWidgetItem* group = nullptr;
    const auto& defs = ShortCutDefs();
    // A new heading starts whenever the group name differs from the previous entry's, so entries
    // of one group must stand together in ShortCutDefs(). An order such as A, A, B, A would show
    // the heading A twice.
    for (int i = 0; i < C_SHORTCUT_COUNT; ++i) {
        const QString name = QString::fromUtf8(defs[i].Group);
        if (!group || group->text(0) != name)
            group = new QTreeWidgetItem(lstShortCut, {name});
        AddShortCutNode(group, i);
    }
    lstShortCut->expandAll();

    txtExcelDir->setText(o.ExcelDir);
    rdoExcel->SetItemIndex(o.ExcelMode);
    chkExcelDialog->setChecked(o.ExcelDialog);
    txtFormMatrix->setText(o.ExcelFormMatrix);
    txtFormSQL->setText(o.ExcelForm);
    // The option counts rows from 0 and the box from 1: a stored 0 is shown as 1, and
    // ControlsToOptions takes the 1 off again.
    txtSQLTop->SetValueInt(o.ExcelTop + 1);
    cmbSQLLeft->setCurrentIndex(o.ExcelLeft);
    txtMatrixRow->SetValueInt(o.ExcelMatrixRow);
    txtMatrixCol->SetValueInt(o.ExcelMatrixCol);
    chkExcelRefresh->setChecked(o.ExcelRefresh);
    rdoExcelTitle->SetItemIndex(o.ExcelTitle);
    chkExcelExportAsString->setChecked(o.ExcelExportAsString);
    rdoPasteColumn->SetItemIndex(o.PasteColumn);
    chkPasteDialog->setChecked(o.PasteDialog);
    rdoPasteTitle->SetItemIndex(o.PasteTitle);
    chkPasteCompDialog->setChecked(o.PasteCompDialog);
    txtFileDir->setText(o.FileDir);
    cmbEncoding->setCurrentIndex(o.Encoding);

    rdoCSVTitle->SetItemIndex(o.CSVTitle);
    rdoCSVQuotation->SetItemIndex(o.CSVQuotation);
    chkCSVRefresh->setChecked(o.CSVRefresh);
    cmbLineBreak->setCurrentIndex(o.CSVLineBreak);
    txtCSVDir->setText(o.CSVDir);

    txtCrossLevel->SetValueInt(o.CrossLevel);
    chkUseUpperName->setChecked(o.UseUpperName);
    txtTempDir->setText(o.TempDir);
    txtDataGenCommit->SetValueInt(o.DataGenCommit);
    txtIdxReBuild->SetValueInt(o.IdxRebuild);
    chkUseLowerLogin->setChecked(o.UseLowerLogin);
    rdoPerformMode->SetItemIndex(o.PerformMode);
    spnPerformDay->setValue(o.PerformDay);
    chkPerformDialog->setChecked(o.PerformDialog);

    chkKAEnabled->setChecked(o.KeepAliveEnabled);
    txtKAInterval->SetValueInt(o.KeepAliveInterval);
    chkKAStandby->setChecked(o.KeepAliveInvalidStandby);
    // The program never connects of its own: the box shows no tick, and the kept value stays as
    // it is (o.CheckInternet is not read back).
    chkCheckInternet->setChecked(false);
    (o.GridUpdateMode == QLatin1String("All") ? rdoAll : rdoKeyOnly)->setChecked(true);
    rdoSessionKilledMode->SetItemIndex(o.SessionKilledMode);
    chkUseSQLFormatAI->setChecked(o.UseSQLFormatAI);
    UpdateActions();
    FormatChange();
}

// Adds one shortcut under its heading. If the main window has an action of that name among its
// direct children, the action's own text and key are shown, as they are what is in force;
// otherwise the caption from the definition and the key from G_ShortCuts stand in.
void TfrmOption::AddShortCutNode(QTreeWidgetItem* Group, int Index)
{
    const TShortCutDef& def = ShortCutDefs()[Index];
    QString caption = QString::fromUtf8(def.Caption);
    QKeySequence key = G_ShortCuts[Index];
    if (frmMain)
        if (auto* action = frmMain->findChild<QAction*>(QString::fromLatin1(def.Action), Qt::FindDirectChildrenOnly)) {
            caption = action->text();
            key = action->shortcut();
        }
    auto* node = new QTreeWidgetItem(Group, {caption, ShortCutToText(key)});
    // The index marks the node as a shortcut and names its place in G_ShortCuts. Headings carry no
    // such data, and that is how the key handler and ControlsToOptions tell the two apart.
    node->setData(0, Qt::UserRole, Index);
}

// A folder box keeps a trailing "/"; an emptied box goes back to the option's default folder
// (a bare "/" would send the files that follow it to the root).
static QString FolderValue(TvlStrEdit* Box, const QString& Value)
{
    // Example: " /home/me/csv " becomes "/home/me/csv/", while a box holding only blanks counts as
    // empty and gets the default. The result is also written back to the box, so the control and
    // the option agree.
    QString text = Box->text().trimmed();
    if (text.isEmpty())
        text = RootDefault(Value);
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    Box->setText(text);
    return text;
}

void TfrmOption::ControlsToOptions()
{
    TvlOption& o = G_Option;
    // Taken before TreeSort is overwritten below, as the connection windows are told at the end
    // whether the sort order has changed.
    const int oldTreeSort = o.TreeSort;
    o.TreeData = chkData->isChecked();
    o.RowSelect = chkRowSelect->isChecked();
    o.DelErr = chkDelErr->isChecked();
    o.Find = chkFind->isChecked();
    o.FindAuto = chkFindAuto->isChecked();
    o.ShowTable = btnShowTable->isChecked();
    o.ShowIndex = btnShowIndex->isChecked();
    o.ShowView = btnShowView->isChecked();
    o.ShowProc = btnShowProc->isChecked();
    o.ShowFunc = btnShowFunc->isChecked();
    o.ShowTrigger = btnShowTrigger->isChecked();
    o.ShowConst = btnShowConst->isChecked();
    o.Progress = chkProgress->isChecked();
    o.UserFirst = chkUserFirst->isChecked();
    o.TreeSort = rdoSort->ItemIndex();
    o.ShowFragment = chkShowFragment->isChecked();

    // The index is cast straight to the mode, so the entries of the combo box must stay in the
    // order of the TOpenMode values.
    if (cmbOpenMode->currentIndex() >= 0)
        o.OpenMode = TOpenMode(cmbOpenMode->currentIndex());
    o.ShowDDL = chkShowDDL->isChecked();
    o.ShowStorageSource = chkShowStorageSource->isChecked();
    o.ShowColumnSource = chkShowColumnSource->isChecked();
    o.CloseDDL = chkCloseDDL->isChecked();
    o.SaveBeforeSrc = chkBeforeSource->isChecked();
    o.SaveBeforeSrcDialog = chkBeforeSrcDialog->isChecked();
    o.SaveBeforeSrcRenum = chkBeforeSrcRenum->isChecked();
    o.SaveBeforeSrcHead = chkBeforeSrcHead->isChecked();
    o.SaveBeforeSrcDir = FolderValue(txtBeforeSource, QStringLiteral("SaveBeforeSrcDir"));
    o.SaveBeforeSrcRenumMax = txtBeforeRenumMax->ValueInt();
    o.SaveAfterSrc = chkAfterSource->isChecked();
    o.SaveAfterSrcDialog = chkAfterSrcDialog->isChecked();
    o.SaveAfterSrcRenum = chkAfterSrcRenum->isChecked();
    o.SaveAfterSrcHead = chkAfterSrcHead->isChecked();
    o.SaveAfterSrcDir = FolderValue(txtAfterSource, QStringLiteral("SaveAfterSrcDir"));
    o.SaveAfterSrcRenumMax = txtAfterRenumMax->ValueInt();
    o.BackupData = chkBackupData->isChecked();
    o.DefaultAutoQuote = chkDefaultAutoQuote->isChecked();

    // No choice means that the stored font is not installed here, so its name is kept. The size is
    // stored in either case.
    if (cmbDiagramFontName->currentIndex() >= 0)
        o.DiagramFontName = cmbDiagramFontName->currentText();
    o.DiagramFontSize = txtDiagramFontSize->ValueInt();
    if (cmbGridFontName->currentIndex() >= 0)
        o.GridFontName = cmbGridFontName->currentText();
    o.GridFontSize = txtGridFontSize->ValueInt();
    o.UsePartial = chkUsePartial->isChecked();
    o.SQLBuf = txtSQLBuf->ValueInt();

    if (cmbDataFontName->currentIndex() >= 0)
        o.DataFontName = cmbDataFontName->currentText();
    o.DataFontSize = txtDataFontSize->ValueInt();
    o.DataShowMode = rdoDataShowMode->ItemIndex();
    o.DataColWidthH = txtDataColWidthH->ValueInt();
    o.DataColWidthV = txtDataColWidthV->ValueInt();
    o.Draw100ColOver = chkDraw100ColOver->isChecked();
    o.ShowWhereGrid = chkShowWhereGrid->isChecked();
    o.WhereAutoQuote = chkWhereAutoQuote->isChecked();
    o.UpdateToCommit = chkUpdateToCommit->isChecked();
    o.UpdateMode = chkUpdateMode->isChecked();
    o.ShowNull = chkShowNull->isChecked();
    o.DateFormat = cmbDateFormat->currentText();
    o.TimeDelphi = cmbTimeFormat->currentText();
    // Puts the new formats in force at once. OptionsToControls shows G_DateTimeFormats and not
    // these two options, so without this call the dialog would open with the old formats next
    // time.
    ApplyDateTimeFormats(o.DateFormat, o.TimeDelphi);
    o.DefTopRecord = txtDefTopRecord->ValueInt();
    o.AddStripe = chkAddStripe->isChecked();
    o.TestRecord = txtTestRecord->ValueInt();
    o.ExecSQLFormat = chkExecSQLFormat->isChecked();
    o.InitShowDataGrid = chkInitShowDataGrid->isChecked();

    G_FormatOption = FormatFromControls();

    o.ExcelDir = FolderValue(txtExcelDir, QStringLiteral("ExcelDir"));
    o.ExcelMode = rdoExcel->ItemIndex();
    o.ExcelDialog = chkExcelDialog->isChecked();
    o.ExcelFormMatrix = txtFormMatrix->text();
    o.ExcelForm = txtFormSQL->text();
    // btnOkClick has limited the box to 1 through 65535, so the stored row lies between 0 and
    // 65534.
    o.ExcelTop = txtSQLTop->ValueInt() - 1;
    o.ExcelLeft = cmbSQLLeft->currentIndex();
    o.ExcelMatrixRow = txtMatrixRow->ValueInt();
    o.ExcelMatrixCol = txtMatrixCol->ValueInt();
    o.ExcelRefresh = chkExcelRefresh->isChecked();
    // The button index is cast to the enum unchanged, so the buttons must keep the order of the
    // TTitleMode values. The same holds for the paste and CSV titles, the perform mode and the
    // session-killed mode below.
    o.ExcelTitle = TTitleMode(rdoExcelTitle->ItemIndex());
    o.ExcelExportAsString = chkExcelExportAsString->isChecked();
    o.PasteColumn = rdoPasteColumn->ItemIndex();
    o.PasteDialog = chkPasteDialog->isChecked();
    o.PasteTitle = TTitleMode(rdoPasteTitle->ItemIndex());
    o.PasteCompDialog = chkPasteCompDialog->isChecked();
    o.FileDir = FolderValue(txtFileDir, QStringLiteral("FileDir"));
    o.Encoding = cmbEncoding->currentIndex();

    o.CSVTitle = TTitleMode(rdoCSVTitle->ItemIndex());
    o.CSVQuotation = rdoCSVQuotation->ItemIndex();
    o.CSVRefresh = chkCSVRefresh->isChecked();
    o.CSVLineBreak = cmbLineBreak->currentIndex();
    o.CSVDir = FolderValue(txtCSVDir, QStringLiteral("CSVDir"));

    o.CrossLevel = txtCrossLevel->ValueInt();
    o.UseUpperName = chkUseUpperName->isChecked();
    o.TempDir = FolderValue(txtTempDir, QStringLiteral("TempDir"));
    o.DataGenCommit = txtDataGenCommit->ValueInt();
    o.IdxRebuild = txtIdxReBuild->ValueInt();
    o.UseLowerLogin = chkUseLowerLogin->isChecked();
    o.PerformMode = TPerformMode(rdoPerformMode->ItemIndex());
    o.PerformDay = spnPerformDay->value();
    o.PerformDialog = chkPerformDialog->isChecked();

    o.KeepAliveEnabled = chkKAEnabled->isChecked();
    o.KeepAliveInterval = txtKAInterval->ValueInt();
    o.KeepAliveInvalidStandby = chkKAStandby->isChecked();
    // This option is kept as text. OptionsToControls selects rdoKeyOnly for anything other than
    // "All", so an unknown stored value becomes "KeyOnly" after OK.
    o.GridUpdateMode = rdoAll->isChecked() ? QStringLiteral("All") : QStringLiteral("KeyOnly");
    o.SessionKilledMode = TSessionKilledMode(rdoSessionKilledMode->ItemIndex());
    o.UseSQLFormatAI = chkUseSQLFormatAI->isChecked();

    // Walks headings and shortcuts alike and skips the headings, which have no index. A cleared
    // shortcut has empty text and is stored too, so that removing a key takes effect.
    for (QTreeWidgetItemIterator it(lstShortCut); *it; ++it) {
        const QVariant index = (*it)->data(0, Qt::UserRole);
        if (index.isValid())
            G_ShortCuts[index.toInt()] = TextToShortCut((*it)->text(1));
    }
    // The windows are told last, when every option and shortcut above has its new value; called
    // earlier, they could pick up a mixture of old and new settings.
    if (frmMain) {
        frmMain->SetShortCut();
        const QList<TfrmObject*> forms = frmMain->ConnectionWindows();
        for (auto it = forms.rbegin(); it != forms.rend(); ++it)
            (*it)->ApplyViewOptions(o.TreeSort != oldTreeSort);
    }
}

// Enables the controls that depend on another setting. Disabling keeps their values, and
// ControlsToOptions reads them all the same, so switching off the saving of sources, for example,
// does not lose its folder. The range checks in btnOkClick ignore the enabled state as well.
void TfrmOption::UpdateActions()
{
    chkFindAuto->setEnabled(chkFind->isChecked());
    const bool before = chkBeforeSource->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{chkBeforeSrcDialog, chkBeforeSrcRenum, chkBeforeSrcHead,
                                                      lblBeforeSource, txtBeforeSource, btnBeforeSource,
                                                      lblBeforeRenumMax, txtBeforeRenumMax})
        w->setEnabled(before);
    const bool after = chkAfterSource->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{chkAfterSrcDialog, chkAfterSrcRenum, chkAfterSrcHead,
                                                      lblAfterSource, txtAfterSource, btnAfterSource,
                                                      lblAfterRenumMax, txtAfterRenumMax})
        w->setEnabled(after);
    const bool perform = rdoPerformMode->ItemIndex() == 0;
    spnPerformDay->setEnabled(perform);
    chkPerformDialog->setEnabled(perform);
    const bool keepAlive = chkKAEnabled->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{txtKAInterval, lblKAInterval, chkKAStandby, lblKANote1, lblKANote2})
        w->setEnabled(keepAlive);
    // The comma and AND positions can be chosen only with the first item of rdoItemReturn.
    // FormatChange calls this method first, so the two groups follow that choice as the preview is
    // renewed.
    const bool perLine = rdoItemReturn->ItemIndex() == 0;
    rdoCommaPos->setEnabled(perLine);
    rdoAndPos->setEnabled(perLine);
}

void TfrmOption::FormatChange()
{
    UpdateActions();
    // The preview formats with the page's values and leaves the stored settings as they were.
    txtFormat->setText(FormatSQL(SampleSQL, FormatFromControls()));
}

void TfrmOption::txtIndentChange()
{
    // Keeps the indent a whole number by dropping the point: "1.5" becomes "15", it is not
    // rounded. The return leaves the preview alone for the text that still held the point.
    if (txtIndent->text().contains(QLatin1Char('.'))) {
        txtIndent->setText(txtIndent->text().remove(QLatin1Char('.')));
        return;
    }
    if (txtIndent->ValueInt() != PreIndent) {
        PreIndent = txtIndent->ValueInt();
        FormatChange();
    }
}

void TfrmOption::FontSizeExit(TvlNumEdit* Box, QPlainTextEdit* Sample)
{
    QFont font = Sample->font();
    // An emptied box gets back the size the sample is showing. Text that is no number, or a size
    // below 1, shows the sample at 10 points but stays in the box, where btnOkClick refuses a
    // value below 1.
    if (Box->text().isEmpty()) {
        Box->SetValueInt(font.pointSize());
        return;
    }
    bool ok = false;
    const int size = Box->text().toInt(&ok);
    font.setPointSize(ok && size > 0 ? size : 10);
    Sample->setFont(font);
}

void TfrmOption::FolderButtonClick(TvlStrEdit* Box, const QString& Title)
{
    QFileDialog dialog(this, Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A folder that no longer exists is not passed on, and the dialog starts in its own default
    // place. The chosen path comes without a trailing "/", which FolderValue adds on OK.
    if (!Box->text().isEmpty() && QDir(Box->text()).exists())
        dialog.setDirectory(Box->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        Box->setText(dialog.selectedFiles().constFirst());
}

void TfrmOption::TemplateButtonClick(TvlStrEdit* Box)
{
    QString path = Box->text();
    // A trailing "/" would make QFileInfo see a folder with an empty file name, so
    // "/forms/a.xlsx/" is cut to "/forms/a.xlsx". The shortened path is put in the box at once and
    // remains there even if the dialog is cancelled.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    Box->setText(path);
    QFileDialog dialog(this, QStringLiteral("フォームファイルの選択"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    // The main window's filter is written "caption|pattern"; the dialog wants "caption".
    if (!G_sExcelFilter.isEmpty())
        filters << G_sExcelFilter.section(QLatin1Char('|'), 0, 0);
    filters << QStringLiteral("すべてのファイル(*)");
    dialog.setNameFilters(filters);
    if (!path.isEmpty()) {
        // Opens the dialog in the template's folder with the file already selected. A name without
        // a folder is resolved against the current working directory.
        const QFileInfo info(path);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        Box->setText(dialog.selectedFiles().constFirst());
}

// Checks the number boxes in table order and stops at the first one out of range, leaving the
// dialog open. Both limits are inclusive: 255 columns pass and 256 are refused. Nothing is stored
// here; accept() ends exec() in ShowWindow, which then copies the controls.
void TfrmOption::btnOkClick()
{
    const struct {
        TvlNumEdit* Box;
        int Min;
        int Max;
        QWidget* Page;
        const char* Message;
    } checks[] = {
        {txtDataFontSize, 1, INT_MAX, tabQuery, "サイズ(pt)は1以上の整数で入力して下さい。"},
        {txtDiagramFontSize, 1, INT_MAX, tabSQL, "ダイアグラム部 サイズ(pt)は1以上の整数で入力して下さい。"},
        {txtGridFontSize, 1, INT_MAX, tabSQL, "グリッド部 サイズ(pt)は1以上の整数で入力して下さい。"},
        {txtDefTopRecord, 1, INT_MAX, tabQuery,
         "件数を指定して開く場合の既定レコード件数は1以上の整数で入力して下さい。"},
        {txtSQLTop, 1, 65535, tabOutput, "開始行は1から65535までの整数で入力して下さい。"},
        {txtMatrixRow, 1, 65535, tabOutput, "頁行数は1から65535までの整数で入力して下さい。"},
        {txtMatrixCol, 1, 255, tabOutput, "桁数は1から255までの整数で入力して下さい。"},
        {txtCrossLevel, 1, INT_MAX, tabOther, "クロスリファレンスの最大階層には1以上の整数を入力して下さい。"},
        {txtIdxReBuild, 1, 100, tabOther, "INDEXの断片化解消の閾値は1以上、100以下の整数を入力して下さい。"},
    };
    for (const auto& c : checks) {
        const int value = c.Box->ValueInt();
        if (value >= c.Min && value <= c.Max)
            continue;
        MsgBox(QString::fromUtf8(c.Message), MB_ICONWARNING);
        // The page is brought to the front before the focus is set, since a control on a hidden
        // page cannot show the focus.
        pagOption->setCurrentWidget(c.Page);
        c.Box->setFocus();
        return;
    }
    accept();
}

bool TfrmOption::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lstShortCut) {
        switch (Event->type()) {
        case QEvent::FocusIn:
            // F1 is a key to assign here, not a help request.
            if (!FHelpSwitchedOff) {
                FSavedHelp = ApplicationHelp();
                SetApplicationHelp(nullptr);
                FHelpSwitchedOff = true;
            }
            break;
        case QEvent::FocusOut:
            if (FHelpSwitchedOff) {
                SetApplicationHelp(FSavedHelp);
                FHelpSwitchedOff = false;
            }
            break;
        case QEvent::KeyPress: {
            // Keys that make shortcuts are taken on release; on press they must not move the
            // selection by the tree's type-ahead search.
            const auto* key = static_cast<QKeyEvent*>(Event);
            // This test must accept the same keys as lstShortCutKeyUp. Other keys, such as the
            // arrows, go on to the tree and move the selection.
            if (key->key() == Qt::Key_Space || IsShortCutKey(PressedKey(key)))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(Event);
            // A key held down sends repeated releases, and only the real one counts. The modifiers
            // are those at the moment of release, so for Ctrl+A the Ctrl key must still be down
            // when A comes up.
            if (!key->isAutoRepeat())
                lstShortCutKeyUp(PressedKey(key), key->modifiers());
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Gives the released key to the selected shortcut, in the tree's text only. Headings are passed
// over, Space clears the key, and a combination already used by another entry is refused with a
// message.
void TfrmOption::lstShortCutKeyUp(int Key, Qt::KeyboardModifiers Modifiers)
{
    QTreeWidgetItem* node = lstShortCut->currentItem();
    if (!node || !node->data(0, Qt::UserRole).isValid())
        return;
    if (Key == Qt::Key_Space) {
        node->setText(1, QString());
        return;
    }
    if (!IsShortCutKey(Key))
        return;
    // Drops the other modifiers, such as the keypad flag, so Ctrl with the keypad's 1 is the same
    // as Ctrl+1.
    const Qt::KeyboardModifiers mods = Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool plain = (Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z);
    // A digit or letter alone is ordinary typing and needs Shift, Ctrl or Alt to become a
    // shortcut. Function and punctuation keys are accepted on their own.
    if (plain && mods == Qt::NoModifier)
        return;
    const QString text = ShortCutToText(QKeySequence(QKeyCombination(mods, Qt::Key(Key))));
    for (QTreeWidgetItemIterator it(lstShortCut); *it; ++it) {
        // Compares the texts on screen and not G_ShortCuts, so keys assigned or cleared since the
        // dialog opened count too. The node itself is left out, which lets the user press its
        // present key again.
        if (*it != node && (*it)->data(0, Qt::UserRole).isValid() && (*it)->text(1) == text) {
            MsgBoxFmt(QStringLiteral("同じ%sが既に存在しています。"), {QStringLiteral("ショートカット")}, MB_ICONWARNING);
            return;
        }
    }
    node->setText(1, text);
}

// Runs the dialog and returns true only if it was accepted and the options were written. The
// controls are read after exec() has returned, while the dialog object still exists.
bool TfrmOption::ShowWindow()
{
    TfrmOption dialog(frmMain);
    dialog.OptionsToControls();
    const TFormatOption saved = G_FormatOption;
    if (dialog.exec() != QDialog::Accepted) {
        G_FormatOption = saved;
        return false;
    }
    dialog.ControlsToOptions();
    // Comes after ControlsToOptions, so the new keep-alive values are already in G_Option when the
    // connection windows are called.
    if (frmMain)
        for (TfrmObject* form : frmMain->ConnectionWindows())
            form->SetOptionKeepAlive();
    return true;
}
