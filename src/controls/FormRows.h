#pragma once
// Captioned rows of forms. A caption is a label with a name of its own (the language finds it by that
// name) and the buddy of its field: the caption's access key focuses the field, and assistive
// technology names the field by the caption's text without its "&" marks. The name is looked up from
// the label whenever it is asked for, so it follows every change of the caption, a language switch
// included. (Qt names a combo box by its choice on Linux and points to the caption through the label
// relation instead.)
#include <QString>
#include <Qt>

class QFormLayout;
class QGridLayout;
class QLabel;
class QWidget;

// A label named `name` showing `text`.
QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent = nullptr);

// A row of `form`: the caption and its field. Returns the caption.
QLabel* AddFormRow(QFormLayout* form, QLabel* caption, QWidget* field);
QLabel* AddFormRow(QFormLayout* form, const QString& captionName, const QString& text, QWidget* field);

// A caption in `column` of a grid's `row` and its field in the next column (aligned by `fieldAlignment`).
// Returns the caption.
QLabel* AddGridRow(QGridLayout* grid, int row, QLabel* caption, QWidget* field, Qt::Alignment fieldAlignment = {},
                   int column = 0);
