/*
 * Supplies Qt with its own accessible interface for QGroupBox through a factory function that Qt
 * consults when an interface is requested. The name comes from accessibleName, or from the title
 * with access keys removed when that name is empty. The description falls back to the tooltip when
 * no accessible description is set. A checkable box reports itself as a check box with a toggle
 * action, and a titled box lists its direct child widgets as labelled by it.
 */
#include "AccessibleGroupBox.h"

#include "lcQtOwner.h"

#include <QAccessibleWidget>
#include <QGroupBox>

namespace {

class TGroupBoxAccessible : public QAccessibleWidget {
public:
    explicit TGroupBoxAccessible(QGroupBox* box) : QAccessibleWidget(box, QAccessible::Grouping) {}

    QGroupBox* Box() const { return static_cast<QGroupBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // Read at every call, never stored, so a changed title is reported at once.
        if (t == QAccessible::Name)
            return Box()->accessibleName().isEmpty() ? WithoutAccessKeys(Box()->title()) : Box()->accessibleName();
        // An explicit accessible description still wins, because this branch is only taken when it
        // is empty.
        if (t == QAccessible::Description && Box()->accessibleDescription().isEmpty()) return Box()->toolTip();
        return QAccessibleWidget::text(t);
    }
    // A checkable box is presented as a check box, since the operator can toggle it.
    QAccessible::Role role() const override { return Box()->isCheckable() ? QAccessible::CheckBox : QAccessible::Grouping; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = Box()->isCheckable();
        s.checked = Box()->isChecked();
        return s;
    }
    // The title labels the group's widgets.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto r = QAccessibleWidget::relations(match);
        // Only when Labelled relations are requested and a title exists; child windows are
        // skipped, and so is any child without an accessible interface.
        if ((match & QAccessible::Labelled) && !Box()->title().isEmpty())
            for (QWidget* w : Box()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!w->isWindow())
                    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w))
                        r.append({i, QAccessible::Labelled});
        return r;
    }
    QStringList actionNames() const override
    {
        QStringList a = QAccessibleWidget::actionNames();
        // The toggle action is put first in the list for checkable boxes only.
        if (Box()->isCheckable()) a.prepend(toggleAction());
        return a;
    }
    void doAction(const QString& name) override
    {
        // A toggle request on a box that is not checkable falls through to the base class.
        if (name == toggleAction() && Box()->isCheckable()) Box()->setChecked(!Box()->isChecked());
        else QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* GroupBoxFactory(const QString& className, QObject* object)
{
    // Only the QGroupBox class name is answered; for any other class nullptr lets Qt's remaining
    // factories decide.
    if (className != QLatin1String("QGroupBox")) return nullptr;
    auto* box = qobject_cast<QGroupBox*>(object);
    return box ? new TGroupBoxAccessible(box) : nullptr;
}

} // namespace

// Removing before installing makes repeated calls leave a single registration, which is what makes
// it idempotent.
void InstallGroupBoxAccessibility()
{
    // The factory installed last is asked first: ours moves to the end of the list, after the application's.
    QAccessible::removeFactory(GroupBoxFactory);
    QAccessible::installFactory(GroupBoxFactory);
}
