/*
 * Shows the remapper's PID filter entries as a two-level Qt item model. Service heading entries
 * form the top rows, and each PID entry hangs under the heading with the same slot, channel,
 * service ID and module name. The remapper's event calls (EntryAdded, EntryRemoved, EntryChanged,
 * EntryModeChanged) keep the node tree in step and pass service changes on to the generator
 * through the Services hooks. A cell edit passes CanEditCell, is validated and written by NewText,
 * then re-routed in the remapper and checked by Edited. Visibility flags, header-click sorting,
 * order save and restore, and the conflict check all work on the same node tree, whose nodes hold
 * plain pointers to the entries.
 */
#include "QZ_RemapTree.h"

#include "CodePage.h"
#include "DVB_Utils.h"
#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "NAVO_CoreLib.h"
#include "RemapperClass.h"

#include <QColor>

#include <algorithm>

namespace RemapTreeTexts {
// Texts with %s and %d are filled through Fmt. For example, strsErrPassPass gets the second
// entry's service name, its slot index + 1 and its channel.
QString strsInvalidPID = "Eingegebene PID ist ungültig!";
QString strsReservedPID = "Eingegebene PID ist reserviert (%s)!";
QString strsErrPassPass = "Passed PID = passed PID in \"%s\", Modul %d Kanal %d";
QString strsErrPassMap = "Passed PID = remapped PID in \"%s\", Modul %d Kanal %d";
QString strsErrMapPass = "Remapped PID = passed PID in \"%s\", Modul %d Kanal %d";
QString strsErrMapMap = "Remapped PID = remapped PID in \"%s\", Modul %d Kanal %d";
QString strsNotInCodePage = "Zeichen außerhalb des Zeichensatzes Windows-1252 können nicht übernommen werden: %s";
} // namespace RemapTreeTexts

namespace {
// Service name of the heading that gathers unreferenced PIDs. Such a heading shows no service
// type, and CanEditCell never lets it be edited.
const char* const kUnreferenced = "Unreferenced PIDs";

// Drop and Shared both count as not routed. This drives hiding, AllPIDsDropped and whether a row
// may be edited.
bool IsDropped(const TPIDFilterData* e) { return e->Mode == PIDMode::Drop || e->Mode == PIDMode::Shared; }

// The wide name wins when it is present; control characters are stripped from either name.
QString ServiceName(const TPIDFilterData* e)
{
    if (!e->ServiceNameW.empty()) return QString::fromStdU16String(StripControlCharsW(e->ServiceNameW));
    return QString::fromStdString(StripControlChars(e->ServiceName));
}

// For example, 256 gives "0x0100".
QString Hex4(int v) { return QString::asprintf("0x%4.4x", v); }

QString Fmt(const QString& f, const std::vector<DArg>& args)
{
    return QString::fromStdString(DFormatV(f.toStdString(), args));
}
} // namespace

struct TRemapTreeModel::TNode {
    TPIDFilterData* Entry = nullptr;
    TNode* Parent = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
    bool Hidden = false;
    // Finds the row by a linear search of the parent's children. The root, or a node missing from
    // its parent, gives 0.
    int Row() const
    {
        if (!Parent) return 0;
        for (size_t i = 0; i < Parent->Children.size(); ++i)
            if (Parent->Children[i].get() == this) return static_cast<int>(i);
        return 0;
    }
};

// The root node has no entry and is never handed out as an index: IndexOfNode returns an invalid
// index for it.
TRemapTreeModel::TRemapTreeModel(TPIDRemapper* remapper, QObject* parent)
    : QAbstractItemModel(parent), m_remapper(remapper), m_root(std::make_unique<TNode>())
{
}

TRemapTreeModel::~TRemapTreeModel() = default;

TRemapTreeModel::TNode* TRemapTreeModel::NodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the root. Every valid index carries its node, set by createIndex
    // in index and IndexOfNode.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : m_root.get();
}

QModelIndex TRemapTreeModel::IndexOfNode(const TNode* node, int column) const
{
    if (!node || node == m_root.get()) return {};
    return createIndex(node->Row(), column, const_cast<TNode*>(node));
}

QModelIndex TRemapTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TNode* p = NodeOf(parent);
    // Rows beyond the parent's children, and columns outside colCount, give an invalid index.
    if (row < 0 || column < 0 || column >= colCount || row >= static_cast<int>(p->Children.size())) return {};
    return createIndex(row, column, p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TRemapTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    return IndexOfNode(NodeOf(child)->Parent);
}

int TRemapTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, so a view shows child rows under the first column only.
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(NodeOf(parent)->Children.size());
}

int TRemapTreeModel::columnCount(const QModelIndex&) const { return colCount; }

TPIDFilterData* TRemapTreeModel::EntryOf(const QModelIndex& index) const
{
    return index.isValid() ? NodeOf(index)->Entry : nullptr;
}

// Heading rows show service data: a module named "MPEG-SD" is shown as "MPEG-SDI", the slot is
// 1-based, and a negative sort number shows empty. PID rows show the effective PID (empty for
// Extra rows) and the target PID, which is empty while it is 0xFFFF.
QString TRemapTreeModel::TextOf(const TNode* node, int column) const
{
    const TPIDFilterData* e = node->Entry;
    if (e->Kind == PIDKind::ServiceHeading) {
        switch (column) {
        case colName: return ServiceName(e);
        case colRemapped: return QString::fromStdString(e->NewServiceName);
        case colType: return e->ServiceName == kUnreferenced ? QString() : QString::fromStdString(ServiceTypeToText(e->ServiceType));
        case colModule: return QString::fromStdString(e->ModuleName) + (e->ModuleName == "MPEG-SD" ? "I" : "");
        case colSlot: return QString::number(e->SlotIndex + 1);
        case colChannel: return QString::number(e->Channel);
        case colSort: return e->Number < 0 ? QString() : QString::number(e->Number);
        default: return {};
        }
    }
    switch (column) {
    case colName: return e->Kind == PIDKind::Extra ? QString() : Hex4(e->GetEffectivePID());
    case colRemapped: return e->TargetPID == 0xFFFF ? QString() : Hex4(e->TargetPID);
    case colType:
        switch (e->Kind) {
        case PIDKind::ServiceId: return "SDT Service ID";
        case PIDKind::PMT: return "PMT PID";
        case PIDKind::PCR: return "PCR PID";
        case PIDKind::Stream: return QString::fromStdString(StreamTypeToText(e->StreamType));
        case PIDKind::EMM: return QString::asprintf("EMM CA System ID 0x%4.4x", e->CASystemID);
        case PIDKind::ECM: return "ECM PID";
        default: return {};
        }
    default: return {};
    }
}

QVariant TRemapTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const TNode* n = NodeOf(index);
    // Display and edit both return the shown text, so an editor opens with the current value.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return TextOf(n, index.column());
    // Rows whose PCR or elementary stream is shared by more than one entry are drawn in a
    // different colour.
    if (role == Qt::ForegroundRole && (n->Entry->PCRShareCount > 1 || n->Entry->ESShareCount > 1))
        return QColor(0x68, 0x87, 0xF2); // $F28768 as BGR
    return {};
}

QVariant TRemapTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return Captions.Header(section, orientation, role);
}

bool TRemapTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    return Captions.Set(*this, section, orientation, value, role);
}

Qt::ItemFlags TRemapTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CanEditCell(index)) f |= Qt::ItemIsEditable;
    return f;
}

bool TRemapTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only accepted edits reach Edited. NewText returns false and leaves the entry unchanged when
    // it refuses the text.
    if (role != Qt::EditRole || !CanEditCell(index)) return false;
    if (!NewText(index, value.toString())) return false;
    Edited(index);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Lookup

TRemapTreeModel::TNode* TRemapTreeModel::FindServiceNode(const TPIDFilterData* e) const
{
    // A PID entry finds its heading by this key and not by a pointer. With duplicate keys, the
    // first heading in row order wins.
    for (auto& s : m_root->Children) {
        const TPIDFilterData* se = s->Entry;
        if (se->SlotIndex == e->SlotIndex && se->Channel == e->Channel && se->ServiceID == e->ServiceID &&
            se->ModuleName == e->ModuleName)
            return s.get();
    }
    return nullptr;
}

TRemapTreeModel::TNode* TRemapTreeModel::FindEntryNode(const TPIDFilterData* e) const
{
    // Headings are matched by pointer among the top rows, PID entries by pointer among their
    // service's children.
    if (e->Kind == PIDKind::ServiceHeading) {
        for (auto& s : m_root->Children)
            if (s->Entry == e) return s.get();
        return nullptr;
    }
    TNode* s = FindServiceNode(e);
    if (!s) return nullptr;
    for (auto& c : s->Children)
        if (c->Entry == e) return c.get();
    return nullptr;
}

QModelIndex TRemapTreeModel::IndexOf(const TPIDFilterData* entry) const { return IndexOfNode(FindEntryNode(entry)); }

QModelIndex TRemapTreeModel::FindServiceRow(const TPIDFilterData* entry) const
{
    return IndexOfNode(FindServiceNode(entry));
}

bool TRemapTreeModel::IsHidden(const QModelIndex& index) const { return index.isValid() && NodeOf(index)->Hidden; }

bool TRemapTreeModel::AllPIDsDropped(const QModelIndex& row) const
{
    // Accepts a heading or a PID row; for a PID row, its service is checked. A heading with no
    // children counts as all dropped.
    const TNode* n = NodeOf(row);
    const TNode* s = n->Parent && n->Parent != m_root.get() ? n->Parent : n;
    return std::all_of(s->Children.begin(), s->Children.end(), [](auto& c) { return IsDropped(c->Entry); });
}

int TRemapTreeModel::CountPassedStreams(const QModelIndex& row, bool withRemap) const
{
    const TNode* n = NodeOf(row);
    const TNode* s = n->Parent && n->Parent != m_root.get() ? n->Parent : n;
    // Counts only Stream rows in Pass or SharedSelected mode, plus Remap rows when withRemap is
    // set.
    int count = 0;
    for (auto& c : s->Children) {
        const uint8_t m = c->Entry->Mode;
        if (c->Entry->Kind == PIDKind::Stream &&
            (m == PIDMode::Pass || m == PIDMode::SharedSelected || (withRemap && m == PIDMode::Remap)))
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Visibility

void TRemapTreeModel::UpdateServiceVisibility(TNode* s)
{
    const QModelIndex row = IndexOfNode(s);
    // When every PID is dropped, the service's sort number is reset to -1 and all its rows are
    // hidden, even while filtered PIDs are shown. Otherwise dropped rows are hidden only while
    // m_showPIDs is false.
    if (AllPIDsDropped(row)) {
        s->Entry->Number = -1;
        for (auto& c : s->Children) c->Hidden = true;
    } else {
        for (auto& c : s->Children) c->Hidden = !m_showPIDs && IsDropped(c->Entry);
    }
    // A service is hidden when all its rows are hidden, and also when it has no rows.
    s->Hidden = std::all_of(s->Children.begin(), s->Children.end(), [](auto& c) { return c->Hidden; });
}

void TRemapTreeModel::UpdateNodeVisibility(const QModelIndex& row)
{
    // An invalid index recomputes every service; a valid one only the service of that row.
    if (row.isValid()) {
        TNode* n = NodeOf(row);
        UpdateServiceVisibility(n->Parent && n->Parent != m_root.get() ? n->Parent : n);
    } else {
        for (auto& s : m_root->Children) UpdateServiceVisibility(s.get());
    }
    if (OnVisibilityChanged) OnVisibilityChanged();
}

void TRemapTreeModel::SetShowFilteredServices(bool value)
{
    if (value == m_showServices) return;
    m_showServices = value;
    // Showing filtered services makes every row visible. Hiding them hides dropped rows and
    // services left with no visible row.
    for (auto& s : m_root->Children) {
        bool anyVisible = false;
        for (auto& c : s->Children) {
            c->Hidden = !value && IsDropped(c->Entry);
            anyVisible = anyVisible || !c->Hidden;
        }
        s->Hidden = !value && !anyVisible;
    }
    // With filtered PIDs shown, the per-service rule is applied again. It brings dropped rows back
    // except in services whose PIDs are all dropped.
    if (!value && m_showPIDs) {
        UpdateNodeVisibility({});
        return;
    }
    if (OnVisibilityChanged) OnVisibilityChanged();
}

void TRemapTreeModel::SetShowFilteredPIDs(bool value)
{
    if (value == m_showPIDs) return;
    m_showPIDs = value;
    // While filtered services are shown, everything stays visible, so the flag is only stored.
    if (!m_showServices) UpdateNodeVisibility({});
}

// ---------------------------------------------------------------------------------------------------
// Remapper events

void TRemapTreeModel::EntryAdded(TPIDFilterData* e)
{
    // A heading goes to the top level. A PID entry whose heading is not yet in the tree is
    // ignored, so headings must arrive before their PIDs. The new row is appended, and Sort then
    // reorders only the top level.
    TNode* parent = m_root.get();
    if (e->Kind != PIDKind::ServiceHeading) {
        parent = FindServiceNode(e);
        if (!parent) return;
    }
    const int row = static_cast<int>(parent->Children.size());
    beginInsertRows(IndexOfNode(parent), row, row);
    auto n = std::make_unique<TNode>();
    n->Entry = e;
    n->Parent = parent;
    n->Hidden = !m_showServices; // new entries arrive dropped
    parent->Children.push_back(std::move(n));
    endInsertRows();
    Sort();
    if (OnVisibilityChanged) OnVisibilityChanged();
    if (OnCountersChanged) OnCountersChanged(e->SlotIndex, e->Channel);
}

void TRemapTreeModel::EntryRemoved(TPIDFilterData* e)
{
    // A service that leaves the remapper (its channel analyses a new sample) leaves the generator's list
    // too: otherwise every service of the channel but the last would stay listed, though nothing routes it.
    if (e->Kind == PIDKind::ServiceHeading && Services.DeleteServiceEntry) Services.DeleteServiceEntry(e);
    // Removing a heading's node also frees the nodes of all its PID rows. An entry without a node
    // changes nothing in the tree, but the counters are still reported.
    if (TNode* n = FindEntryNode(e)) {
        const int row = n->Row();
        beginRemoveRows(IndexOfNode(n->Parent), row, row);
        n->Parent->Children.erase(n->Parent->Children.begin() + row);
        endRemoveRows();
    }
    if (OnCountersChanged) OnCountersChanged(e->SlotIndex, e->Channel);
}

void TRemapTreeModel::EntryChanged(TPIDFilterData* e)
{
    TNode* n = FindEntryNode(e);
    if (!n) return;
    // With filtered services shown, the row is simply made visible. Otherwise its service's
    // visibility is worked out again.
    if (m_showServices) {
        n->Hidden = false;
        if (OnVisibilityChanged) OnVisibilityChanged();
    } else {
        UpdateNodeVisibility(IndexOfNode(n));
    }
    const QModelIndex i = IndexOfNode(n);
    emit dataChanged(i, i.siblingAtColumn(colCount - 1));
}

void TRemapTreeModel::EntryModeChanged(TPIDFilterData* e)
{
    // A channel that had no entries yet reloads its tables: nothing was routed or dropped.
    if (!e) return;
    TNode* s = FindServiceNode(e);
    if (s) {
        const QModelIndex row = IndexOfNode(s);
        // Dropping the last routed PID of a service takes the service out of the generator's list.
        if (IsDropped(e)) {
            if (AllPIDsDropped(row) && Services.DeleteServiceEntry) Services.DeleteServiceEntry(s->Entry);
        } else if (e->Mode != 0) {
            // Only the first routed stream adds the service, and only when the list lacks it.
            if (CountPassedStreams(row, true) == 1 && Services.AddServiceEntry &&
                !(Services.FindOwnServiceEntry && Services.FindOwnServiceEntry(s->Entry))) {
                Services.AddServiceEntry(s->Entry);
                for (auto& c : s->Children)
                    if (c->Entry->Kind == PIDKind::ServiceId && c->Entry->TargetPID != 0xFFFF && Services.UpdateServiceEntry)
                        Services.UpdateServiceEntry(c->Entry);
            }
        }
        // Marks every top row as changed; s exists here, so rowCount() is at least 1.
        emit dataChanged(index(0, 0, {}), index(rowCount() - 1, colCount - 1, {}));
    } else if (e->Kind == PIDKind::ServiceHeading && Services.DeleteServiceEntry) {
        Services.DeleteServiceEntry(e);
    }
    if (OnCheckPIDs) OnCheckPIDs();
    if (OnCountersChanged) OnCountersChanged(e->SlotIndex, e->Channel);
}

// ---------------------------------------------------------------------------------------------------
// Editing

bool TRemapTreeModel::CanEditCell(const QModelIndex& index) const
{
    // Nothing is editable while the device is busy. Heading rows allow the Remapped and Sort
    // columns; PID rows allow Remapped only with a remapper whose AutoRemap is off. Headings and
    // PMT rows are editable unless the service's PIDs are all dropped; other PID rows unless the
    // row itself is dropped.
    if (!index.isValid() || CoreHooks::IsDeviceBusy()) return false;
    const TNode* n = NodeOf(index);
    const TPIDFilterData* e = n->Entry;
    const bool service = n->Parent == m_root.get();
    const bool firstLevel = !service && n->Parent->Parent == m_root.get();
    const int c = index.column();
    if (!((service && (c == colRemapped || c == colSort)) ||
          (firstLevel && c == colRemapped && m_remapper && !m_remapper->AutoRemap)))
        return false;
    if (service && e->ServiceName == kUnreferenced) return false;
    if (service) return !AllPIDsDropped(index);
    if (e->Kind == PIDKind::PMT) return !AllPIDsDropped(index);
    return !IsDropped(e);
}

bool TRemapTreeModel::NewText(const QModelIndex& index, const QString& text)
{
    using namespace RemapTreeTexts;
    // A bare "0x" is refused without a message.
    if (!index.isValid() || text == "0x") return false;
    TNode* n = NodeOf(index);
    TPIDFilterData* e = n->Entry;
    const bool service = n->Parent == m_root.get();
    // Reports the refusal through OnMessage and returns false, leaving the entry unchanged.
    auto refuse = [this](const QString& msg) {
        if (OnMessage) OnMessage(msg);
        return false;
    };
    if (service && index.column() == colRemapped) {
        // The names go into the SDT in the 8-bit code page: a character it lacks is refused here.
        if (const std::string outside = CharsOutsideCp1252(text.toStdString()); !outside.empty())
            return refuse(Fmt(strsNotInCodePage, {outside}));
        // For example "ABC;XYZ" sets service "ABC" and provider "XYZ"; text without ";" leaves the
        // provider unchanged. Empty text sets the mode to Pass, any other text to Remap.
        const int semi = text.indexOf(';');
        if (semi >= 0) {
            e->NewServiceName = text.left(semi).toStdString();
            e->NewProviderName = text.mid(semi + 1).toStdString();
        } else {
            e->NewServiceName = text.toStdString();
        }
        e->Mode = text.isEmpty() ? PIDMode::Pass : PIDMode::Remap;
    } else if (service && index.column() == colSort) {
        // Text that is not a number gives -1, and values below -1 become -1: "-5" becomes -1, "7"
        // stays 7.
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        e->Number = ok ? std::max(v, -1) : -1;
    } else if (!service && index.column() == colRemapped) {
        // Empty text removes the remap. "0xFFFF" drops a PMT row; on any other row, the PID range
        // check that follows refuses it.
        if (text.isEmpty()) {
            e->TargetPID = 0xFFFF;
            e->Mode = PIDMode::Pass;
        } else if (e->Kind == PIDKind::PMT && text.compare("0xFFFF", Qt::CaseInsensitive) == 0) {
            e->TargetPID = 0xFFFF;
            e->Mode = PIDMode::Drop;
        } else {
            bool ok = false;
            const QString t = text.trimmed();
            // A "0x" prefix is read as hex, anything else as decimal: "0x100" and "256" both give
            // 256.
            const qlonglong pid = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
            // Every PID row carries a 13-bit PID; only the service-ID row takes 16 bits.
            const qlonglong max = e->Kind == PIDKind::ServiceId ? 65535 : 8191;
            // Zero, negative and too large values are refused: service IDs must be 1..65535, PIDs
            // 1..8191.
            if (!ok || pid <= 0 || pid > max) return refuse(strsInvalidPID);
            // PIDs below 32, and 8191, are refused with the short name of their table: "0x11" (17)
            // is refused.
            if (e->Kind != PIDKind::ServiceId && (pid < 32 || pid == 8191))
                return refuse(Fmt(strsReservedPID, {PIDToTableShortName(static_cast<uint16_t>(pid))}));
            e->TargetPID = static_cast<uint16_t>(pid);
            e->Mode = PIDMode::Remap;
        }
    } else {
        return false;
    }
    // Every accepted edit is passed to the generator's service entry, and the whole row is
    // repainted.
    if (Services.UpdateServiceEntry) Services.UpdateServiceEntry(e);
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(colCount - 1));
    return true;
}

void TRemapTreeModel::Edited(const QModelIndex& index)
{
    TNode* n = NodeOf(index);
    TPIDFilterData* e = n->Entry;
    // The edited entry's conflict mark is cleared, and its heading's mark too once no row of that
    // service still has one.
    e->Conflict = 0;
    TNode* s = n->Parent == m_root.get() ? n : n->Parent;
    if (std::none_of(s->Children.begin(), s->Children.end(), [](auto& c) { return c->Entry->Conflict != 0; }))
        s->Entry->Conflict = 0;
    // A remapped PID row is applied in the remapper, and a shared elementary stream passes its
    // mode on to the entries that share it.
    if (m_remapper) {
        if (e->Mode == PIDMode::Remap && e->Kind != PIDKind::ServiceHeading) m_remapper->ApplyModeChange(e, PIDMode::Remap);
        if (e->ESShareCount > 1) m_remapper->PropagateMode(e, 1);
    }
    if (OnCountersChanged) OnCountersChanged(e->SlotIndex, e->Channel);
    if (OnCheckPIDs) OnCheckPIDs();
}

// ---------------------------------------------------------------------------------------------------
// Sorting

void TRemapTreeModel::HeaderClick(int column)
{
    // The first click on Name, Slot or Sort sorts ascending, and each further click flips the
    // direction. Any other column turns sorting off, and Sort then keeps the current order.
    if (column == colName || column == colSlot || column == colSort) {
        if (m_sortColumn != column) {
            m_sortColumn = column;
            m_sortOrder = Qt::AscendingOrder;
        } else {
            m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
    } else {
        m_sortColumn = -1;
    }
    Sort();
}

bool TRemapTreeModel::Less(const TNode* a, const TNode* b) const
{
    const TPIDFilterData* x = a->Entry;
    const TPIDFilterData* y = b->Entry;
    const bool asc = m_sortOrder == Qt::AscendingOrder;
    switch (m_sortColumn) {
    case colName: {
        // Remapped services sort by their new name, the others by their shown name, ignoring case.
        auto name = [](const TPIDFilterData* e) {
            return e->Mode == PIDMode::Remap ? QString::fromStdString(e->NewServiceName) : ServiceName(e);
        };
        const int c = name(x).compare(name(y), Qt::CaseInsensitive);
        return asc ? c < 0 : c > 0;
    }
    case colSlot: {
        // Sorts by slot first, then by channel.
        const auto kx = std::pair(x->SlotIndex, x->Channel), ky = std::pair(y->SlotIndex, y->Channel);
        return asc ? kx < ky : ky < kx;
    }
    case colSort:
        // An unset index sorts last in either direction.
        if ((x->Number < 0) != (y->Number < 0)) return y->Number < 0;
        return asc ? x->Number < y->Number : y->Number < x->Number;
    // Returning false makes all rows equal, so stable_sort keeps their order.
    default: return false;
    }
}

void TRemapTreeModel::Sort()
{
    // Only the top level is sorted; the PID rows of each service keep their order.
    if (m_sortColumn < 0) return;
    emit layoutAboutToBeChanged();
    // Persistent indexes are recorded as nodes before the sort and rebuilt from the nodes' new
    // rows afterwards, so views keep their selection and expanded rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<TNode*> nodes;
    for (const QModelIndex& i : before) nodes.push_back(NodeOf(i));
    std::stable_sort(m_root->Children.begin(), m_root->Children.end(),
                     [this](const auto& a, const auto& b) { return Less(a.get(), b.get()); });
    QModelIndexList after;
    for (size_t k = 0; k < nodes.size(); ++k) after.push_back(IndexOfNode(nodes[k], before[static_cast<int>(k)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    if (OnVisibilityChanged) OnVisibilityChanged();
}

// ---------------------------------------------------------------------------------------------------
// PID check

std::vector<TPIDCheckError> TRemapTreeModel::CheckConflicts()
{
    // Without a remapper there is no check and no repaint. Only pairs with a nonzero code and both
    // entries present are kept.
    std::vector<TPIDCheckError> errors;
    if (!m_remapper) return errors;
    m_remapper->CheckConflicts([&errors](uint8_t code, TPIDFilterData* a, TPIDFilterData* b) {
        if (code != 0 && a && b) errors.push_back({a, b, code});
    });
    if (rowCount() > 0) emit dataChanged(index(0, 0, {}), index(rowCount() - 1, colCount - 1, {}));
    return errors;
}

QString PIDCheckErrorText(const TPIDCheckError& e)
{
    using namespace RemapTreeTexts;
    const QString* f = nullptr;
    switch (e.Code) {
    // Codes 1 to 4 choose the text, and any other code gives an empty one. The text names the
    // second entry: slot index 2 and channel 1 give "Modul 3 Kanal 1".
    case 1: f = &strsErrPassPass; break;
    case 2: f = &strsErrPassMap; break;
    case 3: f = &strsErrMapPass; break;
    case 4: f = &strsErrMapMap; break;
    default: return {};
    }
    return Fmt(*f, {ServiceName(e.B).toStdString(), int64_t(e.B->SlotIndex + 1), int64_t(e.B->Channel)});
}

// ---------------------------------------------------------------------------------------------------
// Row order

std::vector<TRemapTreeModel::TOrderRow> TRemapTreeModel::Order() const
{
    // A snapshot of the top rows and each service's rows as entry pointers, in their current
    // order, for RestoreOrder.
    std::vector<TOrderRow> out;
    for (const auto& s : m_root->Children) {
        TOrderRow row{s->Entry, {}};
        for (const auto& c : s->Children) row.Children.push_back(c->Entry);
        out.push_back(std::move(row));
    }
    return out;
}

namespace {
// Moves the nodes whose entries `wanted` names to the front, in that order; the rest keep theirs.
template <typename Node, typename Entry>
void PutFirst(std::vector<std::unique_ptr<Node>>& nodes, const std::vector<Entry*>& wanted)
{
    // For example, nodes A, B, C, D with wanted C, A become C, A, B, D. Wanted entries that are
    // absent are skipped. Moved-out slots are left empty and skipped in the second pass.
    std::vector<std::unique_ptr<Node>> out;
    for (Entry* e : wanted)
        for (auto& n : nodes)
            if (n && n->Entry == e) {
                out.push_back(std::move(n));
                break;
            }
    for (auto& n : nodes)
        if (n) out.push_back(std::move(n));
    nodes = std::move(out);
}
} // namespace

void TRemapTreeModel::RestoreOrder(const std::vector<TOrderRow>& order, int sortColumn, Qt::SortOrder sortOrder)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<TNode*> nodes;
    for (const QModelIndex& i : before) nodes.push_back(NodeOf(i));
    std::vector<TPIDFilterData*> services;
    for (const TOrderRow& r : order) services.push_back(r.Entry);
    // Services go first in the saved order, then each found heading's rows are put in their saved
    // order.
    PutFirst(m_root->Children, services);
    for (const TOrderRow& r : order)
        if (TNode* s = FindEntryNode(r.Entry); s && s->Parent == m_root.get()) PutFirst(s->Children, r.Children);
    QModelIndexList after;
    for (size_t k = 0; k < nodes.size(); ++k)
        after.push_back(IndexOfNode(nodes[k], before[static_cast<int>(k)].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    // A saved sort column is applied after the restore, so it overrides the restored top order,
    // while the restored order of PID rows stays.
    m_sortColumn = sortColumn;
    m_sortOrder = sortOrder;
    Sort();
    if (OnVisibilityChanged) OnVisibilityChanged();
}
