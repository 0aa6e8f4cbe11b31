#pragma once

#include "ui/vlmemo.h"

#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <vector>

class QLineEdit;

namespace db {
class Query;
}

/// What a window that holds SQL editors implements to answer their completion requests. The
/// editor finds the nearest widget above it that implements this and calls it synchronously;
/// X and Y are the caret's position in the editor's viewport (the top of the caret's row).
/// The implementation calls CodeAssist and shows a failure itself: no exception may leave it.
class ICodeAssistOwner {
public:
    virtual ~ICodeAssistOwner() = default;
    virtual void CodeAssistRequest(TvlMemo* Editor, int X, int Y) = 0;
};

/// The completion popup: a two-column list over the editor's window that narrows its candidates
/// by a prefix typed into it (and into the editor at the same time) and inserts the chosen one
/// in place of the partial word before the caret. Only ItemMax filtered candidates are put into
/// the list at first; moving, scrolling or End load the rest, so long lists stay cheap.
///
/// Owned by its window (AOwner); the editor keeps a guarded pointer in its CodeAssist field and
/// closes it through TvlMemo::CloseCodeAssist. Interface thread only.
class TvlCodeAssist : public QTreeWidget {
    Q_OBJECT
public:
    TvlCodeAssist(TvlMemo* AEdit, QWidget* AOwner, int X, int Y);

    /// A reserved word of this list is inserted exactly as listed.
    QStringList RWTable;
    /// Other candidates are inserted through QuoteCandidateName.
    bool UseUpperName = false;
    int ItemMax = 100;

    /// Appends a candidate; Image -1 is none.
    void AddCandidate(const QString& Name, const QString& Detail, int Image);
    int CandidateCount() const { return int(CaptionList.size()); }
    int FilteredCount() const { return int(CaptionListW.size()); }
    QString FilterText() const;

    /// The filter text becomes Buffer, its caret at the end.
    void SetBuffer(const QString& Buffer);
    /// Refilters every candidate and refills the list with the first ItemMax that pass.
    void ShowItems();
    /// Puts the next filtered candidate into the list, when one is left.
    void AddItems();
    /// Inserts the selected candidate into the editor and closes; Key (when not CR and not 0)
    /// is then typed into the editor.
    void Accept(QChar Key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void Close();
    void ForwardToEditor(QKeyEvent* e);
    void AddVisible(int Index);

    QPointer<TvlMemo> FOwner;   // the editor may go first when the window closes
    QLineEdit* Buf;
    QStringList CaptionList;
    QStringList SubItemList;
    std::vector<int> ImageList;
    QStringList CaptionListW;
    QStringList SubItemListW;
    std::vector<int> ImageListW;
    bool FInWheel = false;
};

/// The name enclosed in backticks (inner backticks doubled) when it would not read back as
/// typed: an upper-case letter, blanks or control characters at an end or a minus sign (unless
/// it already starts with a backtick), or a parenthesis, full-width parenthesis, blank, "@" or
/// "=" anywhere. Otherwise unchanged.
QString QuoteCandidateName(const QString& Name);
/// A typed name as the catalog is asked for it: backticks removed with the case kept; else
/// unchanged with the option UseUpperName on and lower-cased with it off.
QString NormalizeCatalogName(const QString& Name);
/// A name starting with a backtick unquoted (up to its closing backtick, doubled ones made
/// single, the rest dropped); any other name unchanged.
QString UnquoteBacktickName(const QString& Name);
/// A table reference written in a statement: one trailing ";" dropped, then unquoted when it
/// starts with a backtick and lower-cased otherwise.
QString NormalizeTableReference(const QString& Name);
/// The catalog query for every object of the schema bound to :OWNER, tables first.
QString GetSchemaObjectListSQL(bool MariaDB);

/// Serves one completion request of Editor: resolves the dotted name before the caret against
/// the catalog (through Query, on OwnerForm's connection) and the statement's aliases, and
/// shows a popup of schema objects and keywords or of a table's columns over OwnerForm, or
/// inserts the one candidate that survives the filter. Does nothing while the editor has a
/// popup. A failing catalog query closes any popup it made and throws db::DatabaseError, so
/// that the next request is served. DBVer and SuperUser do not change the result.
void CodeAssist(TvlMemo* Editor, QWidget* OwnerForm, db::Query& Query, const QString& DefaultSchema, int DBVer,
                bool SuperUser, int X, int Y);
