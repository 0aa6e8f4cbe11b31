#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class TvlMemo;
namespace db {
class DataSet;
}

/// "値の入力": one large value of the current record, shown as text, as hex bytes, as a bitmap
/// or as a JPEG picture, saved to a file, replaced from a file or cleared. The dialog works on
/// a copy of the value; the caller writes it back only when the dialog ends with OK.
/// Text is held as UTF-16LE code units, as a wide text value is; binary values as their bytes.
/// Interface thread only.
class TfrmLob : public QDialog {
    Q_OBJECT
public:
    /// Fills Stream with the value of Field in the current record of Data and shows the dialog
    /// modally; true when it ended with OK, Stream then holding the new value (empty: NULL).
    /// ReadOnly, or a read-only field, disables OK, the file load and the clear.
    static bool ShowWindow(const db::DataSet& Data, int Field, QByteArray& Stream, bool ReadOnly);

    /// The value of a field as the dialog holds it: UTF-16LE for text, the bytes otherwise.
    /// False when there is no current record to read it from.
    static bool ReadValue(const db::DataSet& Data, int Field, QByteArray& Stream);
    /// The hex lines of a value: 16 bytes a line, upper-case pairs separated by blanks; a
    /// value whose length is a multiple of 16 ends with an empty line.
    static QStringList HexLines(const QByteArray& Value);

private:
    TfrmLob(QByteArray& Stream, QWidget* Parent);
    void BuildUi();
    void ChooseTabs(bool WideText, bool BinaryLob);
    void pagDataChange();
    void btnSaveToFileClick();
    void btnLoadFromFileClick();
    void btnDataDeleteClick();
    void btnEditCopyClick();
    void btnEditPasteClick();
    void RestoreWindowSize();
    void SaveWindowSize();

    QByteArray& FStream;
    QImage FBMP;
    QImage FJPG;
    QTabWidget* pagData = nullptr;
    QWidget* tabText = nullptr;
    QWidget* tabBinary = nullptr;
    QWidget* tabBMPImage = nullptr;
    QWidget* tabJpegImage = nullptr;
    QWidget* tabOther = nullptr;
    TvlMemo* txtData = nullptr;
    TvlMemo* txtBinary = nullptr;
    QLabel* imgBmp = nullptr;
    QLabel* imgJpeg = nullptr;
    QToolButton* btnEditCopy = nullptr;
    QToolButton* btnEditPaste = nullptr;
    QPushButton* btnSaveToFile = nullptr;
    QPushButton* btnLoadFromFile = nullptr;
    QPushButton* btnDataDelete = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
};
