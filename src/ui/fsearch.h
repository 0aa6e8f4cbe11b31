#pragma once

#include "ui/vlsearchtext.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

/// The histories of the find and replace dialogs: newest first, at most 32 entries.
constexpr int C_SEARCH_HISTORY_MAX = 32;
/// Puts Text at the top of History: an equal entry (exact comparison) leaves its place, and an
/// entry beyond the 32nd drops off the end.
void AddSearchHistory(QStringList& History, const QString& Text);

/// "検索": the search text with its history and the options. The settings and the history live
/// under EDITOR\SEARCH as string values and are written at each button but Cancel.
/// Interface thread only.
class TfrmEditSearch : public QDialog {
    Q_OBJECT
public:
    /// Shows the dialog modally. True when it closed with a search button and a search text;
    /// then the four arguments take the dialog's results, otherwise they stay as they were.
    static bool Execute(QString& io_sSearchText, TSearchOptions& io_wSearchOptions, bool& io_bNotFindMsg,
                        bool& io_bResearch);

    explicit TfrmEditSearch(QWidget* parent = nullptr);

    QString VL_VER;
    unsigned aVersion = 0;
    unsigned MajorVersion = 0;
    QString L_sSearchText;
    TSearchOptions L_wSearchOptions = 0;
    bool L_bNotFindMsg = false;
    bool L_bResearch = false;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* lblSearch = nullptr;
    QComboBox* cmbSearch = nullptr;
    QGroupBox* grpOption = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QCheckBox* chkWholeWord = nullptr;
    QCheckBox* chkIncludeCRLF = nullptr;
    QCheckBox* chkRegExp = nullptr;   // kept hidden: there is no regular-expression search
    QCheckBox* chkNotFindMsg = nullptr;
    QCheckBox* chkResearch = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnFindPrev = nullptr;
    QPushButton* btnCancel = nullptr;
    void BuildUi();
    void FormShow();
    void Commit();
    void FindNextClick();
    void FindPrevClick();
};

/// "置換": the find dialog's search text and flags, a replace text with its own history, and
/// the buttons for searching up or down, replacing one occurrence or all. Its own check boxes,
/// position and replace history live under EDITOR\REPLACE, the flags and the search history
/// under EDITOR\SEARCH. Interface thread only.
class TfrmEditReplace : public QDialog {
    Q_OBJECT
public:
    static bool Execute(QString& io_sSearchText, QString& io_sReplaceValue, TSearchOptions& io_wSearchOptions,
                        bool& io_bNotFindMsg, bool& io_bResearch);

    explicit TfrmEditReplace(QWidget* parent = nullptr);

    QString VL_VER;
    unsigned aVersion = 0;
    unsigned MajorVersion = 0;
    QString L_sSearchText;
    QString L_sReplaceText;
    TSearchOptions L_wSearchOptions = 0;
    bool L_bNotFindMsg = false;
    bool L_bResearch = false;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* lblSearch = nullptr;
    QLabel* lblReplace = nullptr;
    QComboBox* cmbSearch = nullptr;
    QComboBox* cmbReplace = nullptr;
    QGroupBox* grpOption = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QCheckBox* chkWholeWord = nullptr;
    QCheckBox* chkIncludeCRLF = nullptr;
    QCheckBox* chkRegExp = nullptr;
    QCheckBox* chkNotFindMsg = nullptr;
    QCheckBox* chkResearch = nullptr;
    QPushButton* btnFindPrev = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnAllReplace = nullptr;
    QPushButton* btnCancel = nullptr;
    void BuildUi();
    void FormShow();
    void Commit();
};
