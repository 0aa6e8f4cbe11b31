#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;
class QAction;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvlForm;
class TvlTreeView;
class TDefinitionCatalog;

/// The cross-reference tab of the table, view, trigger and routine windows: on the left what
/// the object references, on the right what references it, each walked through the catalog
/// down to the option CrossLevel (the right tree one level deeper). A double click opens the
/// node's object through the owner's connection window. Interface thread only.
class TfraCross : public QWidget {
    Q_OBJECT
public:
    /// Owner: the window whose tab holds the frame; its ObjType is the root's type and its
    /// connection window serves the queries. Null makes ShowData do nothing.
    explicit TfraCross(TvlForm* Owner, QWidget* parent = nullptr);
    ~TfraCross() override;

    /// Fills both trees for Schema.ObjName; returns the text of the last node added to the
    /// right tree. A catalog error leaves as db::DatabaseError with the nodes added so far.
    QString ShowData(const QString& Schema, const QString& ObjName);
    void AddReferences(QTreeWidgetItem* Node, const QString& Schema, const QString& Name, int ObjectType);
    void AddReferencedBy(QTreeWidgetItem* Node, const QString& Schema, const QString& Name, int ObjectType);

    /// The trees, for the definition reports that print them.
    QTreeWidget* References() const;
    QTreeWidget* ReferencedBy() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Add(bool Refs, QTreeWidgetItem* Node, const QString& Schema, const QString& Name, int ObjectType);
    std::vector<QStringList> CatalogRows(const QString& Sql, const QString& Schema, const QString& Name);
    /// The rows of a walk's step read from stored definitions, where the server keeps no usage
    /// tables (MariaDB): the same columns as the catalog statement's; false where that statement
    /// serves as it is.
    bool DefinitionRows(bool Refs, const QString& Schema, const QString& Name, int ObjectType,
                        std::vector<QStringList>& Rows);
    bool TypeShown(int Type) const;
    QTreeWidget* ActiveTree() const;
    void btnReloadClick();
    void popOpenClick();
    void FrameResize();

    QToolButton* btnTree1Table = nullptr;
    QToolButton* btnTree1Index = nullptr;
    QToolButton* btnTree1View = nullptr;
    QToolButton* btnTree1Proc = nullptr;
    QToolButton* btnTree1Func = nullptr;
    QToolButton* btnTree1Trigger = nullptr;
    QToolButton* btnReload = nullptr;
    QWidget* pnlTree1 = nullptr;
    TvlTreeView* lstTree1 = nullptr;
    QSplitter* splTree = nullptr;
    QWidget* pnlTree2 = nullptr;
    TvlTreeView* lstTree2 = nullptr;
    QMenu* popTree = nullptr;
    QAction* popOpen = nullptr;
    QAction* popExpand = nullptr;
    QAction* popCollapse = nullptr;
    QAction* popExpandAll = nullptr;
    QAction* popCollapseAll = nullptr;

    TvlForm* FOwner = nullptr;
    int FObjType = 0;
    QString FSchema;
    QString FObjName;
    QString FLastReferencedBy;
    QTreeWidget* FLastTree = nullptr;
    /// The stored definitions during a fill.
    std::unique_ptr<TDefinitionCatalog> FDefinitions;
};
