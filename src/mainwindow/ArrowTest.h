#pragma once
// The arrow test view: one check box per routing arrow of the main window, to show or hide it by hand.
#include <QWidget>

#include <map>
#include <string>

class QCheckBox;
class TMainForm;

class TArrowTestForm : public QWidget {
public:
    // A window of its own that acts on the main window; it frees itself when closed and is closed
    // with the main window.
    explicit TArrowTestForm(TMainForm* mainForm);

    // Every box takes the visibility of its arrow.
    void UpdateBoxes();
    QCheckBox* Box(const std::string& name) const;

private:
    TMainForm* m_main;
    std::map<std::string, QCheckBox*> m_boxes;  // by check box name
    std::map<QCheckBox*, std::string> m_arrowOf; // the arrow each box belongs to
};
