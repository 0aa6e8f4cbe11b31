#pragma once

#include <QDialog>

class QPushButton;
class TvlMemo;

/// "文字列の編集": a longer text (a column comment or default, a cell value) edited in a full
/// SQL editor. Enter and Esc belong to the editor: neither button is a default or cancel
/// button. The position and size are kept under GUI\COMMENT, shared with the comment check
/// window. Interface thread only.
class TfrmMemo : public QDialog {
    Q_OBJECT
public:
    /// Shows the dialog modally with AComment. Returns 1 (OK) and puts the edited text into
    /// AComment, or 2 (Cancel, also for the close box) and leaves AComment as it was. Read-only
    /// disables OK and the editor.
    static int ShowWindow(QString& AComment, bool i_bReadOnly);

    explicit TfrmMemo(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildUi();
    void FormActivate();
    void RestoreLayout();
    void SaveLayout();

    TvlMemo* txtComment = nullptr;
    QWidget* pnlTop = nullptr;
    QWidget* pnlLeft = nullptr;
    QWidget* pnlRight = nullptr;
    QWidget* pnlButtom = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
