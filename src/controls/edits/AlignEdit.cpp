/*
 * Sets up the plain aligned edit, left-aligned and one text line high.
 */
#include "AlignEdit.h"

TAlignEdit::TAlignEdit(QWidget* parent) : TEditBase(parent, false)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    resize(100, sizeHint().height());
}
