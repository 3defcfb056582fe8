/*
 * Creates named caption labels and adds each beside its field to a form or grid layout, making the
 * caption the field's buddy before the row is added.
 */
#include "FormRows.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLabel* AddFormRow(QFormLayout* form, QLabel* caption, QWidget* field)
{
    caption->setBuddy(field);
    form->addRow(caption, field);
    return caption;
}

QLabel* AddFormRow(QFormLayout* form, const QString& captionName, const QString& text, QWidget* field)
{
    return AddFormRow(form, NamedLabel(captionName, text), field);
}

QLabel* AddGridRow(QGridLayout* grid, int row, QLabel* caption, QWidget* field, Qt::Alignment fieldAlignment,
                   int column)
{
    caption->setBuddy(field);
    grid->addWidget(caption, row, column);
    // The field goes one column right of the caption, e.g. column 2 puts the caption at 2 and the
    // field at 3.
    grid->addWidget(field, row, column + 1, fieldAlignment);
    return caption;
}
