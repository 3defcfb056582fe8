#pragma once
// The window helpers of the general helper unit.
class QWidget;

// Clears the selection of an edit or combo box, then moves the focus away from it: to the container
// (a frame that takes focus) or, for a window or no container, to no control of that window (the
// active window when there is no container). Windows call it when the operator enters a read-only field.
void ResetSelectionAndFocus(QWidget* control, QWidget* container);

// Resets every changed parameter control among the children of container, searching children that are
// no parameter controls recursively (a parameter control's own children are not searched).
void ResetChangedControls(QWidget* container);
