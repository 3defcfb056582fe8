#pragma once
// Qt item model over a TFieldTree: four columns "Name", "Length", "Value", "Info" of each node's
// TFieldNodeData, the row colours by level, right-aligned Length and Value. The model keeps no copy:
// it follows the tree through the tree's observer (one model per tree).
#include "FieldNodeTree.h"

#include <QAbstractItemModel>

class QHeaderView;

class TFieldNodeModel : public QAbstractItemModel {
public:
    enum Column { ColName = 0, ColLength = 1, ColValue = 2, ColInfo = 3, ColumnCount = 4 };

    explicit TFieldNodeModel(QObject* parent = nullptr);
    ~TFieldNodeModel() override;

    // Presents tree (nullptr: nothing); the tree must outlive the model or be detached first.
    void SetTree(TFieldTree* tree);
    TFieldTree* Tree() const { return m_tree; }

    TFieldNode* NodeFromIndex(const QModelIndex& index) const;
    QModelIndex IndexFromNode(const TFieldNode* node, int column = 0) const;

    // The text of one column of a node as the view shows it (Value through cp1252).
    static QString NodeText(const TFieldNode* node, int column);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    class TObserver;
    TFieldTree* m_tree = nullptr;
    std::unique_ptr<TObserver> m_observer;
};

// The light blue header of the field views. Its captions keep their distance to the section borders,
// so the right-aligned "Value" caption does not run into the left-aligned "Info" beside it.
void StyleFieldViewHeader(QHeaderView* header);
