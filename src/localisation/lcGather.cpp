/*
 * Gathering runs through TGatherer. It first collects the owner's own Caption, Hint and Font rows,
 * then each list kind in turn from every readable and writable property of the named components.
 * Rows are keyed by component name and property path. Each row is found by its key, taken back
 * from HoldingList, or made empty, and only the active language's column is written.
 * GatherProperties wraps the run with copies of all lists, so a failure puts them back.
 * ValidateRows finally drops rows whose component or property is gone. The free functions follow
 * Collect's key rules: bare names for captions, hints, display labels, fonts and charsets, and
 * "Name.Prop", "Name.Prop.Sub" or "Name.Prop[k].ItemProp" elsewhere.
 */
#include "lcGather.h"

#include <algorithm>

#include "lcApply.h"
#include "MemIni.h"
#include "lcConsts.h"

namespace {

bool InList(const TStringVec& list, const std::string& s)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return AnsiSameText(e, s); });
}

// The text of a row key up to its first '.' (and '[' for collections).
std::string FirstWord(const std::string& s, char d)
{
    // Cuts at whichever comes first of '.' and the delimiter: "Button1.Items;..." and
    // "Button1;..." both give "Button1".
    size_t end = s.size();
    for (char c : {'.', d}) {
        const size_t p = s.find(c);
        if (p != std::string::npos) end = std::min(end, p);
    }
    return s.substr(0, end);
}

bool IsCollectionObject(ILcObject* o) { return o && o->AsCollection(); }

class TGatherer {
public:
    TGatherer(TlcCustomLang& lang, const TLcTextPropFilter& isText)
        : m_lang(lang), m_owner(lang.Owner()), m_isText(isText), m_d(lang.LangDelim())
    {
    }

    // The owner rows go first, so each list's row 0 is the owner's before any component rows are
    // added; ValidateRows runs last over everything collected.
    void Run()
    {
        OwnerRows();
        const auto excluded = [&](const char* prop) { return InList(m_lang.ExcludedProperties, prop); };
        if (!excluded("Caption")) Kind(stCaptions);
        if (!excluded("Hint")) Kind(stHints);
        if (!excluded("DisplayLabel")) Kind(stDisplayLabels);
        // Font rows are gathered only when the owner itself has a TFont Font property.
        if (!excluded("Font") && HasClassProperty(m_owner, "Font", "TFont")) Kind(stFonts);
        Kind(stMultiLines);
        Kind(stOtherStrings);
        Kind(stCollections);
        ValidateRows(m_lang);
    }

private:
    // An empty filter counts every property as text.
    bool Text(ILcObject* obj, const TLcPropInfo& p) { return !m_isText || m_isText(obj, p); }

    std::string EmptyRow(const std::string& key) const
    {
        // The key and its delimiter, then one more delimiter per language, at least one: key
        // "Button1", three languages and ';' give "Button1;;;;".
        return key + m_d + std::string(static_cast<size_t>(std::max(1, m_lang.NumOfLanguages())), m_d);
    }

    // An existing row gets the text in the active column; a missing one comes back from the holding
    // list or is made.
    void Put(TStringVec& list, const std::string& key, const std::string& text)
    {
        // A row moved back from HoldingList keeps the other languages' texts; only when none is
        // held does an empty row start.
        bool found = std::any_of(list.begin(), list.end(),
                                 [&](const std::string& r) { return AnsiSameText(TextBefore(r, m_d), key); });
        if (!found) {
            auto& held = m_lang.HoldingList;
            auto it = std::find_if(held.begin(), held.end(),
                                   [&](const std::string& r) { return AnsiSameText(TextBefore(r, m_d), key); });
            if (it != held.end()) {
                list.push_back(*it);
                held.erase(it);
            } else {
                list.push_back(EmptyRow(key));
            }
        }
        // The column is written only when its text differs, so unchanged rows are left as they
        // are.
        if (m_lang.RowValue(list, key, m_lang.ActiveLanguage()) != text)
            m_lang.SetRowValue(list, text, m_lang.ActiveLanguage(), key);
    }

    void OwnerRow(TStringVec& list, const std::string& text)
    {
        const std::string cls = m_owner->ClassName();
        // With AutoSkipEmpties, an empty owner text leaves the list untouched.
        if (m_lang.AutoSkipEmpties && text.empty()) return;
        if (!list.empty()) {
            std::string& row0 = list[0];
            const std::string key0 = TextBefore(row0, m_d);
            const std::string first = DelimitedField(row0, m_d, 1);
            // Row 0 is taken over as the owner row in two cases: it is keyed by the owner's Name,
            // or it is not yet the class row but already holds this text in field 1. The key is
            // then replaced and the language fields kept. Otherwise a fresh class row goes in
            // front, unless row 0 already is the class row.
            if (AnsiSameText(key0, m_owner->Name()) || (!AnsiSameText(key0, cls) && first == text && !text.empty()))
                row0 = cls + row0.substr(key0.size());
            else if (!AnsiSameText(key0, cls))
                list.insert(list.begin(), EmptyRow(cls));
        } else {
            list.push_back(EmptyRow(cls));
        }
        if (m_lang.RowValue(list, cls, m_lang.ActiveLanguage()) != text)
            m_lang.SetRowValue(list, text, m_lang.ActiveLanguage(), cls);
    }

    void OwnerRows()
    {
        const std::string cls = m_owner->ClassName();
        // An owner named in DoNotTranslate gathers nothing but keeps its existing rows; only a
        // SmartExcludeProps entry deletes them.
        const bool skipOwner = InList(m_lang.DoNotTranslate, cls);
        for (auto [prop, type] : {std::pair<const char*, int>{"Caption", stCaptions}, {"Hint", stHints}}) {
            if (!HasStringProperty(m_owner, prop)) continue;
            TStringVec& list = *m_lang.GetListOfType(type);
            if (InList(m_lang.SmartExcludeProps, cls + "." + prop)) {
                DeleteComponentRows(m_lang, list, cls, type, std::string());
                continue;
            }
            TLcPropInfo info;
            if (InList(m_lang.ExcludedProperties, prop) || skipOwner || !FindPropInfo(m_owner, prop, info) ||
                !Text(m_owner, info))
                continue;
            OwnerRow(list, PropertyText(m_lang, m_owner, prop));
        }
        if (HasClassProperty(m_owner, "Font", "TFont") && !skipOwner && !InList(m_lang.ExcludedProperties, "Font") &&
            !InList(m_lang.SmartExcludeProps, cls + ".Font")) {
            // The font name is converted to row bytes; the charset is stored by its name.
            OwnerRow(m_lang.Fonts, m_lang.Utf8ToRow(FontNameOf(m_owner)));
            if (!InList(m_lang.ExcludedProperties, "Charset"))
                OwnerRow(m_lang.CharSets, CharsetNameOf(FontCharsetOf(m_owner)));
        }
    }

    bool SkippedComponent(ILcComponent* c) const
    {
        // A component is skipped when DoNotTranslate holds its name, or "!" followed by its class
        // name, or when it has no name to key rows by.
        return InList(m_lang.DoNotTranslate, c->Name()) || InList(m_lang.DoNotTranslate, "!" + c->ClassName()) ||
               c->Name().empty();
    }

    void Kind(int type)
    {
        TStringVec& list = *m_lang.GetListOfType(type);
        // HoldingList is cleared before and after each kind. A held row can only be reclaimed
        // within the same kind, and any held row that no Put claims is dropped.
        m_lang.HoldingList.clear();
        PruneRows(m_lang, list, type);
        // Only the other-strings kind also collects the owner's own properties, keyed by its class
        // name.
        if (type == stOtherStrings) Collect(m_owner, m_owner->ClassName(), type, list);
        for (ILcComponent* c : m_owner->Components())
            if (c && !SkippedComponent(c)) Collect(c, c->Name(), type, list);
        m_lang.HoldingList.clear();
    }

    // Deletes the row instead when the property is excluded; false then.
    bool Allowed(TStringVec& list, const std::string& comp, const std::string& prop, int type, const std::string& key)
    {
        // An excluded property deletes every row with this key, including text gathered or loaded
        // earlier.
        if (!m_lang.ExcludedProperty(comp, prop)) return true;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::string& r) { return AnsiSameText(TextBefore(r, m_d), key); }),
                   list.end());
        (void)type;
        return false;
    }

    void Collect(ILcComponent* c, const std::string& name, int type, TStringVec& list)
    {
        for (const TLcPropInfo& p : c->GetPropList()) {
            // Only properties that can be both read and written are gathered.
            if (!p.CanRead || !p.CanWrite) continue;
            switch (type) {
            case stCaptions:
            case stHints:
            case stDisplayLabels: {
                const char* want = type == stCaptions ? "Caption" : type == stHints ? "Hint" : "DisplayLabel";
                if (p.Name != want || !IsStringKind(p.Kind) || !Text(c, p)) break;
                const std::string text = PropertyText(m_lang, c, p.Name);
                if (type == stCaptions && text == "-") break; // a menu separator
                if (Allowed(list, name, p.Name, type, name)) Put(list, name, text);
                break;
            }
            case stFonts: {
                if (!AnsiSameText(p.Name, "Font") || p.Kind != TTypeKind::tkClass || !AnsiSameText(p.TypeName, "TFont"))
                    break;
                std::string parentFont;
                // A control that takes its parent's font loses its font and charset rows instead
                // of storing a copy.
                if (c->IsControl() && c->GetPropText("ParentFont", parentFont) && AnsiSameText(parentFont, "True")) {
                    DeleteComponentRows(m_lang, m_lang.Fonts, name, stFonts, std::string());
                    DeleteComponentRows(m_lang, m_lang.CharSets, name, stCharSets, std::string());
                    break;
                }
                if (!Allowed(list, name, p.Name, type, name)) break;
                // Font and charset rows go straight to Fonts and CharSets, keyed by the bare
                // component name.
                Put(m_lang.Fonts, name, m_lang.Utf8ToRow(FontNameOf(c)));
                if (!InList(m_lang.ExcludedProperties, "Charset"))
                    Put(m_lang.CharSets, name, CharsetNameOf(FontCharsetOf(c)));
                break;
            }
            case stMultiLines: {
                if (p.Kind != TTypeKind::tkClass) break;
                ILcObject* o = c->GetObjectProp(p.Name);
                const bool listType = AnsiSameText(p.TypeName, "TStrings") || InList(m_lang.StringsTypes, p.TypeName) ||
                                      (o && o->AsStrings());
                // The object must be a strings object whatever its declared type; TFormStorage
                // components are left out.
                if (!listType || !o || !o->AsStrings() || AnsiSameText(c->ClassName(), "TFormStorage")) break;
                const std::string key = name + "." + p.Name;
                if (!Allowed(list, name, p.Name, type, key) || !Text(c, p)) break;
                ILcStrings* s = o->AsStrings();
                TStringVec lines;
                // Each line is converted to row bytes, and all lines are stored as one comma text
                // in a single row keyed "Name.Prop".
                for (int i = 0; i < s->Count(); ++i) lines.push_back(m_lang.Utf8ToRow(s->Get(i)));
                Put(list, key, GetCommaText(lines));
                break;
            }
            case stOtherStrings: {
                if (IsStringKind(p.Kind)) {
                    // Name and the properties the other kinds gather are skipped here, so no text
                    // lands in two lists.
                    if (p.Name == "Name" || p.Name == "Caption" || p.Name == "Hint" || p.Name == "DisplayLabel" ||
                        !Text(c, p))
                        break;
                    const std::string key = name + "." + p.Name;
                    if (Allowed(list, name, p.Name, type, key)) Put(list, key, PropertyText(m_lang, c, p.Name));
                } else if (p.Kind == TTypeKind::tkClass) {
                    ILcObject* o = c->GetObjectProp(p.Name);
                    // Strings, collections and fonts have their own handling. Any other object
                    // property is searched one level deep for string subproperties, keyed
                    // "Name.Prop.Sub".
                    if (!o || o->AsStrings() || o->AsCollection() || o->AsFont()) break;
                    for (const TLcPropInfo& sp : o->GetPropList()) {
                        if (!sp.CanRead || !sp.CanWrite || !IsStringKind(sp.Kind) || sp.Name == "Name" || !Text(o, sp))
                            continue;
                        const std::string key = name + "." + p.Name + "." + sp.Name;
                        if (Allowed(list, name, p.Name + "." + sp.Name, type, key))
                            Put(list, key, PropertyText(m_lang, o, sp.Name));
                    }
                }
                break;
            }
            case stCollections: {
                if (p.Kind != TTypeKind::tkClass) break;
                ILcObject* o = c->GetObjectProp(p.Name);
                if (!IsCollectionObject(o)) {
                    // A header object holding a collection ("Header.Columns").
                    break;
                }
                ILcCollection* coll = o->AsCollection();
                for (int k = 0; k < coll->Count(); ++k) {
                    ILcObject* item = coll->Item(k);
                    if (!item) continue;
                    for (const TLcPropInfo& ip : item->GetPropList()) {
                        if (!ip.CanRead || !ip.CanWrite || !IsStringKind(ip.Kind) || !Text(item, ip)) continue;
                        // k is the zero-based item index: the Caption of item 2 in Grid1.Columns
                        // gets the key "Grid1.Columns[2].Caption". Exclusion is checked by the
                        // item property's name alone.
                        const std::string key = name + "." + p.Name + "[" + std::to_string(k) + "]." + ip.Name;
                        if (Allowed(list, name, ip.Name, type, key)) Put(list, key, PropertyText(m_lang, item, ip.Name));
                    }
                }
                break;
            }
            default:
                break;
            }
        }
    }

    TlcCustomLang& m_lang;
    ILcOwner* m_owner;
    const TLcTextPropFilter& m_isText;
    char m_d;
};

} // namespace

bool GatherProperties(TlcCustomLang& lang, std::string* error, const TLcTextPropFilter& isText)
{
    // Nothing is saved or rebuilt in this case.
    if (lang.Suspended || !lang.Owner()) return true;
    // The lists as they were: a failure on the way puts every row back.
    std::vector<TStringVec> saved;
    for (int t = 0; t < kStringsTypeCount; ++t)
        saved.push_back(lang.GetListOfType(t) ? *lang.GetListOfType(t) : TStringVec());
    const TStringVec held = lang.HoldingList;
    const bool raise = lang.DoRaiseExceptions;
    // Raising is turned off for the run and restored afterwards on both paths.
    lang.DoRaiseExceptions = false;
    bool ok = true;
    try {
        TGatherer(lang, isText).Run();
    } catch (const std::exception& e) {
        ok = false;
        if (error) *error = e.what();
    } catch (...) {
        ok = false;
        if (error) *error = "unknown failure";
    }
    lang.DoRaiseExceptions = raise;
    if (!ok) {
        for (int t = 0; t < kStringsTypeCount; ++t)
            if (lang.GetListOfType(t)) *lang.GetListOfType(t) = saved[static_cast<size_t>(t)];
        lang.HoldingList = held;
    }
    // The string tables are rebuilt after success and after a restore alike.
    lang.RebuildStringTables();
    return ok;
}

void RenameComponentRows(TlcCustomLang& lang, const std::string& oldName, const std::string& newName)
{
    // An empty old name renames nothing.
    if (oldName.empty()) return;
    std::string from = oldName, to = newName;
    // The owner's rows carry "T" + its name, so both names get the prefix: renaming the owner
    // "Main" to "Start" turns "TMain;..." into "TStart;...".
    if (lang.Owner() && AnsiSameText(oldName, lang.Owner()->Name())) {
        from = "T" + oldName;
        to = "T" + newName;
    }
    const char d = lang.LangDelim();
    auto rename = [&](TStringVec& list) {
        for (auto& e : list) {
            // Only entries whose first word equals the old name change. The prefix of that length
            // is replaced and the rest kept, so "Button1.Items;..." becomes "OkButton.Items;...".
            if (!AnsiSameText(FirstWord(e, d), from)) continue;
            e = to + e.substr(from.size());
        }
    };
    for (int t = 0; t < kStringsTypeCount; ++t)
        if (TStringVec* l = lang.GetListOfType(t)) rename(*l);
    rename(lang.DoNotTranslate);
    rename(lang.SmartExcludeProps);
    for (int i = 0; i < lang.ExtendedTranslations.Count(); ++i) {
        TlcExtendedItem& it = lang.ExtendedTranslations.Items(i);
        // Extended translation identifiers change only when they start with the old name followed
        // by a dot.
        if (StartsText(from + ".", it.Identifier)) it.Identifier = to + it.Identifier.substr(from.size());
    }
    lang.RebuildStringTables();
}

void DeleteComponentRows(TlcCustomLang& lang, TStringVec& list, const std::string& componentName, int type,
                         const std::string& propertyName)
{
    const char d = lang.LangDelim();
    // These kinds are keyed by the bare component name, so only an exact key is deleted and
    // propertyName plays no part.
    const bool keyedByName = type == stCaptions || type == stHints || type == stDisplayLabels || type == stFonts ||
                             type == stCharSets;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& row) {
                                  const std::string key = TextBefore(row, d);
                                  if (keyedByName) return AnsiSameText(key, componentName);
                                  if (propertyName.empty())
                                      return AnsiSameText(key, componentName) || StartsText(componentName + ".", key);
                                  // With "Grid1" and "Columns", the rows "Grid1.Columns",
                                  // "Grid1.Columns.Title" and "Grid1.Columns[2].Caption" go, while
                                  // "Grid1.ColumnsX" stays.
                                  const std::string base = componentName + "." + propertyName;
                                  return AnsiSameText(key, base) || StartsText(base + ".", key) ||
                                         StartsText(base + "[", key);
                              }),
               list.end());
}

std::string FindHeldRow(const TlcCustomLang& lang, const std::string& key)
{
    // The first matching row wins.
    for (const auto& r : lang.HoldingList)
        if (AnsiSameText(TextBefore(r, lang.LangDelim()), key)) return r;
    return {};
}

std::string PropertyText(TlcCustomLang& lang, ILcObject* obj, const std::string& propertyName)
{
    std::string text;
    lang.GetPropTextOf(obj, propertyName, text);
    return text;
}

std::string FontNameOf(ILcObject* obj)
{
    ILcObject* f = obj ? obj->GetObjectProp("Font") : nullptr;
    return f && f->AsFont() ? f->AsFont()->Name() : std::string();
}

int FontCharsetOf(ILcObject* obj)
{
    ILcObject* f = obj ? obj->GetObjectProp("Font") : nullptr;
    return f && f->AsFont() ? f->AsFont()->Charset() : 0;
}

void ValidateRows(TlcCustomLang& lang)
{
    ILcOwner* owner = lang.Owner();
    if (!owner) return;
    const char d = lang.LangDelim();
    auto componentOf = [&](const std::string& name) -> ILcObject* {
        // The owner answers to both its class name and its Name; any other key part must name one
        // of the owner's components.
        if (AnsiSameText(name, owner->ClassName()) || AnsiSameText(name, owner->Name())) return owner;
        return owner->FindComponent(name);
    };
    // Dialog captions, plain strings, locales and list/tree view items are not checked here.
    const int types[] = {stCaptions, stHints,    stDisplayLabels, stFonts,
                         stCharSets, stMultiLines, stOtherStrings, stCollections};
    for (int type : types) {
        TStringVec& list = *lang.GetListOfType(type);
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [&](const std::string& row) {
                               const std::string key = TextBefore(row, d);
                               const size_t dot = key.find('.');
                               // The component is the key up to its first '.', or the whole key
                               // when there is none; an unknown component drops the row.
                               ILcObject* c = componentOf(key.substr(0, dot));
                               if (!c) return true;
                               TLcPropInfo info;
                               switch (type) {
                               case stCaptions: return !HasStringProperty(c, "Caption");
                               case stHints: return !HasStringProperty(c, "Hint");
                               case stDisplayLabels: return !HasStringProperty(c, "DisplayLabel");
                               case stFonts:
                               case stCharSets: return !HasClassProperty(c, "Font", "TFont");
                               case stMultiLines:
                                   // Multi-line rows need a "Name.Prop" key in which Prop is a
                                   // class property.
                                   return dot == std::string::npos || !FindPropInfo(c, key.substr(dot + 1), info) ||
                                          info.Kind != TTypeKind::tkClass;
                               case stOtherStrings: {
                                   if (dot == std::string::npos) return true;
                                   std::string rest = key.substr(dot + 1);
                                   const size_t sub = rest.find('.');
                                   // A "Prop.Sub" path is followed one level: Prop must be a class
                                   // property with an object, and Sub a string property of that
                                   // object. Without a second dot, the whole rest must be a string
                                   // property.
                                   if (sub != std::string::npos) {
                                       if (!FindPropInfo(c, rest.substr(0, sub), info) || info.Kind != TTypeKind::tkClass)
                                           return true;
                                       c = c->GetObjectProp(info.Name);
                                       rest = rest.substr(sub + 1);
                                       if (!c) return true;
                                   }
                                   return !FindPropInfo(c, rest, info) || !IsStringKind(info.Kind);
                               }
                               case stCollections: {
                                   if (dot == std::string::npos) return true;
                                   std::string rest = key.substr(dot + 1);
                                   // A leading "Properties." (11 characters) switches to the
                                   // Properties object. After that, only the name before the first
                                   // '[' or '.' must exist, so "Grid1.Columns[0].Title" checks
                                   // just "Columns".
                                   if (StartsText("Properties.", rest)) {
                                       c = c->GetObjectProp("Properties");
                                       rest = rest.substr(11);
                                       if (!c) return true;
                                   }
                                   const std::string prop = rest.substr(0, std::min(rest.find('['), rest.find('.')));
                                   return !FindPropInfo(c, prop, info);
                               }
                               default: return false;
                               }
                           }),
            list.end());
    }
}
