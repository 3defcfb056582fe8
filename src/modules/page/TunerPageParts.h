#pragma once
// The parts the module pages build their "Frontend" sheet from: titled groups of caption rows (a
// number edit, a text edit or a lamp per row), choices, and the arrangement of the sheet in rows.
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <string>

class QGroupBox;
class QLabel;
class QWidget;
class TNMSAlarmLED;
class TNMSEdit;
class TNMSNumEdit;
class TNumEdit;
class TNMSRadioGroup;

namespace TunerPageParts {

// A group box whose rows are a caption and a control.
QGroupBox* NewGroup(const QString& title, const char* name, QWidget* parent);
// A row of a caption and any control (named `name`, its caption `name` + "Label"); the caption.
QLabel* AddRow(QGroupBox* group, const QString& caption, const char* name, QWidget* control);
// A read-only number edit that is no parameter control (a measured value without changed mark).
TNumEdit* AddMeasuredRow(QGroupBox* group, const QString& caption, const char* name, int decimals);
// A number edit row; readOnly rows show measured values.
TNMSNumEdit* AddNumRow(QGroupBox* group, const QString& caption, const char* name, int decimals, bool readOnly);
TNMSEdit* AddTextRow(QGroupBox* group, const QString& caption, const char* name);
TNMSAlarmLED* AddLampRow(QGroupBox* group, const QString& caption, const char* name);
// A widget across both columns of the group (a choice under the rows).
void AddWideRow(QGroupBox* group, QWidget* widget);
// The measured bit error rate (scientific notation, three decimals).
TNMSNumEdit* AddBERRow(QGroupBox* group);
// A choice the operator writes (no choice until read) with its items in `columns` columns.
TNMSRadioGroup* NewChoice(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                          int columns);

// The module's texts are 8-bit: shown byte for byte, and kept so in the configuration block.
QString Latin1(const std::string& bytes);
std::string Bytes(const QString& text);

// Fills a sheet (whose layout is a column) with rows of widgets side by side, top-aligned, each row in
// the given order; a widget already in the column moves into its row, an empty row is left out.
void ArrangeRows(QWidget* sheet, std::initializer_list<std::initializer_list<QWidget*>> rows);

} // namespace TunerPageParts
