#pragma once

#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class IConnectionWindow;
class QComboBox;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TvlMemo;
class TvlStrEdit;

// The "SQL テンプレート" window: the templates of <program folder>/<version>.tpl for the server
// version of a connection window, by category in a tree, filtered by a search text, with the
// selected template and the templates it refers to in a read-only viewer.
//
// A template file is UTF-8; "%%%" starts a category (title after the signs), "【 title 】" a
// template, every other line belongs to the template above it. "<title>" in a body line refers
// to another template, which is shown after the referring one.

/// The template text of Title within Lines (the file's lines): the template and, depth first,
/// those its body refers to, each once. Index holds every heading's title with its line
/// number; titles are looked up without regard to case, the first of equal titles wins. Empty
/// when no template has the title.
QStringList TemplateDisplayText(const QStringList& Lines, const QList<QPair<QString, int>>& Index,
                                const QString& Title);
/// The title of a heading line, or a null string for any other line.
QString TemplateHeadingTitle(const QString& Line);

class TfrmTemplate : public QWidget {
    Q_OBJECT
public:
    /// Opens a new window for AOwner's server version (AOwner may be null: the highest version
    /// not above 0, i.e. the first) with SelectWord, upper-cased and trimmed, as search text.
    /// Throws EFileError when a template name is not a number or the file cannot be read; the
    /// window is then not shown.
    static TfrmTemplate* ShowWindow(IConnectionWindow* AOwner, const QString& SelectWord);

    const QStringList& TplData() const { return FTplData; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QComboBox* cmbVersion = nullptr;
    TvlStrEdit* txtFind = nullptr;
    QTreeWidget* lstTemplate = nullptr;
    TvlMemo* txtSQL = nullptr;
    QSplitter* splMain = nullptr;
    explicit TfrmTemplate(QWidget* Parent);
    void LoadVersion();
    void BuildTree();
    void ShowSelection();
    void txtFindExit();
    void RestoreLayout();
    void SaveLayout();

    QStringList FTplData;
    QList<QPair<QString, int>> FIndex;
    QTimer FChangeTimer;
    bool FHandleChange = true;
};
