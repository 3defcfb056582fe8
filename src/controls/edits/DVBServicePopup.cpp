/*
 * Keeps one process-wide popup factory; CreateDVBServicePopup returns null until
 * SetDVBServicePopupFactory has set one.
 */
#include "DVBServicePopup.h"

namespace {
TDVBServicePopupFactory& Factory()
{
    static TDVBServicePopupFactory factory;
    return factory;
}
}  // namespace

void SetDVBServicePopupFactory(TDVBServicePopupFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IDVBServicePopup> CreateDVBServicePopup(QWidget* parent)
{
    return Factory() ? Factory()(parent) : nullptr;
}
