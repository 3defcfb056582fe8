/*
 * Builds a tool window with one check box per arrow definition of the main window. Toggling a box
 * shows or hides the arrow found under that box's arrow name. UpdateBoxes runs at construction and
 * on "Update", and copies each arrow's current visibility back into its box. One map finds boxes
 * by check-box name, the other finds the arrow name of each box.
 */
#include "ArrowTest.h"

#include "Arrow.h"
#include "MainFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

TArrowTestForm::TArrowTestForm(TMainForm* mainForm) : QWidget(mainForm, Qt::Window), m_main(mainForm)
{
    setObjectName("ArrowTestForm");
    setWindowTitle("ArrowTestForm");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(463, 652);
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    int i = 0;
    for (const auto& d : TMainForm::ArrowDefs()) {
        auto* box = new QCheckBox(d.Name, this);
        box->setObjectName(d.CheckBox);
        m_boxes[d.CheckBox] = box;
        m_arrowOf[box] = d.Name;
        // Fills columns of 17 rows. For example, box number 20 lands in row 3 of column 1.
        grid->addWidget(box, i % 17, i / 17);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            // A name with no arrow behind it leaves the box without effect.
            if (TArrow* a = m_main->Arrow(m_arrowOf[box])) a->setVisible(on);
        });
        ++i;
    }
    auto* update = new QPushButton("Update", this);
    update->setObjectName("btnUpdate");
    grid->addWidget(update, 17, 0, 1, 3);
    connect(update, &QPushButton::clicked, this, [this] { UpdateBoxes(); });
    UpdateBoxes();
}

void TArrowTestForm::UpdateBoxes()
{
    // isVisibleTo(parent) reads the arrow's own shown or hidden state, whether or not the main
    // window is visible. setChecked fires toggled, which only reapplies the same state.
    for (auto& [box, arrow] : m_arrowOf)
        if (TArrow* a = m_main->Arrow(arrow)) box->setChecked(a->isVisibleTo(a->parentWidget()));
}

QCheckBox* TArrowTestForm::Box(const std::string& name) const
{
    auto it = m_boxes.find(name);
    return it == m_boxes.end() ? nullptr : it->second;
}
