#pragma once
// TAlignMaskEdit: a mask edit (Qt input-mask syntax) with an alignment. Enter and Escape press the
// window's default and cancel buttons like the other aligned edits.
#include <QLineEdit>

// The MAC-address fields: six pairs of hexadecimal digits, upper case, "-" between, "_" for blanks.
extern const char* const kMACAddressMask;

class TAlignMaskEdit : public QLineEdit {
public:
    explicit TAlignMaskEdit(QWidget* parent = nullptr);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); }
    QString EditMask() const { return inputMask(); }
    void SetEditMask(const QString& mask) { setInputMask(mask); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
