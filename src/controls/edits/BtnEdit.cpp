/*
 * Builds an edit with a square tool button inside its right edge, showing "..." or a picture cut
 * from a strip of up to four images. SetStyle, SetGlyph and SetNumGlyphs store the picture and
 * call ApplyGlyph to rebuild the icon. Layout keeps the button square at the edit's height and
 * reserves that width as the text's right margin.
 */
#include "BtnEdit.h"

#include <QDynamicPropertyChangeEvent>
#include <QToolButton>

#include "ControlPictures.h"

namespace {
const char* FaceName(TButtonEditStyle s)
{
    // Built-in styles map to picture names; stEdit and stCustom give null, meaning no stock
    // picture.
    switch (s) {
    case TButtonEditStyle::stOpen: return "bmOPEN";
    case TButtonEditStyle::stSave: return "bmSAVE";
    case TButtonEditStyle::stPath: return "bmPATH";
    case TButtonEditStyle::stPlus: return "bmPLUS";
    case TButtonEditStyle::stMinus: return "bmMINUS";
    case TButtonEditStyle::stArrow: return "bmARROW";
    case TButtonEditStyle::stCheck: return "bmCHECK";
    default: return nullptr;
    }
}
} // namespace

TButtonEdit::TButtonEdit(QWidget* parent) : TEditBase(parent, false)
{
    SelectOnClick = false;
    m_button = new QToolButton(this);
    m_button->setCursor(Qt::ArrowCursor);
    // The button takes no focus, so clicking it leaves the caret in the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setText(QStringLiteral("..."));
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Set only after m_button exists, because event() updates the button's tooltip whenever this
    // property changes.
    setProperty("HintBtn", QString());
    QObject::connect(m_button, &QToolButton::clicked, this, [this] {
        if (OnBtnClick) OnBtnClick();
    });
    QObject::connect(m_button, &QToolButton::pressed, this, [this] {
        // While held down, a strip of three or more images shows its third image; release restores
        // the normal icon.
        if (m_numGlyphs >= 3 && !m_glyph.isNull()) m_button->setIcon(QIcon(Part(2)));
    });
    QObject::connect(m_button, &QToolButton::released, this, [this] { ApplyGlyph(); });
    Layout();
}

QString TButtonEdit::HintBtn() const { return property("HintBtn").toString(); }

void TButtonEdit::SetHintBtn(const QString& hint) { setProperty("HintBtn", hint); }

bool TButtonEdit::event(QEvent* e)
{
    if (e->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == "HintBtn")
        m_button->setToolTip(HintBtn());
    return TEditBase::event(e);
}

void TButtonEdit::SetStyle(TButtonEditStyle s)
{
    if (s == m_style) return;
    m_style = s;
    m_glyph = QPixmap();
    m_button->setIcon(QIcon());
    m_button->setText(QString());
    if (s == TButtonEditStyle::stEdit) {
        m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_button->setText(QStringLiteral("..."));
    } else if (const char* face = FaceName(s)) {
        // Stock pictures are single images, so the count goes back to 1.
        m_numGlyphs = 1;
        m_glyph = ControlPicture(QLatin1String(face));
        m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        ApplyGlyph();
    } else {
        // stCustom shows no picture until SetGlyph supplies one.
        m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    m_button->update();
}

void TButtonEdit::SetGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    if (!glyph.isNull()) m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ApplyGlyph();
}

bool TButtonEdit::SetNumGlyphs(int n)
{
    if (n < 1 || n > 4) return false;
    m_numGlyphs = n;
    ApplyGlyph();
    return true;
}

QPixmap TButtonEdit::Part(int i) const
{
    if (m_glyph.isNull() || m_numGlyphs <= 1) return m_glyph;
    // Images are equal slices of the strip's width: a 64-pixel strip of 4 gives 16-pixel parts,
    // with part 2 starting at x 32.
    const int w = m_glyph.width() / m_numGlyphs;
    return m_glyph.copy(i * w, 0, w, m_glyph.height());
}

void TButtonEdit::ApplyGlyph()
{
    if (m_glyph.isNull()) {
        m_button->setIcon(QIcon());
        return;
    }
    QIcon icon;
    icon.addPixmap(Part(0), QIcon::Normal);
    if (m_numGlyphs >= 2) icon.addPixmap(Part(1), QIcon::Disabled);
    m_button->setIcon(icon);
    m_button->setIconSize(Part(0).size());
}

void TButtonEdit::Layout()
{
    const int side = height();
    m_button->setGeometry(width() - side, 0, side, side);
    // The margin keeps the text from running under the button.
    setTextMargins(0, 0, side, 0);
}

void TButtonEdit::resizeEvent(QResizeEvent* e)
{
    TEditBase::resizeEvent(e);
    Layout();
}
