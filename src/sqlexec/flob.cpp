/*
 * Edits one large value of a record in a modal dialog whose tabs are different views of the same
 * byte array. ShowWindow builds the dialog on the caller's array, fills it through ReadValue,
 * picks the first tab from the leading bytes and the field type, and then runs the dialog. Each
 * change of tab renders its page anew from the array. Pasting, loading and clearing write into the
 * array at once, while typed text is taken over only at OK with the text tab in front. The caller
 * therefore has to go by the returned flag before it uses the array.
 */
#include "sqlexec/flob.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "db/dataset.h"
#include "sqlexec/fradata.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

static const QString C_GUI_MEMO = GuiKey(QStringLiteral("MEMO"));
// The order matters: btnSaveToFileClick derives the extension from the position, 1 for .jpg, 2 for
// .txt and .bmp for the others.
static const QString C_FILTER = QStringLiteral(
    "BMPファイル(*.bmp);;JPEGファイル(*.jpg);;テキストファイル(*.txt);;すべてのファイル(*.*)");
// From this size on the hex page asks first; 5000 bytes already make 313 lines of 16 bytes.
constexpr qsizetype C_ASK_HEX_BYTES = 5000;

// Drops a leading FF FE mark and views the rest as 16-bit units in place, which relies on a
// little-endian host. The division by 2 leaves out an odd last byte: 5 bytes give 2 characters.
static QString Utf16LeText(const QByteArray& Bytes)
{
    QByteArrayView v(Bytes);
    if (v.size() >= 2 && uchar(v[0]) == 0xFF && uchar(v[1]) == 0xFE)
        v = v.sliced(2);
    return QString(reinterpret_cast<const QChar*>(v.data()), v.size() / 2);
}

// The counterpart of Utf16LeText, without a leading mark. The low byte goes first on any host: "A"
// (U+0041) becomes 41 00. A surrogate pair is written as its two units, 4 bytes.
static QByteArray Utf16LeBytes(const QString& Text)
{
    QByteArray out;
    out.resize(Text.size() * 2);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        out[2 * i] = char(u & 0xFF);
        out[2 * i + 1] = char(u >> 8);
    }
    return out;
}

// False means that the field or the record is out of range. A null value returns true with an
// empty Stream, so null and an empty value look the same to the caller. Stream is cleared first
// and is thus empty in the failing case too.
bool TfrmLob::ReadValue(const db::DataSet& Data, int Field, QByteArray& Stream)
{
    Stream.clear();
    if (Field < 0 || Field >= Data.fieldCount() || Data.recNo() < 0 || Data.recNo() >= Data.recordCount())
        return false;
    const TDataFieldType type = DataFieldType(Data.field(Field));
    if (Data.isNull(Field))
        return true;
    // The wide types are brought to the UTF-16LE form that the text page reads and that ShowWindow
    // writes back at OK.
    if (type == TDataFieldType::ftWideMemo || type == TDataFieldType::ftWideString
        || type == TDataFieldType::ftFixedWideChar)
        Stream = Utf16LeBytes(Data.value(Field).toString());
    else
        Stream = Data.value(Field).toByteArray();
    return true;
}

// Loops for as long as a full line was read: 20 bytes give a line of 16 and one of 4, and 16 bytes
// give a full line and an empty one. An empty value yields a single empty line, because the body
// runs once before the test.
QStringList TfrmLob::HexLines(const QByteArray& Value)
{
    QStringList lines;
    qsizetype at = 0;
    qsizetype read = 0;
    do {
        read = std::min<qsizetype>(16, Value.size() - at);
        QString line;
        for (qsizetype i = 0; i < read; ++i) {
            if (i > 0)
                line += u' ';
            // The cast keeps bytes from 80 up at two digits; a negative char would be widened to
            // an int and print E3 as FFFFFFE3.
            line += QString::asprintf("%02X", uchar(Value[at + i]));
        }
        lines << line;
        at += read;
    } while (read == 16);
    return lines;
}

// FStream is a reference to the caller's array, not a copy, so the array has to outlive the dialog
// and sees each change immediately.
TfrmLob::TfrmLob(QByteArray& Stream, QWidget* Parent) : QDialog(Parent), FStream(Stream)
{
    setObjectName(QStringLiteral("frmLob"));
    setWindowTitle(QStringLiteral("値の入力"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    BuildUi();
    resize(412, 366);
}

void TfrmLob::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    VL_NAMED(pagData, new QTabWidget(this));
    root->addWidget(pagData, 1);

    VL_NAMED(tabText, new QWidget);
    auto* lt = new QVBoxLayout(tabText);
    lt->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(txtData, new TvlMemo(tabText));
    lt->addWidget(txtData);
    pagData->addTab(tabText, QStringLiteral("文字列"));

    VL_NAMED(tabBinary, new QWidget);
    auto* lb = new QVBoxLayout(tabBinary);
    lb->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(txtBinary, new TvlMemo(tabBinary));
    txtBinary->setReadOnly(true);
    lb->addWidget(txtBinary);
    pagData->addTab(tabBinary, QStringLiteral("バイナリ値"));

    VL_NAMED(tabBMPImage, new QWidget);
    auto* lbmp = new QVBoxLayout(tabBMPImage);
    lbmp->setContentsMargins(2, 2, 2, 2);
    auto* pnlEdit = new QHBoxLayout;
    VL_NAMED(btnEditCopy, new QToolButton(tabBMPImage));
    btnEditCopy->setToolTip(QStringLiteral("コピー"));
    btnEditCopy->setIcon(ImageIcon(22));
    VL_NAMED(btnEditPaste, new QToolButton(tabBMPImage));
    btnEditPaste->setToolTip(QStringLiteral("貼り付け"));
    btnEditPaste->setIcon(ImageIcon(23));
    pnlEdit->addWidget(btnEditCopy);
    pnlEdit->addWidget(btnEditPaste);
    pnlEdit->addStretch();
    lbmp->addLayout(pnlEdit);
    auto* sb = new QScrollArea(tabBMPImage);
    VL_NAMED(imgBmp, new QLabel);
    imgBmp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area takes ownership of the label, which was created without a parent.
    sb->setWidget(imgBmp);
    sb->setWidgetResizable(true);
    lbmp->addWidget(sb, 1);
    pagData->addTab(tabBMPImage, QStringLiteral("BMPイメージ"));

    VL_NAMED(tabJpegImage, new QWidget);
    auto* lj = new QVBoxLayout(tabJpegImage);
    lj->setContentsMargins(2, 2, 2, 2);
    auto* sj = new QScrollArea(tabJpegImage);
    VL_NAMED(imgJpeg, new QLabel);
    imgJpeg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sj->setWidget(imgJpeg);
    sj->setWidgetResizable(true);
    lj->addWidget(sj, 1);
    pagData->addTab(tabJpegImage, QStringLiteral("JPEGイメージ"));

    VL_NAMED(tabOther, new QWidget);
    auto* lo = new QVBoxLayout(tabOther);
    lo->addWidget(new QLabel(QStringLiteral("特殊な形式のデータにつきましては、ファイルを中継し、"), tabOther));
    lo->addWidget(new QLabel(QStringLiteral("他のアプリケーションにて内容の確認・修正を行ってください。"), tabOther));
    VL_NAMED(btnSaveToFile, new QPushButton(QStringLiteral("内容をファイルに保存"), tabOther));
    VL_NAMED(btnLoadFromFile, new QPushButton(QStringLiteral("ファイルの内容をセット"), tabOther));
    VL_NAMED(btnDataDelete, new QPushButton(QStringLiteral("内容を削除"), tabOther));
    for (QPushButton* b : {btnSaveToFile, btnLoadFromFile, btnDataDelete})
        lo->addWidget(b, 0, Qt::AlignLeft);
    lo->addStretch();
    pagData->addTab(tabOther, QStringLiteral("その他"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("OK"), this));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    VL_NAMED(btnHelp, new QPushButton(QStringLiteral("ヘルプ"), this));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);
    // Enter belongs to the text editor; only Esc (the cancel button) closes by key.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnHelp->setAutoDefault(false);

    // 1 is the result ShowWindow takes for OK. Cancel ends with 2 and Esc with QDialog's own 0,
    // and both count as not accepted.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(btnHelp, &QPushButton::clicked, this, [] { HelpContext(50900); });
    // Pages are filled when they come to the front, not when the dialog is built.
    connect(pagData, &QTabWidget::currentChanged, this, [this] { pagDataChange(); });
    connect(btnSaveToFile, &QPushButton::clicked, this, [this] { btnSaveToFileClick(); });
    connect(btnLoadFromFile, &QPushButton::clicked, this, [this] { btnLoadFromFileClick(); });
    connect(btnDataDelete, &QPushButton::clicked, this, [this] { btnDataDeleteClick(); });
    connect(btnEditCopy, &QToolButton::clicked, this, [this] { btnEditCopyClick(); });
    connect(btnEditPaste, &QToolButton::clicked, this, [this] { btnEditPasteClick(); });
}

// The content decides before the field type does. A value starting with 42 4D ("BM") opens on the
// bitmap tab and one starting with FF D8 on the JPEG tab. Otherwise wide text opens as text and
// other values as hex. The text and hex tabs stay available in each case, while the last tab
// appears for BinaryLob.
void TfrmLob::ChooseTabs(bool WideText, bool BinaryLob)
{
    pagData->setTabVisible(pagData->indexOf(tabBMPImage), false);
    pagData->setTabVisible(pagData->indexOf(tabJpegImage), false);
    pagData->setTabVisible(pagData->indexOf(tabOther), BinaryLob);
    QWidget* first = nullptr;
    if (FStream.size() >= 2 && uchar(FStream[0]) == 0x42 && uchar(FStream[1]) == 0x4D) {
        pagData->setTabVisible(pagData->indexOf(tabBMPImage), true);
        first = tabBMPImage;
    } else if (FStream.size() >= 2 && uchar(FStream[0]) == 0xFF && uchar(FStream[1]) == 0xD8) {
        pagData->setTabVisible(pagData->indexOf(tabJpegImage), true);
        first = tabJpegImage;
    } else if (WideText) {
        first = tabText;
    } else {
        // An empty value opens on the text page, where a new one can be typed.
        first = FStream.isEmpty() ? tabText : tabBinary;
    }
    // Without the block, changing the tab would run pagDataChange here and ShowWindow would run it
    // a second time, asking the question about large hex output twice.
    const QSignalBlocker block(pagData);
    pagData->setCurrentWidget(first);
}

void TfrmLob::pagDataChange()
{
    QWidget* page = pagData->currentWidget();
    if (page == tabText) {
        txtData->setText(Utf16LeText(FStream));
    } else if (page == tabBinary) {
        // No is the default button, and choosing it leaves the hex box as it was.
        if (FStream.size() >= C_ASK_HEX_BYTES
            && MsgBox(QStringLiteral("5000バイト以上ありますが表示しますか？"),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        txtBinary->setText(HexLines(FStream).join(u'\n'));
    } else if (page == tabBMPImage || page == tabJpegImage) {
        // References, so that a loaded picture replaces the member of the tab in front; FBMP is
        // also what the copy button puts on the clipboard.
        QImage& image = page == tabBMPImage ? FBMP : FJPG;
        QLabel* label = page == tabBMPImage ? imgBmp : imgJpeg;
        if (!FStream.isEmpty()) {
            QImage loaded;
            // Not a valid picture: the tab keeps what it showed.
            if (loaded.loadFromData(FStream, page == tabBMPImage ? "BMP" : "JPEG"))
                image = loaded;
        }
        label->setPixmap(QPixmap::fromImage(image));
    }
}

void TfrmLob::btnSaveToFileClick()
{
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(C_FILTER);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString name = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(name)) {
        // Only a name without a known extension gets one from the chosen filter; the filter for
        // all files falls under .bmp.
        const int filter = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
        name += filter == 1 ? QStringLiteral(".jpg") : filter == 2 ? QStringLiteral(".txt") : QStringLiteral(".bmp");
    }
    QFile file(name);
    // A write that takes fewer bytes than the value holds counts as a failure too, hence the
    // comparison with the size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(FStream) != FStream.size()) {
        MsgBox(file.errorString(), MB_ICONERROR | MB_OK);
        return;
    }
    file.close();
    MsgBox(QStringLiteral("ファイルに出力しました。"), MB_ICONINFORMATION | MB_OK);
}

void TfrmLob::btnLoadFromFileClick()
{
    QFileDialog dialog(this, QStringLiteral("ファイルを開く"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(C_FILTER);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QFile file(dialog.selectedFiles().first());
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(file.errorString(), MB_ICONERROR | MB_OK);
        return;
    }
    // Cheap, since QByteArray shares its data until one side changes. It restores the value when
    // the read fails after FStream was already emptied.
    const QByteArray backup = FStream;
    FStream.clear();
    // Read a block at a time so that a read error part-way is seen, not a short value.
    constexpr qint64 block = 1048576;
    bool failed = false;
    while (!file.atEnd()) {
        const QByteArray part = file.read(block);
        // An empty block alone does not prove an error, so the file's error state decides.
        if (part.isEmpty() && file.error() != QFileDevice::NoError) {
            failed = true;
            break;
        }
        FStream += part;
    }
    // Looks at the error state once more, for an error set by a read that still returned bytes.
    if (failed || file.error() != QFileDevice::NoError) {
        MsgBox(QStringLiteral("ファイルからデータの読込みに失敗しました。"), MB_ICONWARNING | MB_OK);
        FStream = backup;
        done(2);
        return;
    }
    MsgBox(QStringLiteral("ファイルからデータを読込みました。"), MB_ICONINFORMATION | MB_OK);
    // Loading ends the dialog with OK at once. The button sits on the last tab, so ShowWindow does
    // not overwrite the loaded bytes with the text box.
    done(1);
}

void TfrmLob::btnDataDeleteClick()
{
    if (MsgBox(QStringLiteral("列値に null をセットしますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // An empty array returned with OK is how the caller learns that the column is to become null.
    FStream.clear();
    done(1);
}

// Copies the decoded picture of the bitmap tab, not the bytes of the value.
void TfrmLob::btnEditCopyClick()
{
    QApplication::clipboard()->setImage(FBMP);
}

// Stores the clipboard picture as a complete BMP file image, so the new value starts with "BM" and
// opens on the bitmap tab next time. Without a picture on the clipboard the value stays as it is.
// A later Cancel does not restore the old bytes; it only makes ShowWindow return false.
void TfrmLob::btnEditPasteClick()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) {
        MsgBox(QStringLiteral("クリップボードにビットマップがありません。"), MB_ICONERROR | MB_OK);
        return;
    }
    FBMP = image;
    imgBmp->setPixmap(QPixmap::fromImage(FBMP));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FBMP.save(&buffer, "BMP");
    FStream = bytes;
}

void TfrmLob::RestoreWindowSize()
{
    if (!G_Registry || !G_Registry->OpenKey(C_GUI_MEMO, false))
        return;
    TvlRegistry& reg = *G_Registry;
    const int w = reg.GetInteger(QStringLiteral("Width"), width());
    const int h = reg.GetInteger(QStringLiteral("Height"), height());
    // G_Registry is one object shared across the program, so the key is closed before anything
    // else needs it.
    reg.CloseKey();
    resize(w, h);
}

void TfrmLob::SaveWindowSize()
{
    // The size of a maximized or minimized window is not kept, or the next dialog would open as a
    // normal window of that size.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        return;
    if (!G_Registry || !G_Registry->OpenKey(C_GUI_MEMO, true))
        return;
    TvlRegistry& reg = *G_Registry;
    reg.WriteInteger(QStringLiteral("Width"), width());
    reg.WriteInteger(QStringLiteral("Height"), height());
    reg.CloseKey();
}

// The order is fixed by the shared array: the dialog is bound to Stream first, ReadValue then
// fills it, ChooseTabs inspects its first bytes, and pagDataChange renders the chosen page because
// ChooseTabs suppressed the signal that would have done so.
bool TfrmLob::ShowWindow(const db::DataSet& Data, int Field, QByteArray& Stream, bool ReadOnly)
{
    IMainWindow* main = MainWindow();
    TfrmLob dialog(Stream, main ? main->Widget() : nullptr);
    dialog.setWindowIcon(ImageIcon(87));
    dialog.RestoreWindowSize();
    if (main && main->Widget())
        PlaceFormOnDesktop(&dialog, -1, -1);
    ApplyControlOptions(dialog.txtData);
    ApplyControlOptions(dialog.txtBinary);
    // Field is checked here as well, because ReadValue tests its range only further down.
    const bool fieldReadOnly = Field >= 0 && Field < Data.fieldCount() && Data.field(Field).readOnly;
    if (ReadOnly || fieldReadOnly) {
        dialog.btnOk->setEnabled(false);
        dialog.txtData->setReadOnly(true);
        dialog.btnLoadFromFile->setEnabled(false);
        dialog.btnDataDelete->setEnabled(false);
    }
    if (!ReadValue(Data, Field, Stream)) {
        MsgBox(QStringLiteral("LOB情報を取得出来ませんでした。\nデータを再取得して下さい。"), MB_ICONWARNING | MB_OK);
        dialog.SaveWindowSize();
        Stream.clear();
        return false;
    }
    const TDataFieldType type = DataFieldType(Data.field(Field));
    // Only a blob field gets the last tab, and with it the save, load and clear buttons.
    dialog.ChooseTabs(type == TDataFieldType::ftWideMemo, type == TDataFieldType::ftBlob);
    dialog.pagDataChange();
    const bool ok = dialog.exec() == 1;
    // With another tab in front Stream keeps its bytes, whether read, pasted or loaded. With the
    // text tab in front "AB" is returned as 41 00 42 00.
    if (ok && dialog.pagData->currentWidget() == dialog.tabText)
        Stream = Utf16LeBytes(dialog.txtData->text());
    dialog.SaveWindowSize();
    return ok;
}
