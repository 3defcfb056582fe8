#pragma once
// The window helpers of the general helper unit.
#include <string>

class QWidget;

// The folder "Data" the configuration and descriptor file dialogs start in: beside the program when
// the program's folder is writable, else beside the settings file.
std::string ProgramDataFolder();

// Clears the selection of an edit or combo box, then moves the focus away from it: to the container
// (a frame that takes focus) or, for a window or no container, to no control of that window (the
// active window when there is no container). Windows call it when the operator enters a read-only field.
void ResetSelectionAndFocus(QWidget* control, QWidget* container);

// Resets every changed parameter control among the children of container, searching children that are
// no parameter controls recursively (a parameter control's own children are not searched).
void ResetChangedControls(QWidget* container);
