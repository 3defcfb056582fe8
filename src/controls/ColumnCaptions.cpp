/*
 * Holds the horizontal header texts that a model's headerData and setHeaderData delegate to; Set
 * replaces one caption and emits headerDataChanged for that single section so attached views
 * redraw it.
 */
#include "ColumnCaptions.h"

QVariant TColumnCaptions::Header(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= Texts.size()) return {};
    return Texts[section];
}

bool TColumnCaptions::Set(QAbstractItemModel& model, int section, Qt::Orientation orientation, const QVariant& value,
                          int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= Texts.size())
        return false;
    Texts[section] = value.toString();
    emit model.headerDataChanged(orientation, section, section);
    return true;
}
