#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class TvlRadioGroup;
class TvlStrEdit;

/// The text search options "GREP": the text, which objects the connection window searches
/// (0 the selected, 1 the listed, 2 the node's without the name filter, 3 all of the server's)
/// and whether letter case counts. Modal; interface thread only.
class TfrmGrep : public QDialog {
    Q_OBJECT
public:
    /// True when the user started the search with "開始"; only then are the arguments set:
    /// Text as typed (untrimmed), upper-cased by UpperCaseForSearch unless CharCase. The
    /// incoming CharCase is not shown: the case box starts unchecked.
    static bool ShowWindow(QString& Text, int& Mode, bool& CharCase);

    explicit TfrmGrep(QWidget* Parent);

private:
    void btnOkClick();

    QLabel* lblGrepWord = nullptr;
    TvlStrEdit* txtGrepWord = nullptr;
    TvlRadioGroup* rdoObject = nullptr;
    QCheckBox* chkCharCase = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

/// The one upper-casing of the text search, for the searched text and each script alike:
/// Unicode full case mapping, so full-width and other non-ASCII letters fold too.
QString UpperCaseForSearch(const QString& Text);

/// The match rule of the text search: with CharCase the text as it stands, without it the
/// (already upper-cased) text in the upper-cased script.
bool ScriptContainsText(const QString& Script, const QString& Text, bool CharCase);
