#pragma once
// TRadioGroup: a group box of radio buttons made from a list of texts, in one or more columns, with
// the checked button's index as ItemIndex. Two notifications:
// - OnClick: every change of the checked button, the operator's (mouse, keyboard, accessibility action)
//   and the program's (another ItemIndex assigned);
// - OnChoose: every choice of an item by the operator (a click, Space on the focused button, an arrow key,
//   the accessible press action), whether it changes the checked button or takes the checked one again.
//   Its argument tells whether OnClick ran for this same choice; ActOnEveryChoice gives one handler to
//   both so that it acts once per choice.
//   The accessible toggle action only checks an unchecked button: it raises OnClick alone.
#include <QGroupBox>
#include <functional>

class QButtonGroup;
class QGridLayout;

class TRadioGroup : public QGroupBox {
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    // The item texts (also the dynamic property "Items", which the translations set).
    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const { return m_index; }
    void SetItemIndex(int i);
    int Columns() const { return m_columns; }
    void SetColumns(int n);
    QButtonGroup* Buttons() const { return m_group; }

    std::function<void()> OnClick;
    std::function<void(bool changed)> OnChoose;
    // Sets OnClick and OnChoose so that `handler` runs once for every change of the checked button and for
    // every choice of the checked one again.
    void ActOnEveryChoice(std::function<void()> handler);

protected:
    bool event(QEvent* e) override;
    // The click notification (user pick or ItemIndex change).
    virtual void Click();
    // The choice notification (the operator's choice of an item, changed or not).
    virtual void Choose(bool changed);

private:
    void Rebuild(bool relayout);
    void Check(int i);

    QButtonGroup* m_group;
    QGridLayout* m_grid;
    int m_index = -1;
    int m_columns = 1;
    bool m_rebuilding = false;
    bool m_choiceChanged = false; // the button pressed last has become the checked one since
};
