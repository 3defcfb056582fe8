#pragma once
// TAlignEdit: a plain edit whose text can be right-aligned or centred, and whose Enter and Escape press
// the window's default and cancel buttons.
#include "EditHelpers.h"

class TAlignEdit : public TEditBase {
public:
    explicit TAlignEdit(QWidget* parent = nullptr);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); }
};
