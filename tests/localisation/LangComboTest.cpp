// The language picker: items from a dispatcher or a component, its display records, drawing and item
// height, and weak links.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>

#include "FakeOwner.h"
#include "lcLangCombo.h"

namespace {

// Collects the item texts in order, so a test can compare the whole list with one expectation; an
// empty picker gives an empty list.
QStringList Texts(const QComboBox& c)
{
    QStringList t;
    for (int i = 0; i < c.count(); ++i) t << c.itemText(i);
    return t;
}

// Builds n default records, so each test sets only the fields it checks.
std::vector<TLanguageInfo> Infos(int n)
{
    std::vector<TLanguageInfo> v(static_cast<size_t>(n));
    return v;
}

TEST(LangCombo, InfosFollowTheLanguagesAndNamesAreShown)
{
    TlcLangDispatcher d;
    d.SetLangNames({"German", "English", "French"});
    // Each case passes a different number of records before the dispatcher is linked. The picker
    // must end with one record per dispatcher name (three) whether it got 1, 5, 3 or 0.
    struct {
        int infos;
        const char* firstName; // LanguageName of record 0
        QStringList texts;
    } cases[] = {
        {1, "", {"German", "English", "French"}},
        {5, "", {"German", "English", "French"}},
        {3, "Deutsch", {"Deutsch", "English", "French"}},
        {0, "", {"German", "English", "French"}},
    };
    for (const auto& c : cases) {
        TlcLangCombo combo;
        std::vector<TLanguageInfo> infos = Infos(c.infos);
        // With 0 records there is no record 0 to name, so only a non-empty vector gets a first
        // name.
        if (!infos.empty()) infos[0].LanguageName = c.firstName;
        combo.SetLanguageInfos(infos);
        combo.SetlcLangDispatcher(&d);
        EXPECT_EQ(combo.LanguageInfos().size(), 3u) << c.infos;
        // An empty LanguageName shows the dispatcher's name for that row. The third case's
        // "Deutsch" replaces "German".
        EXPECT_EQ(Texts(combo), c.texts) << c.infos;
        // Row 1 is never filled by the test. These are the values of a record nobody set, whether
        // it came from Infos or from the resize to three.
        EXPECT_EQ(combo.LanguageInfos()[1].FontName, "Tahoma");
        EXPECT_EQ(combo.LanguageInfos()[1].FontCharset, 1);
    }
}

TEST(LangCombo, InfosAreCopiedNotTaken)
{
    std::vector<TLanguageInfo> mine = Infos(2);
    mine[1].LanguageName = "Englisch";
    {
        TlcLangCombo combo;
        combo.SetLanguageInfos(mine);
        combo.SetLanguageInfos(mine); // a second time: no double ownership
        // Changing the caller's vector after the set must not reach the picker, so the picker
        // holds records of its own.
        mine[1].LanguageName = "changed";
        EXPECT_EQ(combo.LanguageInfos()[1].LanguageName, "Englisch");
    }
    EXPECT_EQ(mine[1].LanguageName, "changed"); // the caller's records outlive the picker
}

TEST(LangCombo, DispatcherWinsAndLoadedSelectsTheActiveLanguage)
{
    fake::TOwner owner("TSettingsForm", "SettingsForm");
    // The component on the fake owner is linked first, so its two names show until the dispatcher
    // is linked.
    TlcLang lang(&owner);
    lang.SetLangNames({"Eins", "Zwei"});
    TlcLangDispatcher d;
    d.SetLangNames({"German", "English", "French"});
    d.SetActiveLanguage(3);
    TlcLangCombo combo;
    combo.SetlcLang(&lang);
    EXPECT_EQ(Texts(combo), (QStringList{"Eins", "Zwei"}));
    // Linking a dispatcher while a component is linked replaces the items with the dispatcher's
    // names.
    combo.SetlcLangDispatcher(&d);
    EXPECT_EQ(Texts(combo), (QStringList{"German", "English", "French"}));
    // Active language 3 is one-based; Loaded selects it as index 2.
    combo.Loaded();
    EXPECT_EQ(combo.currentIndex(), 2);
    // Only the component: its active language.
    TlcLangCombo second;
    second.SetlcLang(&lang);
    // Set after linking but before Loaded: Loaded reads the active language at that moment, so
    // language 2 becomes index 1.
    lang.SetActiveLanguage(2);
    second.Loaded();
    EXPECT_EQ(second.currentIndex(), 1);
    // No link: no items, nothing selected.
    TlcLangCombo none;
    none.Loaded();
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.currentIndex(), -1);
}

TEST(LangCombo, FreedDispatcherLeavesTheItemsAndNoLink)
{
    TlcLangCombo combo;
    {
        TlcLangDispatcher d;
        d.SetLangNames({"German", "English"});
        // The dispatcher is destroyed at the end of this block while the picker lives on.
        combo.SetlcLangDispatcher(&d);
    }
    // The link is dropped when the dispatcher goes, while the items filled earlier stay.
    EXPECT_EQ(combo.lcLangDispatcher(), nullptr);
    EXPECT_EQ(Texts(combo), (QStringList{"German", "English"}));
    QImage img(200, 20, QImage::Format_RGB32);
    QPainter p(&img);
    combo.DrawItem(p, img.rect(), 1, false); // no name source any more: background only
    // Loaded with no link left clears the kept items and the selection.
    combo.Loaded();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(LangCombo, NamesShrinkingAfterFillItemsAreNotReadPast)
{
    TlcLangDispatcher d;
    d.SetLangNames({"German", "English", "French"});
    TlcLangCombo combo;
    combo.SetlcLangDispatcher(&d);
    // The names shrink to one after the picker was filled with three, so items 1 and 2 no longer
    // have a name behind them.
    d.SetLangNames({"German"}); // another translation file
    QImage img(200, 20, QImage::Format_RGB32);
    // Indices -1 to 4 cover: before the first item, the one name left, the two names removed, and
    // past the picker's count.
    for (int i = -1; i < 5; ++i) {
        img.fill(Qt::white);
        QPainter p(&img);
        combo.DrawItem(p, img.rect(), i, false);
    }
    d.SetActiveLanguage(1);
    // Loaded refills from the current names, leaving one item.
    combo.Loaded();
    EXPECT_EQ(combo.count(), 1);
}

TEST(LangCombo, DrawingAndItemHeight)
{
    TlcLangDispatcher d;
    d.SetLangNames({"German", "English"});
    TlcLangCombo combo;
    std::vector<TLanguageInfo> infos = Infos(2);
    // Only record 0 gets a flag, a solid red 20 by 12 image, so its pixels can be located in the
    // drawing.
    infos[0].FlagImage = QImage(20, 12, QImage::Format_RGB32);
    infos[0].FlagImage.fill(QColor(255, 0, 0));
    combo.SetLanguageInfos(infos);
    combo.SetlcLangDispatcher(&d);
    QImage img(200, 20, QImage::Format_RGB32);
    {
        QPainter p(&img);
        combo.DrawItem(p, img.rect(), 0, false);
    }
    EXPECT_EQ(QColor(img.pixel(1, 2)), QColor(255, 0, 0));   // the flag at (+1, +2)
    EXPECT_NE(QColor(img.pixel(0, 1)), QColor(255, 0, 0));
    // This is the flag's last pixel: 1 + 20 - 1 = 20 across, 2 + 12 - 1 = 13 down.
    EXPECT_EQ(QColor(img.pixel(20, 13)), QColor(255, 0, 0));
    // Columns 21 and 22 lie between the flag's end at x = 20 and the name at x = 23. On every row
    // they must keep the Base colour.
    bool textLeftOfName = false;
    const QColor base = combo.palette().color(QPalette::Base);
    for (int y = 0; y < 20; ++y)
        for (int x = 21; x < 23; ++x) textLeftOfName |= QColor(img.pixel(x, y)) != base;
    EXPECT_FALSE(textLeftOfName); // the name starts at +23
    // "H" of 13 pixels: items at least 16 pixels high; a higher item stays.
    for (int px = 6; px < 30; ++px) {
        QFont f;
        f.setPixelSize(px);
        if (QFontMetrics(f).height() != 13) continue;
        combo.setFont(f);
        // For this font a smaller requested height is raised to 16, and 20 is kept as it is.
        EXPECT_EQ(combo.MeasureItem(0), 16);
        EXPECT_EQ(combo.MeasureItem(20), 20);
        QStyleOptionViewItem opt;
        opt.initFrom(combo.view());
        // The view's delegate uses the same measure, so no row is drawn lower than 16.
        EXPECT_GE(combo.itemDelegate()->sizeHint(opt, combo.model()->index(0, 0)).height(), 16);
        // An assigned event measures instead.
        combo.OnMeasureItem = [](int index, int& height) { height = 40 + index; };
        // Index 1 gives 40 + 1 = 41, so the event replaces the built-in height.
        EXPECT_EQ(combo.itemDelegate()->sizeHint(opt, combo.model()->index(1, 0)).height(), 41);
        // One matching font is enough; returning skips the failure below.
        return;
    }
    FAIL() << "no font of 13 px height";
}

} // namespace
