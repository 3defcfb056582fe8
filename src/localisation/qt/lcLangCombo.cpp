/*
 * Paints and sizes the picker's popup rows through a private delegate, which hands each row to the
 * combo's OnDrawItem or OnMeasureItem event when one is assigned, else to DrawItem or MeasureItem.
 * FillItems rebuilds the item texts from NameSource, which is the dispatcher's name list when one
 * is linked, else the component's, and it keeps m_infos exactly as long as that list. Loaded
 * refills the items and then selects the active language. Setting a link refills the items, but
 * changing info records only repaints, so the items' own texts stay as the last FillItems made
 * them.
 */
#include "lcLangCombo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class TLangComboDelegate : public QStyledItemDelegate {
public:
    explicit TLangComboDelegate(TlcLangCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        // Focus counts as selected, so the row under the keyboard cursor is drawn highlighted as
        // well.
        const bool selected = opt.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        // Save and restore keep the font and pen set by the drawing code from leaking into the
        // next row's painting.
        p->save();
        if (m_combo->OnDrawItem) m_combo->OnDrawItem(*p, opt.rect, index.row(), selected);
        else m_combo->DrawItem(*p, opt.rect, index.row(), selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        // Starts from the style's height. An OnMeasureItem event may change h in place; otherwise
        // MeasureItem can only raise it.
        QSize s = QStyledItemDelegate::sizeHint(opt, index);
        int h = s.height();
        if (m_combo->OnMeasureItem) m_combo->OnMeasureItem(index.row(), h);
        else h = m_combo->MeasureItem(h);
        s.setHeight(h);
        return s;
    }

private:
    TlcLangCombo* m_combo;
};

} // namespace

TlcLangCombo::TlcLangCombo(QWidget* parent) : QComboBox(parent)
{
    // The delegate is parented to the combo, so Qt deletes it together with the combo.
    setItemDelegate(new TLangComboDelegate(this));
}

TlcLangCombo::~TlcLangCombo() = default;

void TlcLangCombo::SetlcLang(TlcCustomLang* lang)
{
    m_lang.Reset(lang);
    FillItems();
}

void TlcLangCombo::SetlcLangDispatcher(TlcLangDispatcher* d)
{
    m_dispatcher.Reset(d);
    FillItems();
}

void TlcLangCombo::SetLanguageInfos(const std::vector<TLanguageInfo>& infos)
{
    // Passing LanguageInfos() back in would otherwise copy the vector onto itself.
    if (&infos == &m_infos) return;
    m_infos = infos;
    // The popup's viewport is repainted along with the box, because its rows are drawn from
    // m_infos.
    if (view()) view()->viewport()->update();
    update();
}

void TlcLangCombo::SetLanguageInfo(int index, const TLanguageInfo& info)
{
    if (index < 0 || index >= static_cast<int>(m_infos.size())) return;
    m_infos[static_cast<size_t>(index)] = info;
    if (view()) view()->viewport()->update();
    update();
}

const TStringVec* TlcLangCombo::NameSource() const
{
    // A linked dispatcher takes precedence over the component; with neither linked, the result is
    // nullptr and FillItems leaves the list empty.
    if (TlcLangDispatcher* d = m_dispatcher.Get()) return &d->LangNames();
    if (TlcCustomLang* l = m_lang.Get()) return &l->LangNames();
    return nullptr;
}

void TlcLangCombo::FillItems()
{
    // Blocking signals stops clear and addItem from emitting index-change signals at every step of
    // the rebuild.
    const QSignalBlocker block(this);
    clear();
    const TStringVec* names = NameSource();
    if (!names) return;
    // Resize keeps the records of languages that remain, adds default ones (Tahoma, no flag, empty
    // name) for new languages, and drops any surplus.
    m_infos.resize(names->size());
    for (size_t i = 0; i < names->size(); ++i) {
        const TLanguageInfo& info = m_infos[i];
        addItem(info.LanguageName.isEmpty() ? QString::fromStdString((*names)[i]) : info.LanguageName);
    }
    // Loaded sets m_loading so this repaint is skipped, because its setCurrentIndex follows.
    if (!m_loading) update();
}

void TlcLangCombo::Loaded()
{
    m_loading = true;
    FillItems();
    m_loading = false;
    // Active languages are 1-based, so active 3 selects item 2, while 0 selects nothing.
    int active = 0;
    if (TlcLangDispatcher* d = m_dispatcher.Get()) active = d->ActiveLanguage();
    else if (TlcCustomLang* l = m_lang.Get()) active = l->ActiveLanguage();
    // A language outside the items selects nothing.
    setCurrentIndex(active >= 1 && active <= count() ? active - 1 : -1);
}

void TlcLangCombo::DrawItem(QPainter& p, const QRect& r, int index, bool selected) const
{
    // The background is filled before the index check, so a row without a record is drawn blank.
    p.fillRect(r, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
    if (index < 0 || index >= static_cast<int>(m_infos.size())) return;
    const TLanguageInfo& info = m_infos[static_cast<size_t>(index)];
    QFont f = font();
    // Only the family changes; the size and style come from the combo's own font.
    f.setFamily(info.FontName);
    p.setFont(f);
    // The flag is drawn at its natural size, and the text always starts 23 pixels in.
    if (!info.FlagImage.isNull()) p.drawImage(QPoint(r.left() + 1, r.top() + 2), info.FlagImage);
    QString text = info.LanguageName;
    if (text.isEmpty()) {
        // The list of names can have shrunk since the items were made (another translation file).
        const TStringVec* names = NameSource();
        if (names && static_cast<size_t>(index) < names->size())
            text = QString::fromStdString((*names)[static_cast<size_t>(index)]);
    }
    p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(QRect(r.left() + 23, r.top() + 1, std::max(0, r.width() - 23), r.height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The result is never below the style's height: a style height of 16 with a font height of 13
// gives max(16, 16) = 16.
int TlcLangCombo::MeasureItem(int height) const
{
    // The height of the text "H" in the picker's font: the font's height.
    return std::max(height, QFontMetrics(font()).height() + 3);
}
