/*
 * Builds the frontend sheet of a module page from titled groups. NewGroup gives a box a
 * three-column grid, and each Add*Row helper creates one control, names it and passes it to
 * AddRow, which appends it as a new bottom row with a caption named after it. AddWideRow and
 * AddBERRow build on the same rows. ArrangeRows then moves finished widgets out of the sheet's
 * column into side-by-side rows. Latin1 and Bytes carry 8-bit texts between std::string and
 * QString.
 */
#include "TunerPageParts.h"

#include "FormRows.h"
#include "NumEdit.h"
#include "VAV_Controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace TunerPageParts {

namespace {

// Fixed width of every number and text edit made here; lamps keep their own size.
constexpr int kEditWidth = 110;

// Valid only for groups made by NewGroup, whose layout is the QGridLayout this cast expects.
QGridLayout* Grid(QGroupBox* group) { return static_cast<QGridLayout*>(group->layout()); }

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w, 0, Qt::AlignTop);
    // The trailing stretch takes the spare width, so the widgets stay packed at the left in the
    // given order.
    row->addStretch(1);
    return row;
}

} // namespace

QLabel* AddRow(QGroupBox* group, const QString& caption, const char* name, QWidget* control)
{
    // The row index is the current rowCount, so rows land in call order.
    QGridLayout* grid = Grid(group);
    control->setObjectName(name);
    // The caption's object name is the control's name plus "Label", e.g. "neBER" gives
    // "neBERLabel".
    return AddGridRow(grid, grid->rowCount(), NamedLabel(QString::fromLatin1(name) + "Label", caption, group), control,
                      Qt::AlignLeft);
}

QGroupBox* NewGroup(const QString& title, const char* name, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(12);
    // Only column 2 stretches, so spare width goes to that column and the columns before it keep
    // their natural size.
    grid->setColumnStretch(2, 1);
    return group;
}

TNMSNumEdit* AddNumRow(QGroupBox* group, const QString& caption, const char* name, int decimals, bool readOnly)
{
    auto* edit = new TNMSNumEdit(group);
    edit->SetDecimals(decimals);
    edit->setReadOnly(readOnly);
    edit->setFixedWidth(kEditWidth);
    AddRow(group, caption, name, edit);
    return edit;
}

TNumEdit* AddMeasuredRow(QGroupBox* group, const QString& caption, const char* name, int decimals)
{
    auto* edit = new TNumEdit(group);
    edit->SetDecimals(decimals);
    edit->setReadOnly(true);
    edit->setFixedWidth(kEditWidth);
    AddRow(group, caption, name, edit);
    return edit;
}

TNMSEdit* AddTextRow(QGroupBox* group, const QString& caption, const char* name)
{
    auto* edit = new TNMSEdit(group);
    edit->setReadOnly(true);
    edit->setFixedWidth(kEditWidth);
    AddRow(group, caption, name, edit);
    return edit;
}

TNMSAlarmLED* AddLampRow(QGroupBox* group, const QString& caption, const char* name)
{
    auto* lamp = new TNMSAlarmLED(group);
    AddRow(group, caption, name, lamp);
    return lamp;
}

void AddWideRow(QGroupBox* group, QWidget* widget)
{
    QGridLayout* grid = Grid(group);
    // A new bottom row spanning columns 0 to 2, so choices and check boxes sit under the caption
    // rows.
    grid->addWidget(widget, grid->rowCount(), 0, 1, 3);
}

TNMSNumEdit* AddBERRow(QGroupBox* group)
{
    TNMSNumEdit* edit = AddNumRow(group, "Bit Error Rate:", "neBER", 3, true);
    // Switched to scientific notation after AddNumRow has set three decimals and read-only.
    edit->SetNumberFormat(TNumberFormat::nfScientific);
    return edit;
}

TNMSRadioGroup* NewChoice(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                          int columns)
{
    auto* g = new TNMSRadioGroup(parent);
    g->setObjectName(name);
    g->setTitle(title);
    g->SetColumns(columns);
    g->SetItems(items);
    return g;
}

QString Latin1(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size())); }

std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

void ArrangeRows(QWidget* sheet, std::initializer_list<std::initializer_list<QWidget*>> rows)
{
    // The sheet's layout must be a QVBoxLayout; the cast does not check it.
    auto* column = static_cast<QVBoxLayout*>(sheet->layout());
    // Every listed widget is first taken out of the column, so none is left there after it has
    // been placed in its row layout.
    for (const auto& row : rows)
        for (QWidget* w : row) column->removeWidget(w);
    for (const auto& row : rows)
        if (row.size() > 0) column->addLayout(Row(row));
}

} // namespace TunerPageParts
