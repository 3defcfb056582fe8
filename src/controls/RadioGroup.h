#pragma once
// TRadioGroup: a group box of radio buttons made from a list of texts, in one or more columns, with
// the checked button's index as ItemIndex. OnClick runs when the operator picks a button (mouse,
// keyboard or accessibility action: every change of the checked button) and when the program assigns
// another ItemIndex.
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

protected:
    bool event(QEvent* e) override;
    // The click notification (user pick or ItemIndex change).
    virtual void Click();

private:
    void Rebuild(bool relayout);
    void Check(int i);

    QButtonGroup* m_group;
    QGridLayout* m_grid;
    int m_index = -1;
    int m_columns = 1;
    bool m_rebuilding = false;
};
