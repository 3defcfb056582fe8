/*
 * Writes the active language's texts into a language component's owner. ApplyLanguageTo first
 * picks a charset, then handles the row lists one by one: captions, hints, display labels, fonts,
 * multi-line lists, other strings, locales and collections. For each list, PruneRows moves rows
 * that name no existing target to HoldingList, and ApplyRow or ApplyCollections writes what
 * remains through the property interfaces. RowColumnText picks a row's text for the active
 * language and applies the fallbacks the component's settings allow. ListForChange limits a pass
 * to one list, and -1 means all of them. An exception from one row is swallowed, so the rows after
 * it still apply.
 */
#include "lcApply.h"

#include <filesystem>

#include "MemIni.h"
#include "lcComp.h"

namespace {

bool InList(const TStringVec& list, const std::string& name)
{
    // Names are compared without regard to letter case.
    for (const auto& s : list)
        if (AnsiSameText(s, name)) return true;
    return false;
}

std::string TrimCtl(const std::string& s)
{
    // Strips every byte at or below a blank, control bytes included, from both ends.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string ExpandFileName(const std::string& text)
{
    // Backslashes become slashes before the path is made absolute and normalised. On an error the
    // text comes back unchanged.
    std::string p = ReplaceByte(text, '\\', '/');
    std::error_code ec;
    auto abs = std::filesystem::absolute(std::filesystem::path(p), ec);
    if (ec) return text;
    return abs.lexically_normal().string();
}

// Whether a component is a control whose font follows its parent.
bool ParentFontControl(ILcComponent* c)
{
    if (!c || !c->IsControl()) return false;
    std::string v;
    // ParentFont is read as text and counts only when it is "True".
    return c->GetPropText("ParentFont", v) && AnsiSameText(v, "True");
}

bool Readable(ILcObject* obj, const std::string& name, TLcPropInfo& info)
{
    // A property must be both readable and writable to be translated.
    return FindPropInfo(obj, name, info) && info.CanRead && info.CanWrite;
}

// Current lines of a string list in row bytes.
TStringVec LinesOf(TlcCustomLang& lang, ILcStrings& s)
{
    TStringVec lines;
    const int n = s.Count();
    // Lines are turned into row bytes, so they compare directly with row text.
    for (int i = 0; i < n; ++i) lines.push_back(lang.Utf8ToRow(s.Get(i)));
    return lines;
}

void RefillFromRow(TlcCustomLang& lang, ILcStrings& s, const TStringVec& rowLines)
{
    TStringVec utf;
    for (const auto& l : rowLines) utf.push_back(lang.RowToUtf8(l));
    RefillStrings(s, utf);
}

void ApplyExtended(TlcCustomLang& lang)
{
    const char d = lang.LangDelim();
    const int al = lang.ActiveLanguage();
    for (int i = 0; i < lang.ExtendedTranslations.Count(); ++i) {
        const TlcExtendedItem item = lang.ExtendedTranslations.Items(i);
        // Values carry no key: the text of language k is field k-1, counted from the first byte.
        auto field = [&](int k) -> std::string {
            if (k < 1) return {};
            // For example, Values "Hallo|Hello|" with k=2 gives the probe "x|Hallo|Hello|", whose
            // field 2 is "Hello".
            const std::string probe = std::string("x") + d + item.Values; // a dummy key in front
            return DelimitedField(probe, d, k);
        };
        std::string text = field(al);
        // The fallbacks run in the same order as in RowColumnText.
        if (lang.UseDefaultLanguage && text.empty() && al != lang.DefaultLanguage()) text = field(lang.DefaultLanguage());
        if (text.empty() && lang.TestModeActive() && al > 1) text = TestModeTransform(*lang.TestModeInfo(), field(1));
        if (text.empty() && lang.TranslateType == ttGetDefault) text = field(1);
        if (!text.empty()) {
            try {
                // An item that throws is skipped, and the items after it are still applied.
                lang.SetExtendedValue(item.Identifier, text);
            } catch (...) {
            }
        }
    }
}

void ApplyLocaleRow(TlcCustomLang& lang, const std::string& key, const std::string& text)
{
    // An empty text keeps the current setting. The separator keys take only the text's first byte.
    if (text.empty()) return;
    TLcFormatSettings& fs = LcFormatSettings();
    auto fill = [&](TStringVec& names, size_t max) {
        const TStringVec items = ParseCommaText(text);
        // Items beyond the list's limit or beyond its current size are ignored. Names with no item
        // keep their current value.
        for (size_t i = 0; i < items.size() && i < max && i < names.size(); ++i) names[i] = items[i];
    };
    (void)lang;
    if (key == "Currency String") fs.CurrencyString = text;
    else if (key == "Thousand Separator") fs.ThousandSeparator = text[0];
    else if (key == "Decimal Separator") fs.DecimalSeparator = text[0];
    else if (key == "Date Separator") fs.DateSeparator = text[0];
    else if (key == "Time Separator") fs.TimeSeparator = text[0];
    else if (key == "Short Date Format") fs.ShortDateFormat = text;
    else if (key == "Long Date Format") fs.LongDateFormat = text;
    else if (key == "Time AM String") fs.TimeAMString = text;
    else if (key == "Time PM String") fs.TimePMString = text;
    else if (key == "Short Time Format") fs.ShortTimeFormat = text;
    else if (key == "Long Time Format") fs.LongTimeFormat = text;
    else if (key == "Short Month Names") fill(fs.ShortMonthNames, 12);
    else if (key == "Long Month Names") fill(fs.LongMonthNames, 12);
    else if (key == "Short Day Names") fill(fs.ShortDayNames, 7);
    else if (key == "Long Day Names") fill(fs.LongDayNames, 7);
}

void ApplyRow(TlcCustomLang& lang, int kind, const std::string& row)
{
    ILcOwner* owner = lang.Owner();
    const char d = lang.LangDelim();
    std::string comp, prop, sub;
    const std::string key = TextBefore(row, d);
    // The key is "Comp.Prop" or "Comp.Prop.Sub", split at its first two dots, so any further dots
    // stay in Sub. Other kinds take the whole key as the component and the property from the kind.
    if (kind == stMultiLines || kind == stOtherStrings) {
        const size_t dot = key.find('.');
        if (dot == std::string::npos) return;
        comp = key.substr(0, dot);
        const std::string path = key.substr(dot + 1);
        const size_t dot2 = path.find('.');
        if (dot2 == std::string::npos) prop = path;
        else {
            prop = path.substr(0, dot2);
            sub = path.substr(dot2 + 1);
        }
    } else {
        comp = key;
        prop = StringsTypeProperty(kind);
    }
    if (InList(lang.DoNotTranslate, comp)) return;
    // Excluded properties stay untouched also when a translation file brings rows for them.
    if ((kind == stMultiLines || kind == stOtherStrings) && lang.ExcludedProperty(comp, prop)) return;
    // Font, locale and charset rows get no test-mode text; they rely only on the other fallbacks.
    const bool allowTest = kind != stFonts && kind != stLocales && kind != stCharSets;
    const std::string text = RowColumnText(lang, row, allowTest);
    // A locale row's key names a format setting, not a component, so it is handled before any
    // component lookup.
    if (kind == stLocales) {
        ApplyLocaleRow(lang, key, text);
        return;
    }
    ILcComponent* target = owner->FindComponent(comp);
    if (!target) {
        // A key equal to the owner's class name or its name addresses the owner itself.
        if (AnsiSameText(comp, owner->ClassName()) || AnsiSameText(comp, owner->Name())) target = owner;
        else return;
    }
    TLcPropInfo info;
    if (!Readable(target, prop, info)) return;

    if (kind == stFonts) {
        ILcObject* fo = target->GetObjectProp(prop);
        ILcFont* font = fo ? fo->AsFont() : nullptr;
        if (!font) return;
        const bool parentFont = ParentFontControl(target);
        // The charset comes from the CharSets row of the same component. A control whose font
        // follows its parent gets neither charset nor name.
        const int cs = CharsetByName(lang.RowValue(lang.CharSets, comp, lang.ActiveLanguage()), true);
        if (cs >= 0 && !parentFont) font->SetCharset(cs);
        if (!text.empty() && !parentFont) {
            font->SetName(lang.RowToUtf8(text));
            target->ObjectPropChanged(prop);
        }
        return;
    }
    if (kind == stMultiLines) {
        ILcObject* obj = target->GetObjectProp(prop);
        if (!obj) return;
        if (!sub.empty()) {
            ILcObject* so = obj->GetObjectProp(sub);
            ILcStrings* s = so ? so->AsStrings() : nullptr;
            // Comparing with the current comma text keeps an unchanged list from being refilled.
            if (s && !text.empty() && text != GetCommaText(LinesOf(lang, *s))) RefillFromRow(lang, *s, ParseCommaText(text));
            return;
        }
        ILcStrings* s = obj->AsStrings();
        if (!s || text.empty() || text == GetCommaText(LinesOf(lang, *s))) return;
        std::string itemIndex, wordWrap;
        // The ItemIndex is saved before the refill and set again afterwards. WordWrap is switched
        // off for the refill and back on after it.
        const bool keepIndex = target->IsControl() && target->GetPropText("ItemIndex", itemIndex);
        const bool wrapped = target->GetPropText("WordWrap", wordWrap) && AnsiSameText(wordWrap, "True");
        if (wrapped) target->SetPropText("WordWrap", "False");
        RefillFromRow(lang, *s, ParseCommaText(text));
        if (keepIndex) target->SetPropText("ItemIndex", itemIndex);
        if (wrapped) target->SetPropText("WordWrap", "True");
        return;
    }
    if (kind == stOtherStrings && !sub.empty()) {
        ILcObject* obj = target->GetObjectProp(prop);
        if (!obj || text.empty()) return;
        std::string cur;
        // The sub-property is read and written on the object the property holds, not on the
        // component.
        lang.GetPropTextOf(obj, sub, cur);
        if (text != cur) lang.SetPropTextOf(obj, sub, text);
        return;
    }
    // Captions, Hints, DisplayLabels and OtherStrings without sub-property.
    if (text.empty() || !IsStringKind(info.Kind)) return;
    std::string cur;
    lang.GetPropTextOf(target, prop, cur);
    // An equal text is not written again.
    if (text == cur) return;
    // A display-label or other-string text with ".." or ".\" is skipped when its absolute form
    // already equals the current value. Captions and hints of a component with an action are left
    // alone unless OverrideActions is set.
    if (kind == stDisplayLabels || kind == stOtherStrings) {
        if ((text.find("..") != std::string::npos || text.find(".\\") != std::string::npos) &&
            ExpandFileName(text) == cur)
            return;
    } else if (!lang.OverrideActions && target->HasActionAssigned()) {
        return;
    }
    lang.SetPropTextOf(target, prop, text);
}

// Keys have the form "Comp.Coll[i].Prop[.Sub]" or "Comp.Obj.Coll[i].Prop[.Sub]". Rows with a
// malformed or excluded key stay in the list untouched. Rows whose collection, item or property
// does not exist are erased from the list.
void ApplyCollections(TlcCustomLang& lang, TStringVec& list)
{
    ILcOwner* owner = lang.Owner();
    const char d = lang.LangDelim();
    size_t i = 0;
    // Every pass either deletes a row or advances: bounded by the list's size.
    while (i < list.size()) {
        const std::string row = list[i];
        const std::string key = TextBefore(row, d);
        bool del = false;
        try {
            const size_t dot = key.find('.');
            const size_t br = key.find('[');
            const size_t close = key.find(']');
            const std::string comp = key.substr(0, dot);
            // The key needs a ".", then a "[" after it, then a "]" after that.
            if (InList(lang.DoNotTranslate, comp) || dot == std::string::npos || br == std::string::npos ||
                close == std::string::npos || br < dot || close < br) {
                ++i;
                continue;
            }
            // For example, "Grid.Columns[2].Title.Caption" gives comp Grid, collection Columns,
            // index 2, item property Title and sub-property Caption.
            std::string collPath = key.substr(dot + 1, br - dot - 1);
            std::string objProp;
            const size_t cdot = collPath.find('.');
            if (cdot != std::string::npos) {
                objProp = collPath.substr(0, cdot);
                collPath = collPath.substr(cdot + 1);
            }
            int idx = -1;
            const bool idxOk = TryStrToInt(key.substr(br + 1, close - br - 1), idx);
            // Text after "]" counts only when it has at least one byte; a leading dot is removed.
            std::string itemProp = close + 2 <= key.size() ? key.substr(close + 1) : std::string();
            if (!itemProp.empty() && itemProp[0] == '.') itemProp = itemProp.substr(1);
            std::string itemSub;
            const size_t idot = itemProp.find('.');
            if (idot != std::string::npos) {
                itemSub = itemProp.substr(idot + 1);
                itemProp = itemProp.substr(0, idot);
            }
            const std::string text = RowColumnText(lang, row, true);
            ILcComponent* target = owner->FindComponent(comp);
            if (!target || !idxOk || lang.ExcludedProperty(comp, collPath) || lang.ExcludedProperty(comp, itemProp)) {
                ++i;
                continue;
            }
            ILcObject* container = target;
            if (!objProp.empty()) container = target->GetObjectProp(objProp);
            ILcObject* collObj = container ? container->GetObjectProp(collPath) : nullptr;
            ILcCollection* coll = collObj ? collObj->AsCollection() : nullptr;
            // A missing collection or an index outside 0..Count-1 gets the row erased.
            if (!coll || idx < 0 || idx >= coll->Count()) {
                del = true;
            } else {
                ILcObject* item = coll->Item(idx);
                TLcPropInfo info;
                if (!item || !FindPropInfo(item, itemProp, info)) {
                    del = true;
                } else if (!itemSub.empty()) {
                    ILcObject* o = (info.CanRead && info.CanWrite) ? item->GetObjectProp(itemProp) : nullptr;
                    TLcPropInfo subInfo;
                    if (!o || !FindPropInfo(o, itemSub, subInfo)) {
                        del = true;
                    } else if (!text.empty()) {
                        std::string cur;
                        lang.GetPropTextOf(o, itemSub, cur);
                        if (cur != text) lang.SetPropTextOf(o, itemSub, text);
                    }
                } else if (info.Kind == TTypeKind::tkClass) {
                    ILcObject* o = item->GetObjectProp(itemProp);
                    if (!o) {
                        del = true;
                    } else if (ILcStrings* s = o->AsStrings()) {
                        // A string list held by an item property is joined and split at line
                        // breaks, not as comma text.
                        if (!text.empty() && text != JoinLines(LinesOf(lang, *s))) RefillFromRow(lang, *s, SplitLines(text));
                    }
                } else if (!info.CanRead || !info.CanWrite) {
                    del = true;
                } else if (!text.empty()) {
                    std::string cur;
                    lang.GetPropTextOf(item, itemProp, cur);
                    if (cur != text) lang.SetPropTextOf(item, itemProp, text);
                }
            }
        } catch (...) {
        }
        // After an erase, i stays put because the next row has moved into it.
        if (del) list.erase(list.begin() + static_cast<long>(i));
        else ++i;
    }
}

void ApplyList(TlcCustomLang& lang, TStringVec& list, int kind)
{
    // Rows pruned here are gone before either path runs, so collections are pruned as well.
    PruneRows(lang, list, kind);
    if (list.empty()) return;
    if (kind == stCollections) {
        ApplyCollections(lang, list);
        return;
    }
    ILcOwner* owner = lang.Owner();
    size_t start = 0;
    // The first row is skipped when it contains the form's class name followed by the delimiter.
    // ApplyOwnerRow and ApplyOwnerFont handle that row.
    if ((kind == stCaptions || kind == stHints || kind == stFonts) && owner->IsForm() &&
        !InList(lang.DoNotTranslate, owner->ClassName()) &&
        list[0].find(owner->ClassName() + lang.LangDelim()) != std::string::npos)
        start = 1;
    for (size_t i = start; i < list.size(); ++i) {
        // One row's exception is discarded, so the rest of the list still applies.
        const std::string row = list[i]; // a copy: handlers must not invalidate it
        try {
            ApplyRow(lang, kind, row);
        } catch (...) {
        }
    }
}

void ApplyOwnerRow(TlcCustomLang& lang, TStringVec& list, const char* prop)
{
    ILcOwner* owner = lang.Owner();
    const std::string cls = owner->ClassName();
    // Only the first row is used, and only when its key is the owner's class name.
    // SmartExcludeProps can exclude it as "Class.Caption" or "Class.Hint".
    if (list.empty() || InList(lang.DoNotTranslate, cls) || InList(lang.SmartExcludeProps, cls + "." + prop) ||
        !HasStringProperty(owner, prop) || !AnsiSameText(TextBefore(list[0], lang.LangDelim()), cls))
        return;
    const std::string text = RowColumnText(lang, list[0], true);
    if (text.empty()) return;
    // An owner with an action assigned keeps its text unless OverrideActions is set.
    if (!lang.OverrideActions && HasClassProperty(owner, "Action", std::string()) && owner->HasActionAssigned()) return;
    lang.SetPropTextOf(owner, prop, text);
}

void ApplyOwnerFont(TlcCustomLang& lang)
{
    ILcOwner* owner = lang.Owner();
    const std::string cls = owner->ClassName();
    const char d = lang.LangDelim();
    if (lang.Fonts.empty() || InList(lang.DoNotTranslate, cls) || InList(lang.SmartExcludeProps, cls + ".Font") ||
        !HasClassProperty(owner, "Font", "TFont") || !AnsiSameText(TextBefore(lang.Fonts[0], d), cls))
        return;
    ILcObject* fo = owner->GetObjectProp("Font");
    ILcFont* font = fo ? fo->AsFont() : nullptr;
    if (!font) return;
    // The name falls back only to the first language, and only under ttGetDefault; there is no
    // default-language or test-mode step.
    std::string text = DelimitedField(lang.Fonts[0], d, lang.ActiveLanguage());
    if (text.empty() && lang.TranslateType == ttGetDefault) text = DelimitedField(lang.Fonts[0], d, 1);
    if (!text.empty()) {
        font->SetName(lang.RowToUtf8(text));
        owner->ObjectPropChanged("Font");
    }
    // The charset is applied even when no font name was found.
    const int cs = CharsetByName(lang.RowValue(lang.CharSets, cls, lang.ActiveLanguage()), false);
    if (cs >= 0) {
        font->SetCharset(cs);
        owner->ObjectPropChanged("Font");
    }
}

} // namespace

std::string RowColumnText(TlcCustomLang& lang, const std::string& row, bool allowTestMode)
{
    const char d = lang.LangDelim();
    const int al = lang.ActiveLanguage();
    // Fallbacks in order: the active language, then the default language if UseDefaultLanguage is
    // set, then test mode applied to the first language, then the first language under
    // ttGetDefault. For example, "lbl|Hallo||" with language 2 active and default 1 gives "Hallo".
    // An empty result leaves the target unchanged.
    std::string text = DelimitedField(row, d, al);
    if (lang.UseDefaultLanguage && text.empty() && al != lang.DefaultLanguage())
        text = DelimitedField(row, d, lang.DefaultLanguage());
    if (allowTestMode && text.empty() && al > 1 && lang.TestModeActive())
        text = TestModeTransform(*lang.TestModeInfo(), DelimitedField(row, d, 1));
    if (text.empty() && lang.TranslateType == ttGetDefault) text = DelimitedField(row, d, 1);
    return text;
}

void RefillStrings(ILcStrings& target, const TStringVec& lines)
{
    const bool sorted = target.Sorted();
    // Sorting is switched off so that Put and Add keep each line at its index. It is switched back
    // on afterwards.
    if (sorted) target.SetSorted(false);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (static_cast<int>(i) < target.Count()) target.Put(static_cast<int>(i), lines[i]);
        else target.Add(lines[i]);
    }
    // Bounded: each pass removes one line.
    for (int n = target.Count(); n > static_cast<int>(lines.size()); --n) target.Delete(n - 1);
    if (sorted) target.SetSorted(true);
}

void DetermineCurrentCharset(TlcCustomLang& lang)
{
    // The charset stays DEFAULT_CHARSET when no usable name is found.
    lang.CurrentCharset = DEFAULT_CHARSET;
    std::string name = lang.RowValue(lang.CharSets, lang.OwnerClassName(), lang.ActiveLanguage());
    // Without a row for the owner's class, the FontHolder's row is used.
    if (name.empty() && lang.FontHolder) {
        TlcCustomLang* h = lang.FontHolder;
        name = h->RowValue(h->CharSets, h->OwnerClassName(), lang.ActiveLanguage());
    }
    // The FontHolder is chosen only after the lookup above, so the choice takes effect from the
    // next call. It is the last dispatcher item other than this one whose owner is a form.
    if (!lang.FontHolder && lang.LangDispatcher()) {
        TlcLangDispatcher* disp = lang.LangDispatcher();
        for (int i = disp->Count() - 1; i >= 0; --i) {
            TlcCustomLang* c = disp->Items(i);
            if (c != &lang && c->Owner() && c->Owner()->IsForm()) {
                lang.FontHolder = c;
                break;
            }
        }
    }
    const int cs = CharsetByName(name, false);
    if (cs >= 0) lang.CurrentCharset = cs;
}

void PruneRows(TlcCustomLang& lang, TStringVec& list, int type)
{
    // Dialog captions, strings and locales have keys that name no component, so they are never
    // pruned.
    if (type == stDlgsCaptions || type == stStrings || type == stLocales) return;
    ILcOwner* owner = lang.Owner();
    if (!owner) return;
    const char d = lang.LangDelim();
    auto move = [&](size_t i) {
        // Pruned rows are moved to HoldingList, not dropped.
        lang.HoldingList.push_back(list[i]);
        list.erase(list.begin() + static_cast<long>(i));
    };
    if (type == stCollections) {
        size_t i = 0;
        while (i < list.size()) {
            const std::string key = TextBefore(list[i], d);
            const size_t dot = key.find('.');
            ILcComponent* c = owner->FindComponent(key.substr(0, dot));
            if (!c) {
                move(i);
                continue;
            }
            const std::string rest = dot == std::string::npos ? std::string() : key.substr(dot + 1);
            ILcObject* container = c;
            std::string part;
            if (StartsStr("Properties.", rest)) {
                container = c->GetObjectProp("Properties");
                // 11 is the length of "Properties.": the collection is looked for in the
                // component's Properties object.
                part = TextBefore(rest.substr(11), '.');
            } else {
                part = TextBefore(rest, '.');
            }
            const size_t br = part.find('[');
            int idx = -1;
            if (br == std::string::npos || part.size() < br + 2 ||
                !TryStrToInt(part.substr(br + 1, part.size() - br - 2), idx)) {
                // A key without a decimal item index names no item: held back instead of failing.
                move(i);
                continue;
            }
            const std::string name = part.substr(0, br);
            bool moveIt = false;
            if (container) {
                for (const auto& p : container->GetPropList()) {
                    if (p.Name != name) continue;
                    ILcObject* o = container->GetObjectProp(p.Name);
                    ILcCollection* coll = o ? o->AsCollection() : nullptr;
                    // An index beyond the collection's count holds the row back. A name not found
                    // among the properties keeps it.
                    if (coll && idx >= coll->Count()) moveIt = true;
                    break;
                }
            }
            if (moveIt) move(i);
            else ++i;
        }
    } else {
        size_t i = 0;
        if ((type == stCaptions && HasStringProperty(owner, "Caption")) ||
            (type == stHints && HasStringProperty(owner, "Hint")) ||
            ((type == stFonts || type == stCharSets) && HasClassProperty(owner, "Font", "TFont")))
            i = 1;
        while (i < list.size()) {
            const std::string key = TextBefore(list[i], d);
            if (type == stMultiLines || type == stOtherStrings || type == stListView_TreeView_Items) {
                const std::string comp = TextBefore(key, '.');
                // The comparison with the class name is exact, including letter case.
                if (comp == owner->ClassName() || owner->FindComponent(comp)) ++i;
                else move(i);
                continue;
            }
            ILcComponent* c = owner->FindComponent(key);
            if (!c) {
                move(i);
                continue;
            }
            if ((type == stCaptions || type == stHints) && c->HasActionAssigned()) {
                // Captions and hints of components with an action assigned are erased, not held
                // back.
                list.erase(list.begin() + static_cast<long>(i));
                continue;
            }
            ++i;
        }
    }
    if (lang.AutoSkipEmpties) {
        const size_t n = static_cast<size_t>(lang.NumOfLanguages());
        // The loop runs backwards, so erasing never shifts rows it has not visited yet.
        for (size_t i = list.size(); i-- > 0;) {
            const std::string& row = list[i];
            const std::string key = TextBefore(row, d);
            // "All empty" means the key followed by n+1 delimiters, such as "lbl|||" for two
            // languages.
            const bool allEmpty = row == key + std::string(n + 1, d);
            // The trimming test counts bytes at or below a blank at both ends. With a control-byte
            // delimiter, a row ending in more than n of them is also dropped.
            if (allEmpty || row.size() - TrimCtl(row).size() > n) list.erase(list.begin() + static_cast<long>(i));
        }
    }
}

void ApplyLanguageTo(TlcCustomLang& lang)
{
    // A suspended component or one without an owner is left unchanged.
    if (lang.Suspended || !lang.Owner()) return;
    DetermineCurrentCharset(lang);
    const int lfc = lang.ListForChange;
    if (lang.TranslateExtendedFirst && lfc == -1) ApplyExtended(lang);
    try {
        // The owner's caption and hint rows apply whatever ListForChange holds.
        ApplyOwnerRow(lang, lang.Captions, "Caption");
        ApplyOwnerRow(lang, lang.Hints, "Hint");
    } catch (...) {
    }
    auto want = [lfc](int k) { return lfc == -1 || lfc == k; };
    if (want(stCaptions)) ApplyList(lang, lang.Captions, stCaptions);
    if (want(stHints)) ApplyList(lang, lang.Hints, stHints);
    if (want(stDisplayLabels)) ApplyList(lang, lang.DisplayLabels, stDisplayLabels);
    // Fonts are applied when charsets were asked for too, since the font rows set the charset.
    if ((lfc == -1 || lfc == stFonts || lfc == stCharSets) && HasClassProperty(lang.Owner(), "Font", "TFont"))
        ApplyList(lang, lang.Fonts, stFonts);
    try {
        ApplyOwnerFont(lang);
    } catch (...) {
    }
    if (want(stMultiLines)) ApplyList(lang, lang.MultiLines, stMultiLines);
    if (want(stOtherStrings)) ApplyList(lang, lang.OtherStrings, stOtherStrings);
    // Locale rows apply only while ChangeLocales allows it.
    if (want(stLocales) && lang.ChangeLocales()) ApplyList(lang, lang.Locales, stLocales);
    if (want(stCollections)) ApplyList(lang, lang.Collections, stCollections);
    if (!lang.TranslateExtendedFirst && lfc == -1) ApplyExtended(lang);
    // The handler runs after every list and the extended translations have been applied.
    if (lang.OnChangeLanguage) lang.OnChangeLanguage(&lang);
}
