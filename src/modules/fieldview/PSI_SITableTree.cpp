/*
 * A tool window that shows one PSI/SI family as a read-only tree. ShowTable rebuilds the member
 * TFieldTree from Table through the node builder, and the TFieldNodeModel, which observes that
 * tree, carries each change into the QTreeView. A context menu expands or collapses the selected
 * subtree or the whole tree, and the window refuses to close.
 */
#include "PSI_SITableTree.h"

#include "PSI_SIFieldNodes.h"
#include "lcQtLang.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

TPSISITableTreeForm::TPSISITableTreeForm(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName("PSISITableTreeForm");
    setWindowTitle("PSI/SI Table (Program Specific Information / Service Information)");
    resize(719, 738);

    TableTree = new QTreeView(this);
    TableTree->setObjectName("TableTree");
    TableTree->setUniformRowHeights(true);
    TableTree->setRootIsDecorated(true);
    TableTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableTree->setExpandsOnDoubleClick(true);
    TableTree->setSelectionMode(QAbstractItemView::SingleSelection);
    TableTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Header: 20 pixels high, light blue (red 186, green 214, blue 243), resizable and movable columns.
    TableTree->header()->setFixedHeight(20);
    TableTree->header()->setSectionsMovable(true);
    StyleFieldViewHeader(TableTree->header());
    m_model = new TFieldNodeModel(this);
    // The model is attached to the tree before the view receives it.
    m_model->SetTree(&m_tree);
    TableTree->setModel(m_model);
    TableTree->setColumnWidth(0, 275);
    TableTree->setColumnWidth(1, 70);
    TableTree->setColumnWidth(2, 90);
    TableTree->setColumnWidth(3, 250);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    meExpand = PopupMenu1->addAction("&Erweitern");
    meExpand->setObjectName("meExpand");
    meCollapse = PopupMenu1->addAction("&Reduzieren");
    meCollapse->setObjectName("meCollapse");
    PopupMenu1->addSeparator()->setObjectName("N1");
    meExpandAll = PopupMenu1->addAction("&Alle erweitern");
    meExpandAll->setObjectName("meExpandAll");
    meCollapseAll = PopupMenu1->addAction("Alle re&duzieren");
    meCollapseAll->setObjectName("meCollapseAll");
    connect(meExpand, &QAction::triggered, this, [this] { ExpandClick(); });
    connect(meCollapse, &QAction::triggered, this, [this] { CollapseClick(); });
    connect(meExpandAll, &QAction::triggered, this, [this] { ExpandAllClick(); });
    connect(meCollapseAll, &QAction::triggered, this, [this] { CollapseAllClick(); });
    // The requested position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu at the click.
    connect(TableTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(TableTree->viewport()->mapToGlobal(pos)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TableTree);

    // Language component: translates the caption and the menu items.
    m_lang = std::make_unique<TQtLang>(this, "TPSISITableTreeForm");
    m_lang->Link();
}

TPSISITableTreeForm::~TPSISITableTreeForm()
{
    // The view and the model go before the tree they show.
    delete TableTree;
    TableTree = nullptr;
    // m_tree is a member and is destroyed before the QWidget base deletes its child model, so the
    // model is detached here while the tree still exists.
    m_model->SetTree(nullptr);
    ClearTree();
}

// The :: reaches the builder's free function, which this member's name hides; a nil Table gives an
// empty tree.
void TPSISITableTreeForm::ShowTable()
{
    ::ShowTable(&m_tree, Table);
}

void TPSISITableTreeForm::ClearTree()
{
    m_tree.Clear();
}

QModelIndex TPSISITableTreeForm::FirstSelected() const
{
    if (!TableTree || !TableTree->selectionModel())
        return {};
    // selectedRows(0) lists the rows whose first column is selected; an empty list yields an
    // invalid index.
    const QModelIndexList rows = TableTree->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void TPSISITableTreeForm::SetSubtreeExpanded(const QModelIndex& index, bool expanded)
{
    // An invalid index stands for the whole tree, so Expand with nothing selected expands
    // everything.
    if (!index.isValid()) {
        if (expanded)
            TableTree->expandAll();
        else
            TableTree->collapseAll();
        return;
    }
    if (expanded) {
        TableTree->expandRecursively(index);
        return;
    }
    // Collapse the subtree from the bottom up so that reopening shows it collapsed too.
    std::vector<QModelIndex> pending{index};
    std::vector<QModelIndex> order;
    // This walks depth first with an explicit stack; order receives every index of the subtree,
    // each parent before its children.
    while (!pending.empty()) {
        QModelIndex i = pending.back();
        pending.pop_back();
        order.push_back(i);
        for (int r = 0; r < m_model->rowCount(i); ++r)
            pending.push_back(m_model->index(r, 0, i));
    }
    // Walking order backwards collapses children before their parents.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        TableTree->collapse(*it);
}

void TPSISITableTreeForm::ExpandClick() { SetSubtreeExpanded(FirstSelected(), true); }
void TPSISITableTreeForm::CollapseClick() { SetSubtreeExpanded(FirstSelected(), false); }
// Expand all and collapse all ignore the selection.
void TPSISITableTreeForm::ExpandAllClick() { TableTree->expandAll(); }
void TPSISITableTreeForm::CollapseAllClick() { TableTree->collapseAll(); }

void TPSISITableTreeForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
}
