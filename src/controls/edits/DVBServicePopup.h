#pragma once
// The pop-up that edits a service's name and provider for the service-name cell editor. The cell
// editor owns the pop-up; the window unit that implements it installs a factory at start-up (tests
// install a double).

#include <QString>
#include <functional>
#include <memory>

class QLineEdit;
class QPoint;
class QWidget;

class IDVBServicePopup {
public:
    virtual ~IDVBServicePopup() = default;
    // The edit that OK fills with "name;provider" (not owned; nullptr detaches it).
    virtual void SetTargetEdit(QLineEdit* edit) = 0;
    virtual void SetNames(const QString& name, const QString& provider) = 0;
    virtual void Popup(const QPoint& globalPos) = 0;
    virtual void ClosePopup() = 0;
    virtual QWidget* Widget() = 0;
};

using TDVBServicePopupFactory = std::function<std::unique_ptr<IDVBServicePopup>(QWidget* parent)>;

// Installed by the pop-up's window unit; empty until then (the editor then offers no pop-up).
void SetDVBServicePopupFactory(TDVBServicePopupFactory factory);
std::unique_ptr<IDVBServicePopup> CreateDVBServicePopup(QWidget* parent);
