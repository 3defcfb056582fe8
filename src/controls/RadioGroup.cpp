#include "RadioGroup.h"

#include "AccessibleGroupBox.h"

#include <QButtonGroup>
#include <QDynamicPropertyChangeEvent>
#include <QGridLayout>
#include <QRadioButton>

#include <utility>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    InstallGroupBoxAccessibility(); // named by its own title, not by the group around it
    m_group = new QButtonGroup(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 4, 8, 4);
    m_grid->setVerticalSpacing(2);
    setProperty("Items", QStringList());
    // The operator's pick is whatever checks a button: a click, the keyboard, an accessibility tool's
    // toggle. The program's own checks (Check) set m_index first and are passed over here.
    QObject::connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == m_index) return;
        m_index = id;
        m_choiceChanged = true;
        Click();
    });
    // A choice is a button's click, which every way of clicking (mouse, Space, arrow keys, the accessible
    // press, QAbstractButton::click) announces by a press first and ends after the button's toggle.
    QObject::connect(m_group, &QButtonGroup::idPressed, this, [this](int) { m_choiceChanged = false; });
    QObject::connect(m_group, &QButtonGroup::idClicked, this, [this](int) {
        const bool changed = std::exchange(m_choiceChanged, false);
        Choose(changed);
    });
}

QStringList TRadioGroup::Items() const { return property("Items").toStringList(); }

void TRadioGroup::SetItems(const QStringList& items) { setProperty("Items", items); }

bool TRadioGroup::event(QEvent* e)
{
    if (e->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == "Items" && !m_rebuilding)
        Rebuild(false);
    return QGroupBox::event(e);
}

void TRadioGroup::Rebuild(bool relayout)
{
    m_rebuilding = true;
    const QStringList items = Items();
    const QList<QAbstractButton*> old = m_group->buttons();
    // Same count: only the texts change (a language switch keeps the buttons and the choice).
    if (!relayout && old.size() == items.size()) {
        for (int i = 0; i < items.size(); ++i)
            m_group->button(i)->setText(items[i]);
        m_rebuilding = false;
        return;
    }
    for (QAbstractButton* b : old) {
        m_group->removeButton(b);
        delete b;
    }
    const int cols = std::max(1, m_columns);
    const int rows = (static_cast<int>(items.size()) + cols - 1) / cols;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        m_grid->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    }
    if (m_index >= items.size()) m_index = -1;
    Check(m_index);
    m_rebuilding = false;
}

void TRadioGroup::SetColumns(int n)
{
    n = std::clamp(n, 1, 16);
    if (n == m_columns) return;
    m_columns = n;
    Rebuild(true);
}

void TRadioGroup::Check(int i)
{
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(m_group->id(b) == i);
    m_group->setExclusive(true);
}

void TRadioGroup::SetItemIndex(int i)
{
    if (i < -1 || i >= static_cast<int>(m_group->buttons().size())) i = -1;
    if (i == m_index) return;
    m_index = i;
    Check(i);
    Click();
}

void TRadioGroup::Click()
{
    if (OnClick) OnClick();
}

void TRadioGroup::ActOnEveryChoice(std::function<void()> handler)
{
    OnClick = handler;
    OnChoose = [handler = std::move(handler)](bool changed) {
        if (!changed) handler();
    };
}

void TRadioGroup::Choose(bool changed)
{
    if (OnChoose) OnChoose(changed);
}
