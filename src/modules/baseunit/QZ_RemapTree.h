#pragma once
// The remap tree of the base unit's page: one root row per service of the remapper, its PIDs below.
// Every node points at a remapper entry; the tree changes only through the remapper's four events
// (added, removed, changed, routed) and the operator's edits of the name, "#" and remapped-PID cells.
#include "ColumnCaptions.h"

#include <QAbstractItemModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPIDRemapper;
class TPIDFilterData;

namespace RemapTreeTexts {
extern QString strsInvalidPID;  // "Eingegebene PID ist ungültig!"
extern QString strsReservedPID; // "Eingegebene PID ist reserviert (%s)!"
extern QString strsErrPassPass, strsErrPassMap, strsErrMapPass, strsErrMapMap;
extern QString strsNotInCodePage; // a new service name or provider the SDT's 8-bit code page cannot hold
} // namespace RemapTreeTexts

// What the output-table generator offers the tree: its service list follows what is routed.
struct TServiceListHooks {
    std::function<bool(TPIDFilterData* service)> FindOwnServiceEntry; // the generator lists it already
    std::function<void(TPIDFilterData* service)> AddServiceEntry;
    std::function<void(TPIDFilterData* service)> DeleteServiceEntry;
    std::function<void(TPIDFilterData* entry)> UpdateServiceEntry;
};

// One conflict row of the PID check: entry A collides with entry B.
struct TPIDCheckError {
    TPIDFilterData* A = nullptr;
    TPIDFilterData* B = nullptr;
    uint8_t Code = 0;
};

class TRemapTreeModel : public QAbstractItemModel {
public:
    enum TColumn { colName, colRemapped, colType, colModule, colSlot, colChannel, colSort, colCount };

    explicit TRemapTreeModel(TPIDRemapper* remapper, QObject* parent = nullptr);
    ~TRemapTreeModel() override;

    // ---- QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // The column captions (a new model of another remapper takes over those of the one it replaces).
    TColumnCaptions Captions{{"Service / PID", "Remapped", "Typ", "Modul", "Slot", "Kanal", "#"}};
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a cell: NewText, then the follow-up of an edited entry. False when refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // ---- Remapper events
    void EntryAdded(TPIDFilterData* entry);
    void EntryRemoved(TPIDFilterData* entry);
    void EntryChanged(TPIDFilterData* entry);
    void EntryModeChanged(TPIDFilterData* entry);

    // ---- Lookup
    TPIDFilterData* EntryOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TPIDFilterData* entry) const; // FindEntryNode
    QModelIndex FindServiceRow(const TPIDFilterData* entry) const;
    bool IsHidden(const QModelIndex& index) const;
    bool AllPIDsDropped(const QModelIndex& serviceRow) const;
    int CountPassedStreams(const QModelIndex& serviceRow, bool withRemap) const;

    // ---- Visibility
    void SetShowFilteredServices(bool value);
    void SetShowFilteredPIDs(bool value);
    void UpdateNodeVisibility(const QModelIndex& row); // invalid index: every service
    bool ShowFilteredServices() const { return m_showServices; }
    bool ShowFilteredPIDs() const { return m_showPIDs; }

    // ---- Editing
    bool CanEditCell(const QModelIndex& index) const;
    // The operator's text for a cell; false (nothing changed, message shown) when refused.
    bool NewText(const QModelIndex& index, const QString& text);
    void Edited(const QModelIndex& index);

    // ---- Sorting: column -1 off; a click on a header section as the operator does it.
    void HeaderClick(int column);
    void Sort();
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // ---- Order of the rows (saved with the page): each service row's entry and its PID rows' entries.
    struct TOrderRow {
        TPIDFilterData* Entry = nullptr;
        std::vector<TPIDFilterData*> Children;
    };
    std::vector<TOrderRow> Order() const;
    // Puts the named rows first, in the given order (rows it does not name follow in theirs; names of
    // rows the tree does not hold are passed over), then sorts by column (-1: no sorting).
    void RestoreOrder(const std::vector<TOrderRow>& order, int sortColumn, Qt::SortOrder sortOrder);

    // ---- PID check: the remapper's conflicts as rows.
    std::vector<TPIDCheckError> CheckConflicts();

    TServiceListHooks Services;
    std::function<void(const QString& text)> OnMessage;      // error boxes of the edits
    std::function<void()> OnVisibilityChanged;                // the view applies IsHidden
    std::function<void(int32_t slot, int32_t channel)> OnCountersChanged;
    std::function<void()> OnCheckPIDs;

private:
    struct TNode;
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const TNode* node, int column = 0) const;
    TNode* FindServiceNode(const TPIDFilterData* entry) const;
    TNode* FindEntryNode(const TPIDFilterData* entry) const;
    void UpdateServiceVisibility(TNode* service);
    bool Less(const TNode* a, const TNode* b) const;
    QString TextOf(const TNode* node, int column) const;

    TPIDRemapper* m_remapper;
    std::unique_ptr<TNode> m_root;
    bool m_showServices = false;
    bool m_showPIDs = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The text of a conflict row's description: B's service name, slot + 1 and channel.
QString PIDCheckErrorText(const TPIDCheckError& e);
