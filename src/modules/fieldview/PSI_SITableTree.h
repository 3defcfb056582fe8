#pragma once
// The PSI/SI table view: one table family (NIT, SDT, PAT, PMT or CAT) field by field as a read-only
// tree of four columns (name, width, value, meaning). Owners create it, assign Table, dock it into a
// tab and call ShowTable whenever the family's content changed. The node builder is Qt-free
// (PSI_SIFieldNodes.h); this window only shows its TFieldTree through a TFieldNodeModel.
#include "FieldNodeModel.h"
#include "FieldNodeTree.h"

#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QTreeView;
class TQtLang;
class TSITable;

class TPSISITableTreeForm : public QWidget {
public:
    explicit TPSISITableTreeForm(QWidget* parent = nullptr);
    ~TPSISITableTreeForm() override;

    // The family shown (not owned; must outlive the window or be cleared with it).
    const TSITable* Table = nullptr;

    void ShowTable();
    void ClearTree();

    TFieldTree& Tree() { return m_tree; }
    TFieldNodeModel* Model() const { return m_model; }

    // Menu actions.
    void ExpandClick();
    void CollapseClick();
    void ExpandAllClick();
    void CollapseAllClick();

    QTreeView* TableTree = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* meExpand = nullptr;
    QAction* meCollapse = nullptr;
    QAction* meExpandAll = nullptr;
    QAction* meCollapseAll = nullptr;

protected:
    // An embedded view is removed only with its owner: closing is always refused.
    void closeEvent(QCloseEvent* event) override;

private:
    QModelIndex FirstSelected() const;
    void SetSubtreeExpanded(const QModelIndex& index, bool expanded);

    TFieldTree m_tree;
    TFieldNodeModel* m_model = nullptr;
    std::unique_ptr<TQtLang> m_lang;
};
