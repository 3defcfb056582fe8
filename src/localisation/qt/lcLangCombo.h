#pragma once
// The language picker: a drop-down list of the languages a dispatcher (preferred) or a language
// component knows, each item drawn with an optional flag picture at (+1, +2) and the language's name
// at (+23, +1) in a font of its own. The picker only lists; the settings dialog makes the chosen item
// the active language.
//
// Qt has no font character sets: FontCharset is kept and stored, drawing relies on Qt's font fallback.
#include <QComboBox>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "lcComp.h"

class QPainter;

struct TLanguageInfo {
    int FontCharset = DEFAULT_CHARSET;
    QString FontName = "Tahoma";
    QImage FlagImage;
    QString LanguageName; // empty: the linked component's name of the language
};

class TlcLangCombo : public QComboBox {
public:
    explicit TlcLangCombo(QWidget* parent = nullptr);
    ~TlcLangCombo() override;

    // Links are weak: a destroyed component or dispatcher reads as none; the items stay.
    TlcCustomLang* lcLang() const { return m_lang.Get(); }
    void SetlcLang(TlcCustomLang* lang);
    TlcLangDispatcher* lcLangDispatcher() const { return m_dispatcher.Get(); }
    void SetlcLangDispatcher(TlcLangDispatcher* d);

    // Owned by the picker; one record per language after FillItems.
    const std::vector<TLanguageInfo>& LanguageInfos() const { return m_infos; }
    // Copies the records (the caller keeps its own), then redraws.
    void SetLanguageInfos(const std::vector<TLanguageInfo>& infos);
    // Changes one record and redraws (index beyond the list: nothing).
    void SetLanguageInfo(int index, const TLanguageInfo& info);

    // Rebuilds the items: LanguageInfos made as long as the name list, texts = LanguageName or name.
    void FillItems();
    // After the window is built: FillItems and select the active language (clamped to the items).
    void Loaded();

    // Item drawing and height (the popup's delegate calls these); an assigned event does the work
    // instead.
    void DrawItem(QPainter& p, const QRect& r, int index, bool selected) const;
    int MeasureItem(int height) const;
    std::function<void(QPainter& p, const QRect& r, int index, bool selected)> OnDrawItem;
    std::function<void(int index, int& height)> OnMeasureItem;

private:
    const TStringVec* NameSource() const;

    TLcWeak<TlcCustomLang> m_lang;
    TLcWeak<TlcLangDispatcher> m_dispatcher;
    std::vector<TLanguageInfo> m_infos;
    bool m_loading = false;
};
