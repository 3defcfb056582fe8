/*
 * Holds translation rows for one owner window and keeps many such components in step through a
 * dispatcher. Each row is a key followed by one text per language, every field ending in
 * m_langDelim. The lists are looked up through sorted key tables for Strings, or by scanning rows
 * for every other list. During Streaming the setters mostly store values; Loaded then ends
 * streaming, normalises the rows, builds tables and links the component to its dispatcher.
 * Process-wide state lives in function-local statics: the dialog hook, the application title, the
 * text-width hook, the format settings, and the registries of live components and owners.
 */
#include "lcComp.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "CodePage.h"
#include "CoreHooks.h"
#include "MemIni.h"
#include "lcApply.h"
#include "lcSIBFile.h"
#include "lcTextFile.h"

// ---- globals --------------------------------------------------------------------------------------

namespace {

// Button names indexed by TMsgDlgBtn; CreateMessageDialog turns underscores into spaces to form
// the DlgsCaptions key, so "No_To_All" is looked up as "No To All".
const char* const kBtnNames[kMsgDlgBtnCount] = {"Yes",    "No",  "OK",        "Cancel",     "Abort", "Retry",
                                                 "Ignore", "All", "No_To_All", "Yes_To_All", "Help"};
// Modal results in the same index order as kBtnNames; the last entry has mrNone, which
// MsgDlgAnswerResult never returns as an answer.
const TModalResult kBtnResults[kMsgDlgBtnCount] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                                   mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
// DlgsCaptions keys indexed by the dialog kind itself, so CreateMessageDialog reads it only for
// kinds from mtWarning to mtConfirmation.
const char* const kKindCaptions[4] = {"Warning", "Error", "Information", "Confirm"};

// Built on first use; while it is empty, ShowMessageDialogAt shows a plain message instead of
// asking a hook.
TlcMessageDialogHook& DialogHook()
{
    static TlcMessageDialogHook hook;
    return hook;
}

std::string& AppTitle()
{
    static std::string title = "DE-Rozer";
    return title;
}

// Optional measure for the width test mode; it stays empty until SetLcTextWidthHook installs one.
std::function<int(const std::string&)>& TextWidthHook()
{
    static std::function<int(const std::string&)> hook;
    return hook;
}

// Without a hook, width is six per byte (for example "abc" gives 18), so tmkExpandWidth still
// grows the text and stops.
int TextWidth(const std::string& s)
{
    if (TextWidthHook()) return TextWidthHook()(s);
    return static_cast<int>(s.size()) * 6;
}

// Every language component alive (to drop references to one that goes away). The list outlives every
// component: components held by objects of static duration (the language data module) go away at exit,
// possibly after a list of static duration would have, as when the display connection breaks and the
// program ends through exit() with its windows still open.
std::vector<TlcCustomLang*>& AllLangs()
{
    static auto* all = new std::vector<TlcCustomLang*>;
    return *all;
}

// Owners that already carry a language component (one per owner); it outlives them as the list above.
std::vector<ILcOwner*>& OwnersWithLang()
{
    static auto* owners = new std::vector<ILcOwner*>;
    return *owners;
}

// Formats at most two ints into a 256-byte buffer; snprintf cuts longer output short, and b is
// passed even when fmt uses only one conversion.
std::string Fmt(const char* fmt, int a, int b = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Where field n of a row starts: just past its n-th delimiter (the key's first character is never
// one). found counts the delimiters met, fewer than n when the row ends first.
size_t FieldStart(const std::string& row, char delim, int n, int& found)
{
    // Example with '|' on "K|a|b|" and n = 2: delimiters are found at 1 and 3, so pos is 4, the
    // start of "b"; n = 0 gives 1, just after the key's first byte.
    size_t pos = 1;
    found = 0;
    while (found < n) {
        const size_t d = row.find(delim, pos);
        if (d == std::string::npos) break;
        ++found;
        pos = d + 1;
    }
    // When the row runs out, pos lies just past the last delimiter met, so callers must compare
    // found with n before using it.
    return pos;
}

} // namespace

// An index outside the table gives an empty name rather than a read past its end.
const char* MsgDlgButtonName(int btn) { return btn >= 0 && btn < kMsgDlgBtnCount ? kBtnNames[btn] : ""; }
TModalResult MsgDlgButtonResult(TMsgDlgBtn btn)
{
    return btn >= 0 && btn < kMsgDlgBtnCount ? kBtnResults[btn] : mrNone;
}

// Escape and closing the window have no button of their own; every other answer is named after its
// button.
std::string MsgDlgAnswerName(TMsgDlgAnswer answer)
{
    switch (answer.Kind()) {
    case TMsgDlgAnswer::akEscape: return "Escape";
    case TMsgDlgAnswer::akClose: return "Close";
    default: return MsgDlgButtonName(answer.Button());
    }
}

TModalResult MsgDlgAnswerResult(const TlcMessageDialogInfo& dlg, TMsgDlgAnswer answer)
{
    // Closing from the title bar always cancels.
    if (answer.Kind() == TMsgDlgAnswer::akClose) return mrCancel;
    // Escape picks the first button flagged Cancel, and a button answer picks the button of that
    // kind; buttons whose result is mrNone never answer, so the search goes on.
    for (const auto& b : dlg.Buttons) {
        const bool meant = answer.Kind() == TMsgDlgAnswer::akEscape ? b.Cancel : b.Kind == answer.Button();
        if (meant && b.ModalResult != mrNone) return b.ModalResult;
    }
    // Reached when no listed button fits, e.g. a hook answering Yes to an OK-only box; the
    // exception names both the message and the answer.
    throw EMessageDialogAnswer("message box \"" + dlg.Message + "\" cannot be answered with " +
                               MsgDlgAnswerName(answer));
}

// Stored by move; an empty function brings back the plain-message fallback.
void SetMessageDialogHook(TlcMessageDialogHook hook) { DialogHook() = std::move(hook); }
void SetLcApplicationTitle(const std::string& utf8) { AppTitle() = utf8; }
const std::string& LcApplicationTitle() { return AppTitle(); }
void SetLcTextWidthHook(std::function<int(const std::string&)> hook) { TextWidthHook() = std::move(hook); }

// The constructor copies these values into m_regional, so later changes do not reach components
// that already exist.
TLcFormatSettings& LcFormatSettings()
{
    static TLcFormatSettings s;
    return s;
}

// Builds the pseudo-translation that test mode shows for empty texts; any kind other than the two
// named ones is treated as width expansion.
std::string TestModeTransform(const TTestModeInfo& info, const std::string& text)
{
    switch (info.Kind) {
    case tmkFlipCase: {
        std::string r(text);
        for (char& c : r) {
            // Upper case becomes lower case, everything else upper case (signs without case stay).
            const char low = AnsiLowerChar(c);
            c = low != c ? low : AnsiUpperChar(c);
        }
        return r;
    }
    case tmkExpandChars: {
        const int len = static_cast<int>(text.size());
        // Padding spreads toward the end: "abcd" at 50 percent gives n = 2, then k = 0, 0, 1, 1,
        // so the result is "abcPdP" with P the padding char; the long long product keeps len times
        // percent from overflowing int.
        int n = static_cast<int>(static_cast<long long>(len) * info.ExpandCharsPercent / 100);
        std::string r;
        for (int i = 1; i <= len; ++i) {
            const int k = n / (len - i + 1);
            r += text[static_cast<size_t>(i - 1)];
            if (k > 0) r.append(static_cast<size_t>(k), info.PaddingChar);
            n -= k;
        }
        return r;
    }
    case tmkExpandWidth:
    default: {
        // The upper-cased copy is padded, but the target comes from the original width: 60 at 30
        // percent gives 78.
        std::string r = AnsiUpperCase(text);
        const int w = TextWidth(text);
        const int target = w + w * info.ExpandWidthPercent / 100;
        int p = static_cast<int>(r.size());
        // Bounded: at most as many insertions as the target width in pixels (each adds width).
        for (int guard = 0; guard <= target + 16 && TextWidth(r) < target; ++guard) {
            // Each char goes in at p - 1, then p moves two places left and wraps back near the
            // end, so padding is scattered through the text rather than piled up at one side.
            if (p < 1) p = 1;
            r.insert(static_cast<size_t>(p - 1), 1, info.PaddingChar);
            p -= 2;
            if (p <= 1) p = static_cast<int>(r.size()) - 1;
        }
        return r;
    }
    }
}

// Compares the extension without regard to case, so "x.sib" and "X.SIB" both select the SIB
// reader.
bool IsSibFileName(const std::string& fileName)
{
    const std::string ext = std::filesystem::path(fileName).extension().string();
    return AnsiUpperCase(ext) == ".SIB";
}

// Only regular files count: an empty path is refused before stat, and a directory returns false.
static bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- TlcCustomLang: construction ----------------------------------------------------------------

TlcCustomLang::TlcCustomLang(ILcOwner* owner) : m_owner(owner)
{
    // A null owner skips the one-per-owner rule; Loaded and LoadFromSibFile return early for such
    // a component.
    if (owner) {
        auto& owners = OwnersWithLang();
        // The throw comes before any registration, so a rejected component leaves both registries
        // unchanged.
        if (std::find(owners.begin(), owners.end(), owner) != owners.end())
            throw std::logic_error("Only one TlcCustomLang component per Form/DataModule allowed!");
        owners.push_back(owner);
    }
    // Registration lets the destructors of other components reach this one through Notification.
    AllLangs().push_back(this);
    m_langNames = {"Language N1"};
    m_language = "Language N1";
    // Each base dialog row is the key, then the DlgGerman text as the first language column, each
    // followed by the delimiter; columns for further languages are not added here.
    for (int i = 0; i < kBaseDlgCount; ++i) DlgsCaptions.push_back(DlgKey(i) + m_langDelim + DlgGerman(i) + m_langDelim);
    const TLcFormatSettings& fs = LcFormatSettings();
    // The order must match LocaleName(i), because SetChangeLocales and Loaded pair the two by
    // index; one-char separators become one-char strings, and name arrays become comma text.
    m_regional = {fs.CurrencyString,
                  std::string(1, fs.ThousandSeparator),
                  std::string(1, fs.DecimalSeparator),
                  std::string(1, fs.DateSeparator),
                  fs.ShortDateFormat,
                  fs.LongDateFormat,
                  std::string(1, fs.TimeSeparator),
                  fs.TimeAMString,
                  fs.TimePMString,
                  fs.ShortTimeFormat,
                  fs.LongTimeFormat,
                  GetCommaText(fs.ShortMonthNames),
                  GetCommaText(fs.LongMonthNames),
                  GetCommaText(fs.ShortDayNames),
                  GetCommaText(fs.LongDayNames)};
    StringsTypes = {"TIB_STRINGLIST", "TSTRINGLIST"};
    // ExcludedProperty compares against these entries without regard to case.
    ExcludedProperties = {"Category",    "SecondaryShortCuts",  "HelpKeyword",    "InitialDir",  "HelpKeyword",
                          "ActivePage",  "ImeName",             "DefaultExt",     "FileName",    "FieldName",
                          "PickList",    "DisplayFormat",       "EditMask",       "KeyList",     "LookupDisplayFields",
                          "DropDownSpecRow", "TableName",       "DatabaseName",   "IndexName",   "MasterFields"};
}

// The component unlinks from its dispatcher first, then leaves AllLangs before the others are
// notified, so it is never notified of itself; last, the owner slot is freed so the owner can
// receive a new component.
TlcCustomLang::~TlcCustomLang()
{
    if (m_dispatcher) m_dispatcher->UnlinkLang(this);
    auto& all = AllLangs();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    for (TlcCustomLang* l : all) l->Notification(this);
    if (m_owner) {
        auto& owners = OwnersWithLang();
        owners.erase(std::remove(owners.begin(), owners.end(), m_owner), owners.end());
    }
}

// Unknown types give nullptr, which every loop over kStringsTypeCount skips.
TStringVec* TlcCustomLang::GetListOfType(int type)
{
    switch (type) {
    case stCaptions: return &Captions;
    case stHints: return &Hints;
    case stDisplayLabels: return &DisplayLabels;
    case stFonts: return &Fonts;
    case stMultiLines: return &MultiLines;
    case stDlgsCaptions: return &DlgsCaptions;
    case stStrings: return &Strings;
    case stOtherStrings: return &OtherStrings;
    case stLocales: return &Locales;
    case stCollections: return &Collections;
    case stCharSets: return &CharSets;
    default: return nullptr;
    }
}

// Matches the names from StringsTypeListName without regard to case; no match gives nullptr.
TStringVec* TlcCustomLang::GetListOfName(const std::string& name)
{
    for (int t = 0; t < kStringsTypeCount; ++t)
        if (AnsiSameText(name, StringsTypeListName(t))) return GetListOfType(t);
    return nullptr;
}

void TlcCustomLang::SetList(int type, const TStringVec& rows)
{
    TStringVec* list = GetListOfType(type);
    // Assigning a list to itself, or to an unknown type, does nothing.
    if (!list || list == &rows) return;
    *list = rows;
    // Dialog captions are stored without applying; any other list is recorded in ListForChange and
    // the language is applied at once.
    if (type == stDlgsCaptions) return;
    ListForChange = type;
    ApplyLanguage();
}

// ---- settings -------------------------------------------------------------------------------------

void TlcCustomLang::SetActiveLanguage(int v)
{
    if (v == m_activeLanguage) return;
    // During Streaming an index out of range is ignored; otherwise, e.g. 3 with two languages, it
    // throws with the range [1..2] in the message.
    if (v < 1 || v > m_numOfLanguages) {
        if (Streaming) return;
        throw ELanguageError(Fmt("%d - is not a valid property value!", v) + "\r" +
                             Fmt("Value must be within [1..%d]!", m_numOfLanguages));
    }
    // Unlike SetList, which names one list type in ListForChange, a language switch sets it to -1
    // before applying.
    ListForChange = -1;
    m_activeLanguage = v;
    // m_language follows the index only outside streaming and only when a name exists at that
    // position.
    if (!Streaming && static_cast<int>(m_langNames.size()) >= v) m_language = m_langNames[static_cast<size_t>(v - 1)];
    // A linked dispatcher makes the component apply even while streaming; ChangingCursor -1 turns
    // off the wait cursor, and the catch ends the cursor before rethrowing so begin and end stay
    // paired.
    if (m_dispatcher || !Streaming) {
        if (ChangingCursor != -1) CoreHooks::BeginWaitCursor();
        try {
            ApplyLanguage();
        } catch (...) {
            if (ChangingCursor != -1) CoreHooks::EndWaitCursor();
            throw;
        }
        if (ChangingCursor != -1) CoreHooks::EndWaitCursor();
    }
}

void TlcCustomLang::SetNumOfLanguages(int v)
{
    if (v == m_numOfLanguages) return;
    if (v < 1)
        throw ELanguageError(std::to_string(v) + " - is not a valid property value !\rValue must be more than ZERO !");
    // Shrinking cuts every row of every list; growing changes no rows here, and only CompleteRows
    // below pads Strings, DlgsCaptions and Locales.
    if (v < m_numOfLanguages) {
        for (int t = 0; t < kStringsTypeCount; ++t) {
            TStringVec* list = GetListOfType(t);
            if (!list) continue;
            for (auto& row : *list) {
                // Keep the key and the first v texts: cut after the (v+1)-th delimiter.
                size_t pos = 1;
                int found = 0;
                size_t d = std::string::npos;
                // Example with v = 1 and '|': "K|a|b|c|" has its second delimiter at 3, so it is
                // cut to "K|a|"; rows with no more than v + 1 delimiters stay as they are.
                while (found < v + 1) {
                    d = row.find(m_langDelim, pos);
                    if (d == std::string::npos) break;
                    ++found;
                    pos = d + 1;
                }
                if (found == v + 1) row.resize(d + 1);
            }
        }
    }
    // The names are then padded with "Language N<k>" entries or trimmed, so there are exactly v of
    // them.
    m_numOfLanguages = v;
    while (static_cast<int>(m_langNames.size()) < v) m_langNames.push_back("Language N" + std::to_string(m_langNames.size() + 1));
    while (static_cast<int>(m_langNames.size()) > v) m_langNames.pop_back();
    // Outside streaming, rows gain missing delimiters and the string tables are rebuilt, so
    // lookups see the new column count.
    if (!Streaming) {
        CompleteRows();
        RebuildStringTables();
    }
}

void TlcCustomLang::SetLangDelim(char d)
{
    if (d == m_langDelim) return;
    // While streaming, rows keep the delimiter they were read with; Loaded converts tab-delimited
    // rows itself.
    if (!Streaming) ReplaceDelimiter(m_langDelim, d);
    m_langDelim = d;
}

void TlcCustomLang::SetLangNames(const TStringVec& names)
{
    // The language count is set to the number of names, but no rows are padded or cut here, unlike
    // in SetNumOfLanguages.
    if (&names == &m_langNames) return;
    m_langNames = names;
    if (m_activeLanguage >= 1 && m_activeLanguage <= static_cast<int>(m_langNames.size()))
        m_language = m_langNames[static_cast<size_t>(m_activeLanguage - 1)];
    m_numOfLanguages = static_cast<int>(m_langNames.size());
}

void TlcCustomLang::SetLanguage(const std::string& name)
{
    if (name == m_language) return;
    // The search is case-sensitive; during streaming an unknown name is appended to m_langNames
    // instead of being refused.
    auto it = std::find(m_langNames.begin(), m_langNames.end(), name);
    if (it == m_langNames.end()) {
        if (!Streaming) throw ELanguageError("Language name shall be included in LangNames property!");
        m_langNames.push_back(name);
        it = m_langNames.end() - 1;
    }
    const int pos = static_cast<int>(it - m_langNames.begin()) + 1;
    m_language = name;
    // The index is applied only outside streaming and when not Suspended; otherwise only
    // m_language changes.
    if (!Streaming && !Suspended) SetActiveLanguage(pos);
}

void TlcCustomLang::SetNeedAllDlgs(bool on)
{
    m_needAllDlgs = on;
    // While streaming, the dialog rows wait for Loaded, which calls AdjustDialogRows.
    if (!Streaming) AdjustDialogRows();
}

void TlcCustomLang::SetChangeLocales(bool on)
{
    m_changeLocales = on;
    // Seeds Locales only when it is empty: each row pairs a locale name with the matching regional
    // value as its first-language text.
    if (on && Locales.empty())
        for (int i = 0; i < kLocaleCount; ++i)
            Locales.push_back(std::string(LocaleName(i)) + m_langDelim + m_regional[static_cast<size_t>(i)] + m_langDelim);
}

void TlcCustomLang::SetDefaultLanguage(int v)
{
    // Values outside 1..NumOfLanguages are ignored without an error.
    if (v >= 1 && v <= m_numOfLanguages) m_defaultLanguage = v;
}

void TlcCustomLang::SetLangDispatcher(TlcLangDispatcher* d)
{
    // Unlinks only from a different earlier dispatcher; setting the same one again keeps the link.
    if (m_dispatcher && m_dispatcher != d) m_dispatcher->UnlinkLang(this);
    m_dispatcher = d;
    // During streaming, the dispatcher's count and default settings are copied but linking waits
    // for Loaded; outside streaming, linking happens now if there is an owner and the component is
    // not Suspended.
    if (Streaming) {
        if (d) {
            m_numOfLanguages = d->NumOfLanguages();
            m_defaultLanguage = d->DefaultLanguage();
            UseDefaultLanguage = d->UseDefaultLanguage();
        }
    } else if (d && m_owner && !Suspended) {
        d->LinkLang(this);
    }
}

// ---- after streaming ------------------------------------------------------------------------------

void TlcCustomLang::AdjustDialogRows()
{
    // Adds the rows from the current count up to kDlgCount with their default text; rows already
    // present are kept.
    if (m_needAllDlgs) {
        for (int i = static_cast<int>(DlgsCaptions.size()); i < kDlgCount; ++i)
            DlgsCaptions.push_back(DlgKey(i) + m_langDelim + DlgGerman(i) + m_langDelim);
    } else if (DlgsCaptions.size() == static_cast<size_t>(kDlgCount)) {
        // Removal runs only when the list holds exactly kDlgCount rows; the scan goes backwards so
        // erasing keeps earlier indexes valid, and only rows keyed by one of the first
        // kBaseDlgCount dialog keys are kept.
        for (size_t i = DlgsCaptions.size(); i-- > 0;) {
            const std::string key = TextBefore(DlgsCaptions[i], m_langDelim);
            bool base = false;
            for (int b = 0; b < kBaseDlgCount && !base; ++b) base = key == DlgKey(b);
            if (!base) DlgsCaptions.erase(DlgsCaptions.begin() + static_cast<long>(i));
        }
    }
}

bool TlcCustomLang::ExcludedProperty(const std::string& componentName, const std::string& propertyName) const
{
    // "Name" is always excluded; after it come the plain list, which applies to any component, and
    // then "Component.Property" pairs from SmartExcludeProps, all matched without regard to case.
    if (propertyName == "Name") return true;
    for (const auto& p : ExcludedProperties)
        if (AnsiSameText(p, propertyName)) return true;
    const std::string smart = componentName + "." + propertyName;
    for (const auto& p : SmartExcludeProps)
        if (AnsiSameText(p, smart)) return true;
    return false;
}

void TlcCustomLang::ApplyExcludedPropertiesToRows()
{
    auto listed = [this](const char* p) {
        for (const auto& e : ExcludedProperties)
            if (AnsiSameText(e, p)) return true;
        return false;
    };
    // A whole list goes when its property is excluded; excluding Font drops CharSets as well.
    if (listed("Caption")) Captions.clear();
    if (listed("Hint")) Hints.clear();
    if (listed("DisplayLabel")) DisplayLabels.clear();
    if (listed("Font")) {
        Fonts.clear();
        CharSets.clear();
    }
    if (listed("Charset")) CharSets.clear();
    // Keys are split at dots, and Collections keys also at '['; "Grid.Columns[0].Title" gives
    // "Grid", "Columns", "0]", "Title", so word 1 names the property and, for collections, word 3
    // names the item property.
    for (TStringVec* list : {&MultiLines, &OtherStrings, &Collections}) {
        const bool coll = list == &Collections;
        // Backwards, so erasing a row keeps the remaining indexes valid.
        for (size_t i = list->size(); i-- > 0;) {
            const std::string key = TextBefore((*list)[i], m_langDelim);
            TStringVec words;
            std::string cur;
            for (char c : key) {
                if (c == '.' || (coll && c == '[')) {
                    words.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
            words.push_back(cur);
            bool excluded = words.size() >= 2 && ExcludedProperty(words[0], words[1]);
            if (!excluded && coll && words.size() >= 4) excluded = ExcludedProperty(words[0], words[3]);
            if (excluded) list->erase(list->begin() + static_cast<long>(i));
        }
    }
}

void TlcCustomLang::Loaded()
{
    // Streaming ends even when the rest is skipped for an owner-less or Suspended component.
    Streaming = false;
    if (!m_owner || Suspended) return;
    AdjustDialogRows();
    // With external common strings, the component drops its own dialog and locale rows; FindText
    // then reads them from another linked component.
    if (Options & loUseExtCommonStrings) {
        DlgsCaptions.clear();
        Locales.clear();
    }
    // Rows stored with tab delimiters are upgraded to the current delimiter.
    if (m_langDelim == '\t') {
        // The delimiter is switched and every row and extended value is rewritten from tab to
        // '\x01'.
        m_langDelim = '\x01';
        ReplaceDelimiter('\t', '\x01');
    } else {
        // Counts the tabs in a list's first row only; an empty list counts zero.
        auto tabs = [](const TStringVec& l) {
            return l.empty() ? 0 : static_cast<int>(std::count(l[0].begin(), l[0].end(), '\t'));
        };
        // Tab rows under another delimiter are recognised by any tab in the first dialog or locale
        // row, or by exactly NumOfLanguages + 1 tabs in the first caption or hint row.
        if (tabs(DlgsCaptions) > 0 || tabs(Locales) > 0 || tabs(Captions) == m_numOfLanguages + 1 ||
            tabs(Hints) == m_numOfLanguages + 1)
            ReplaceDelimiter('\t', m_langDelim);
    }
    // A Locales list of exactly 11 rows is extended up to kLocaleCount with rows built from the
    // current regional values.
    if (Locales.size() == 11)
        for (int i = 11; i < kLocaleCount; ++i)
            Locales.push_back(std::string(LocaleName(i)) + m_langDelim + m_regional[static_cast<size_t>(i)] + m_langDelim);
    ApplyExcludedPropertiesToRows();
    // Only the key-sorted table is built here; the resource table is built by RebuildStringTables.
    BuildStringTable(m_keyTable, 0);
    // Linking may load the dispatcher's file and apply the language (see LinkLang).
    if (m_dispatcher) m_dispatcher->LinkLang(this);
    if (IsInheritedOwner) ApplyLanguage();
}

void TlcCustomLang::Notification(void* component)
{
    // Both tests run, so an object that is both the dispatcher and the font holder clears both
    // pointers.
    if (!component) return;
    if (component == m_dispatcher) m_dispatcher = nullptr;
    if (component == FontHolder) FontHolder = nullptr;
}

void TlcCustomLang::ComponentRemoved(const std::string& name)
{
    // An empty name does nothing; otherwise matches are removed from DoNotTranslate, and so is
    // every extended translation whose identifier starts with "Name.", scanning downward so Delete
    // keeps the indexes valid.
    if (name.empty()) return;
    DoNotTranslate.erase(std::remove_if(DoNotTranslate.begin(), DoNotTranslate.end(),
                                        [&](const std::string& n) { return AnsiSameText(n, name); }),
                         DoNotTranslate.end());
    for (int i = ExtendedTranslations.Count() - 1; i >= 0; --i)
        if (StartsText(name + ".", ExtendedTranslations.Items(i).Identifier)) ExtendedTranslations.Delete(i);
}

// ---- rows -----------------------------------------------------------------------------------------

std::string TlcCustomLang::RowValue(const TStringVec& list, const std::string& key, int column) const
{
    // Takes the first row whose key matches without regard to case; column 0 is the key, and no
    // match gives an empty string.
    for (const auto& row : list)
        if (AnsiSameText(TextBefore(row, m_langDelim), key)) return DelimitedField(row, m_langDelim, column);
    return {};
}

void TlcCustomLang::SetRowValue(TStringVec& list, const std::string& text, int column, const std::string& key)
{
    // Column 0 is the key and cannot be set this way.
    if (column < 1) return;
    for (auto& row : list) {
        if (!AnsiSameText(TextBefore(row, m_langDelim), key)) continue;
        int found = 0;
        const size_t pos = FieldStart(row, m_langDelim, column, found);
        if (found < column) return; // fewer delimiters than the column number: unchanged
        const size_t end = row.find(m_langDelim, pos);
        // Example with '|' and column 1: "K|a|" becomes "K|x|", and the unterminated "K|a" also
        // becomes "K|x|", because a closing delimiter is added.
        if (end == std::string::npos) row = row.substr(0, pos) + text + m_langDelim;
        else row = row.substr(0, pos) + text + row.substr(end);
        // Changes to Strings also patch both key tables, so lookups agree without a rebuild; a
        // value vector shorter than the column grows with empty entries.
        if (&list == &Strings) {
            for (TlcStringsCollection* table : {&m_keyTable, &m_resTable}) {
                const int i = table->IndexOf(key);
                if (i < 0) continue;
                auto& vals = table->Items(i).Values;
                if (vals.size() < static_cast<size_t>(column)) vals.resize(static_cast<size_t>(column));
                vals[static_cast<size_t>(column - 1)] = text;
            }
        }
        // Only the first row with a matching key changes.
        return;
    }
}

// Rebuilds each row from its key and every field except column k, stopping at the first field the
// row lacks; "K|a|b|" with k = 1 becomes "K|b|".
void TlcCustomLang::DeleteColumn(TStringVec& list, int k) const
{
    for (auto& row : list) {
        std::string r = DelimitedField(row, m_langDelim, 0) + m_langDelim;
        for (int i = 1; i <= m_numOfLanguages + 1; ++i) {
            if (i == k) continue;
            // Fields beyond the row's own delimiters are not added.
            int found = 0;
            const size_t pos = FieldStart(row, m_langDelim, i, found);
            if (found < i || pos > row.size()) break;
            // A field that would start at the row's end is absent, so it is not copied as an empty
            // one.
            if (pos == row.size()) break;
            r += DelimitedField(row, m_langDelim, i) + m_langDelim;
        }
        row = r;
    }
}

void TlcCustomLang::MoveColumn(TStringVec& list, int from, int to) const
{
    // Columns are 1-based language columns; a row with fewer fields is padded with empty ones
    // before the move.
    if (from == to || from < 1 || to < 1) return;
    for (auto& row : list) {
        TStringVec fields;
        // Counts the delimiters after the key's first byte, and a trailing one closes the last
        // field, so "K|a|b|" gives n = 2.
        int n = static_cast<int>(std::count(row.begin() + (row.empty() ? 0 : 1), row.end(), m_langDelim));
        if (n > 0 && row.back() == m_langDelim) --n; // nothing after the last delimiter
        for (int i = 1; i <= n; ++i) fields.push_back(DelimitedField(row, m_langDelim, i));
        while (static_cast<int>(fields.size()) < std::max(from, to)) fields.emplace_back();
        const std::string moved = fields[static_cast<size_t>(from - 1)];
        fields.erase(fields.begin() + (from - 1));
        // Example: from 1 to 2 turns "K|a|b|" into "K|b|a|".
        fields.insert(fields.begin() + (to - 1), moved);
        std::string r = DelimitedField(row, m_langDelim, 0) + m_langDelim;
        for (const auto& f : fields) r += f + m_langDelim;
        row = r;
    }
}

void TlcCustomLang::ReplaceDelimiter(char from, char to)
{
    for (int t = 0; t < kStringsTypeCount; ++t)
        if (TStringVec* list = GetListOfType(t))
            for (auto& row : *list) row = ReplaceByte(row, from, to);
    // Extended translation values carry the same delimiter, so they are rewritten too.
    for (int i = 0; i < ExtendedTranslations.Count(); ++i)
        ExtendedTranslations.Items(i).Values = ReplaceByte(ExtendedTranslations.Items(i).Values, from, to);
}

void TlcCustomLang::CompleteRows()
{
    for (TStringVec* list : {&Strings, &DlgsCaptions, &Locales})
        for (auto& row : *list) {
            // Counts every delimiter in the row; with two languages "K|a|" gains one and becomes
            // "K|a||".
            int n = static_cast<int>(std::count(row.begin(), row.end(), m_langDelim));
            // Bounded by the language count.
            for (; n < m_numOfLanguages + 1; ++n) row += m_langDelim;
        }
}

// Each item gets the key and exactly NumOfLanguages values, empty where the row lacks them, and
// the table is sorted on sortColumn (0 for the key) for FindValue.
void TlcCustomLang::BuildStringTable(TlcStringsCollection& table, int sortColumn)
{
    table.Clear();
    for (const auto& row : Strings) {
        auto& item = table.Add();
        item.Key = DelimitedField(row, m_langDelim, 0);
        for (int k = 1; k <= m_numOfLanguages; ++k) item.Values.push_back(DelimitedField(row, m_langDelim, k));
    }
    table.SortColumn = sortColumn;
    table.Sort();
}

void TlcCustomLang::RebuildStringTables()
{
    BuildStringTable(m_keyTable, 0);
    // The resource table is built only with HandleResourceStrings set and an owner, sorted on
    // ResourceLanguageIndex.
    if (HandleResourceStrings && m_owner) BuildStringTable(m_resTable, ResourceLanguageIndex);
}

// ---- lookups --------------------------------------------------------------------------------------

bool TlcCustomLang::TestModeActive() const { return m_dispatcher && m_dispatcher->TestModeInfo.Active; }

const TTestModeInfo* TlcCustomLang::TestModeInfo() const
{
    return m_dispatcher ? &m_dispatcher->TestModeInfo : nullptr;
}

// Returns whether the key exists; an empty text is replaced first by the test-mode transform of
// column 1 (only when the active language is above 1), then by column 1 itself when useFirstColumn
// is set.
bool TlcCustomLang::FindText(const TStringVec& list, const std::string& key, std::string& text, bool useFirstColumn)
{
    text.clear();
    const TStringVec* src = &list;
    bool redirected = false;
    const bool common = (Options & loUseExtCommonStrings) && (&list == &DlgsCaptions || &list == &Locales);
    const bool ud = (Options & loUseExtUDStrings) && &list == &Strings;
    // Shared lists come from the first linked component whose matching list is non-empty, which
    // may be this one; without a dispatcher the lookup fails without throwing, even with
    // DoRaiseExceptions.
    if (common || ud) {
        if (!m_dispatcher) return false;
        for (int i = 0; i < m_dispatcher->Count(); ++i) {
            TlcCustomLang* other = m_dispatcher->Items(i);
            const TStringVec* l = &list == &DlgsCaptions ? &other->DlgsCaptions
                                  : &list == &Locales   ? &other->Locales
                                                        : &other->Strings;
            if (!l->empty()) {
                src = l;
                redirected = other != this;
                break;
            }
        }
    }
    const bool testMode = TestModeActive() && m_activeLanguage > 1;
    // This component's own Strings go through the sorted key table; every other case scans the
    // rows.
    if (src == &Strings && !redirected) {
        const bool found = m_keyTable.FindValue(key, m_activeLanguage, text);
        if (!found && DoRaiseExceptions) throw ELanguageError("String identifier \"" + key + "\" not found!");
        if (text.empty() && found && testMode) {
            std::string first;
            m_keyTable.FindValue(key, 1, first);
            text = TestModeTransform(*TestModeInfo(), first);
        }
        if (text.empty() && found && useFirstColumn) m_keyTable.FindValue(key, 1, text);
        return found;
    }
    // A row matches only when it starts with the key followed by the delimiter, so key "OK" does
    // not match a row keyed "OKAY".
    const std::string prefix = key + m_langDelim;
    for (const auto& row : *src) {
        if (!StartsText(prefix, row)) continue;
        text = DelimitedField(row, m_langDelim, m_activeLanguage);
        if (text.empty() && testMode) text = TestModeTransform(*TestModeInfo(), DelimitedField(row, m_langDelim, 1));
        if (text.empty() && useFirstColumn) text = DelimitedField(row, m_langDelim, 1);
        return true;
    }
    if (DoRaiseExceptions) throw ELanguageError("String identifier \"" + key + "\" not found!");
    return false;
}

bool TlcCustomLang::StringText(const std::string& key, std::string& text)
{
    // Falls back to the first column only when TranslateType is ttGetDefault.
    return FindText(Strings, key, text, TranslateType == ttGetDefault);
}

std::string TlcCustomLang::TranslatedStringRaw(const std::string& key)
{
    std::string text;
    // Without UseDefaultLanguage the fallback is always the first column.
    if (!UseDefaultLanguage) {
        FindText(Strings, key, text, true);
        return text;
    }
    StringText(key, text);
    if (text.empty()) {
        // Fallbacks run in the order active, default, first column; the active index is swapped
        // temporarily and restored on both normal and exceptional exit.
        const int saved = m_activeLanguage;
        m_activeLanguage = m_defaultLanguage;
        try {
            StringText(key, text);
            if (text.empty()) FindText(Strings, key, text, true);
        } catch (...) {
            m_activeLanguage = saved;
            throw;
        }
        m_activeLanguage = saved;
    }
    return text;
}

std::string TlcCustomLang::TranslatedString(const std::string& key) { return RowToUtf8(TranslatedStringRaw(key)); }

// Decodes row bytes with the code page of CurrentCharset; 1252, and any failed conversion, use the
// cp1252 decoder.
std::string TlcCustomLang::RowToUtf8(const std::string& bytes) const
{
    const int cp = CharsetCodePage(CurrentCharset);
    if (cp == 1252) return Cp1252ToUtf8(bytes);
    std::string out;
    if (CodePageToUtf8(cp, bytes, out)) return out;
    return Cp1252ToUtf8(bytes);
}

// The reverse of RowToUtf8, with the same cp1252 fallback.
std::string TlcCustomLang::Utf8ToRow(const std::string& utf8) const
{
    const int cp = CharsetCodePage(CurrentCharset);
    if (cp == 1252) return Utf8ToCp1252(utf8);
    std::string out;
    if (Utf8ToCodePage(cp, utf8, out)) return out;
    return Utf8ToCp1252(utf8);
}

// ---- message dialogs ------------------------------------------------------------------------------

TlcMessageDialogInfo TlcCustomLang::CreateMessageDialog(const std::string& msg, TMsgDlgType kind,
                                                        TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                                                        TMsgDlgBtn cancelButton)
{
    TlcMessageDialogInfo dlg;
    dlg.Kind = kind;
    dlg.Message = msg;
    std::string text;
    // mtCustom takes the application title; kinds outside both cases keep an empty caption.
    if (kind == mtCustom) {
        dlg.Caption = LcApplicationTitle();
    } else if (kind >= mtWarning && kind <= mtConfirmation) {
        FindText(DlgsCaptions, kKindCaptions[kind], text, true);
        dlg.Caption = RowToUtf8(text);
    }
    auto has = [buttons](TMsgDlgBtn b) { return (buttons & MsgBtn(b)) != 0; };
    TMsgDlgBtn def = defaultButton, cancel = cancelButton;
    // mbOK as default means OK, else Yes, else Retry, and mbCancel as cancel means Cancel, else
    // No, else OK; a Yes/No box with these defaults gets Yes as default and No as cancel.
    if (def == mbOK) def = has(mbOK) ? mbOK : has(mbYes) ? mbYes : mbRetry;
    if (cancel == mbCancel) cancel = has(mbCancel) ? mbCancel : has(mbNo) ? mbNo : mbOK;
    // Buttons appear in table order, whatever order the flags were set in.
    for (int b = 0; b < kMsgDlgBtnCount; ++b) {
        if (!has(static_cast<TMsgDlgBtn>(b))) continue;
        TlcMessageDialogInfo::TButton btn;
        btn.Name = kBtnNames[b];
        std::string key = btn.Name;
        std::replace(key.begin(), key.end(), '_', ' ');
        FindText(DlgsCaptions, key, text, true);
        btn.Caption = RowToUtf8(text);
        btn.Kind = static_cast<TMsgDlgBtn>(b);
        btn.ModalResult = kBtnResults[b];
        btn.Default = b == def;
        btn.Cancel = b == cancel;
        dlg.Buttons.push_back(btn);
    }
    return dlg;
}

TModalResult TlcCustomLang::ShowMessageDialog(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                                     int helpContext, TMsgDlgBtn defaultButton, TMsgDlgBtn cancelButton)
{
    return ShowMessageDialogAt(msg, kind, buttons, helpContext, -1, -1, std::string(), defaultButton, cancelButton);
}

TModalResult TlcCustomLang::ShowMessageDialogPos(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                                        int helpContext, int x, int y, TMsgDlgBtn defaultButton,
                                        TMsgDlgBtn cancelButton)
{
    return ShowMessageDialogAt(msg, kind, buttons, helpContext, x, y, std::string(), defaultButton, cancelButton);
}

TModalResult TlcCustomLang::ShowMessageDialogAt(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                                       int helpContext, int x, int y, const std::string& helpFile,
                                       TMsgDlgBtn defaultButton, TMsgDlgBtn cancelButton)
{
    TlcMessageDialogInfo dlg = CreateMessageDialog(msg, kind, buttons, defaultButton, cancelButton);
    dlg.HelpContext = helpContext;
    dlg.HelpFile = helpFile;
    dlg.X = x;
    dlg.Y = y;
    // A hook's answer is mapped to a modal result, which may throw EMessageDialogAnswer; without a
    // hook the text is shown plainly and the default button's result is returned as if it had been
    // pressed.
    if (DialogHook()) return MsgDlgAnswerResult(dlg, DialogHook()(dlg));
    CoreHooks::ShowPlainMessage(dlg.Caption.empty() ? dlg.Message : dlg.Caption + ": " + dlg.Message);
    for (const auto& b : dlg.Buttons)
        if (b.Default) return b.ModalResult;
    return mrNone;
}

TModalResult TlcCustomLang::ShowTextMessagePos(const std::string& msg, int x, int y)
{
    // A text message is a custom dialog with only an OK button.
    return ShowMessageDialogPos(msg, mtCustom, MsgBtn(mbOK), 0, x, y, mbOK, mbCancel);
}

// ---- property text and extended items -------------------------------------------------------------

bool TlcCustomLang::GetPropTextOf(ILcObject* obj, const std::string& prop, std::string& rowText)
{
    // Returns false with empty text for a null object or when the property text cannot be read;
    // otherwise the UTF-8 value is converted to row bytes.
    rowText.clear();
    if (!obj) return false;
    std::string utf8;
    if (!obj->GetPropText(prop, utf8)) return false;
    rowText = Utf8ToRow(utf8);
    return true;
}

void TlcCustomLang::SetPropTextOf(ILcObject* obj, const std::string& prop, const std::string& rowText)
{
    if (!obj) return;
    obj->SetPropText(prop, RowToUtf8(rowText));
}

// Resolves identifiers like "Comp.Sub.Coll[2].Prop": the first segment is the owner when the
// identifier starts with the owner's class name, else a component of that name; middle segments
// walk object properties, and the last is returned in propName.
ILcObject* TlcCustomLang::ResolveExtendedTarget(const std::string& identifier, std::string& propName)
{
    propName.clear();
    if (!m_owner) return nullptr;
    const size_t dot = identifier.find('.');
    if (dot == std::string::npos) return nullptr;
    ILcObject* obj = nullptr;
    if (StartsStr(OwnerClassName() + ".", identifier)) obj = m_owner;
    else obj = m_owner->FindComponent(identifier.substr(0, dot));
    std::string rest = identifier.substr(dot + 1);
    // Bounded by the identifier's length: every step removes one segment.
    while (obj && rest.find('.') != std::string::npos) {
        const std::string seg = rest.substr(0, rest.find('.'));
        rest = rest.substr(rest.find('.') + 1);
        const size_t br = seg.find('[');
        ILcObject* child = obj->GetObjectProp(br == std::string::npos ? seg : seg.substr(0, br));
        // The segment is tried first without its bracket part, then as written.
        if (!child && br != std::string::npos) child = obj->GetObjectProp(seg);
        if (!child) return nullptr;
        if (ILcCollection* coll = child->AsCollection()) {
            if (br == std::string::npos) return nullptr;
            const size_t close = seg.find(']', br);
            int idx = -1;
            if (close == std::string::npos || !TryStrToInt(seg.substr(br + 1, close - br - 1), idx)) return nullptr;
            // A collection step needs a numeric index within Count; a missing, non-numeric or
            // out-of-range index fails.
            if (idx < 0 || idx >= coll->Count()) return nullptr;
            obj = coll->Item(idx);
        } else {
            obj = child;
        }
    }
    // An identifier ending in a dot, or a chain that breaks, returns nullptr.
    if (!obj || rest.empty()) return nullptr;
    propName = rest;
    return obj;
}

std::string TlcCustomLang::GetExtendedValue(const std::string& identifier)
{
    std::string prop;
    ILcObject* obj = ResolveExtendedTarget(identifier, prop);
    if (!obj) return {};
    TLcPropInfo info;
    if (!FindPropInfo(obj, prop, info)) return {};
    // Class-typed properties are handled only when they are string lists, joined as comma text of
    // row bytes; any other class property gives an empty value.
    if (info.Kind == TTypeKind::tkClass) {
        ILcObject* o = obj->GetObjectProp(prop);
        ILcStrings* s = o ? o->AsStrings() : nullptr;
        if (!s) return {};
        TStringVec lines;
        for (int i = 0; i < s->Count(); ++i) lines.push_back(Utf8ToRow(s->Get(i)));
        return GetCommaText(lines);
    }
    std::string text;
    GetPropTextOf(obj, prop, text);
    return text;
}

void TlcCustomLang::SetExtendedValue(const std::string& identifier, const std::string& rowText)
{
    std::string prop;
    ILcObject* obj = ResolveExtendedTarget(identifier, prop);
    if (!obj) return;
    TLcPropInfo info;
    if (!FindPropInfo(obj, prop, info)) return;
    if (info.Kind == TTypeKind::tkClass) {
        ILcObject* o = obj->GetObjectProp(prop);
        ILcStrings* s = o ? o->AsStrings() : nullptr;
        if (!s) return;
        TStringVec lines;
        // The comma text is split back into lines converted to UTF-8, and RefillStrings brings the
        // target to exactly that many items.
        for (const auto& l : ParseCommaText(rowText)) lines.push_back(RowToUtf8(l));
        RefillStrings(*s, lines);
        return;
    }
    SetPropTextOf(obj, prop, rowText);
}

// ---- applying and files -----------------------------------------------------------------------------

void TlcCustomLang::ApplyLanguage() { ApplyLanguageTo(*this); }

void TlcCustomLang::LoadFromSibFile(const std::string& fileName)
{
    // An owner-less component loads nothing.
    if (!m_owner) return;
    // The dispatcher's cached reader is reused only for the dispatcher's own file, compared
    // without regard to case; any other file gets a temporary reader.
    if (m_dispatcher && m_dispatcher->HasSibReader() && AnsiSameText(m_dispatcher->FileName, fileName)) {
        m_dispatcher->SibReader().LoadFromFile(*this, OwnerClassName(), fileName);
    } else {
        TSIBFileManager reader;
        reader.LoadFromFile(*this, OwnerClassName(), fileName);
    }
    // Tables are rebuilt before applying, so Strings lookups see the loaded rows.
    RebuildStringTables();
    ApplyLanguage();
}

void TlcCustomLang::LoadAllFromFile(const std::string& fileName, bool clearFirst)
{
    lcTextFile::LoadAllFromFile(*this, fileName, clearFirst);
}

void TlcCustomLang::LoadAllFromFileNoApply(const std::string& fileName, bool clearFirst)
{
    lcTextFile::LoadAllFromFileNoApply(*this, fileName, clearFirst);
}

void TlcCustomLang::LoadAllFromIniStream(TStream& stream, bool clearFirst)
{
    lcTextFile::LoadAllFromIniStream(*this, stream, clearFirst);
}

// ---- TlcLangDispatcher ----------------------------------------------------------------------------

TlcLangDispatcher::TlcLangDispatcher() : m_langNames{"Language N1"} {}

TlcLangDispatcher::~TlcLangDispatcher()
{
    // Walks backwards and rechecks the size, because SetLangDispatcher(nullptr) unlinks the
    // component and shrinks m_links.
    for (size_t i = m_links.size(); i-- > 0;)
        if (i < m_links.size()) m_links[i]->SetLangDispatcher(nullptr);
}

TSIBFileManager& TlcLangDispatcher::SibReader()
{
    // Created on first use and kept for the dispatcher's lifetime.
    if (!m_sib) m_sib = std::make_unique<TSIBFileManager>();
    return *m_sib;
}

void TlcLangDispatcher::LinkLang(TlcCustomLang* lang)
{
    // Null or already linked components are ignored, so linking twice loads and applies nothing
    // more.
    if (!lang || std::find(m_links.begin(), m_links.end(), lang) != m_links.end()) return;
    m_links.push_back(lang);
    // The back-pointer is set before the count is pushed; SetNumOfLanguages pads or cuts the rows,
    // then the dispatcher's names overwrite the generated ones.
    lang->m_dispatcher = this;
    lang->SetNumOfLanguages(m_numOfLanguages);
    lang->m_langNames = m_langNames;
    lang->m_language = m_language;
    // With an existing file, the index is written directly, without SetActiveLanguage's apply;
    // afterwards the dispatcher adopts the names and count that the load left in the component.
    if (FileExists(FileName)) {
        lang->m_activeLanguage = m_activeLanguage;
        try {
            if (IsSibFileName(FileName)) {
                SibReader();
                lang->LoadFromSibFile(FileName);
            } else {
                lang->LoadAllFromFile(FileName, true);
            }
        } catch (const ELanguageError& e) {
            // A damaged entry: the window keeps the texts of its form data.
            CoreHooks::ShowPlainMessage(FileName + ": " + e.what());
        }
        m_langNames = lang->LangNames();
        m_numOfLanguages = lang->NumOfLanguages();
    } else {
        // Without a file the language is applied now, unless the component already shows that
        // index.
        lang->SetActiveLanguage(m_activeLanguage);
    }
    // The callback runs after every link, including one whose file load reported an error.
    if (OnLinkToDispatcher) OnLinkToDispatcher(this, lang);
}

void TlcLangDispatcher::UnlinkLang(TlcCustomLang* lang)
{
    // Unknown components are ignored; other components lose FontHolder pointers to it, and its
    // back-pointer is cleared only if it points here.
    auto it = std::find(m_links.begin(), m_links.end(), lang);
    if (it == m_links.end()) return;
    m_links.erase(it);
    for (TlcCustomLang* l : m_links)
        if (l->FontHolder == lang) l->FontHolder = nullptr;
    if (lang->m_dispatcher == this) lang->m_dispatcher = nullptr;
}

void TlcLangDispatcher::SetActiveLanguage(int v)
{
    const int old = m_activeLanguage;
    m_activeLanguage = v;
    // Components may link or unlink from their handlers; walk by index against the current size.
    size_t i = 0;
    try {
        // Example: with three components where the second throws, the first is switched back to
        // old, the third is never touched, and the error is rethrown.
        for (; i < m_links.size(); ++i) m_links[i]->SetActiveLanguage(v);
    } catch (const ELanguageError&) {
        // A component refused the language: the switch did not happen. The dispatcher keeps its index
        // (the value saved at exit) and the components that had switched go back, so the screen and
        // the saved index agree.
        m_activeLanguage = old;
        for (size_t k = 0; k < i && k < m_links.size(); ++k) {
            try {
                m_links[k]->SetActiveLanguage(old);
            } catch (const ELanguageError&) {
                // A component that cannot show the old language either keeps what it shows.
            }
        }
        throw;
    }
    // m_language changes only after every component has accepted the index.
    if (!Streaming && v >= 1 && static_cast<int>(m_langNames.size()) >= v) m_language = m_langNames[static_cast<size_t>(v - 1)];
}

void TlcLangDispatcher::SetNumOfLanguages(int v)
{
    // No range check here: names are padded or trimmed, and each component's SetNumOfLanguages
    // throws for v < 1.
    m_numOfLanguages = v;
    while (static_cast<int>(m_langNames.size()) < v) m_langNames.push_back("Language N" + std::to_string(m_langNames.size() + 1));
    while (static_cast<int>(m_langNames.size()) > std::max(v, 0)) m_langNames.pop_back();
    for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->SetNumOfLanguages(v);
}

void TlcLangDispatcher::SetLangNames(const TStringVec& names)
{
    if (&names == &m_langNames) return;
    m_langNames = names;
    if (m_activeLanguage >= 1 && m_activeLanguage <= static_cast<int>(m_langNames.size()))
        m_language = m_langNames[static_cast<size_t>(m_activeLanguage - 1)];
    // Each component receives the names directly and is then switched by name, which applies the
    // language when it differs from the one the component holds.
    for (size_t i = 0; i < m_links.size(); ++i) {
        TlcCustomLang* l = m_links[i];
        l->m_langNames = m_langNames;
        if (!m_language.empty()) l->SetLanguage(m_language);
    }
    // The count follows the names, at least 1, so component rows are cut or padded to match.
    SetNumOfLanguages(std::max(1, static_cast<int>(m_langNames.size())));
}

void TlcLangDispatcher::SetLanguage(const std::string& name)
{
    if (name == m_language) return;
    auto it = std::find(m_langNames.begin(), m_langNames.end(), name);
    // An unknown name throws unless the name list is empty, in which case only m_language changes.
    if (it == m_langNames.end() && !m_langNames.empty())
        throw ELanguageError("Language name shall be included in LangNames property!");
    m_language = name;
    if (!Streaming && !m_langNames.empty()) SetActiveLanguage(static_cast<int>(it - m_langNames.begin()) + 1);
}

void TlcLangDispatcher::SetDefaultLanguage(int v)
{
    // Values out of range, or equal to the current one, are ignored.
    if (v < 1 || v > m_numOfLanguages || v == m_defaultLanguage) return;
    m_defaultLanguage = v;
    for (TlcCustomLang* l : m_links) l->SetDefaultLanguage(v);
}

void TlcLangDispatcher::SetUseDefaultLanguage(bool on)
{
    if (on == m_useDefaultLanguage) return;
    m_useDefaultLanguage = on;
    for (TlcCustomLang* l : m_links) l->UseDefaultLanguage = on;
}

void TlcLangDispatcher::LoadFromFile(const std::string& fileName)
{
    // Each SIB load applies at once; text files are loaded into every component first and applied
    // afterwards in a second pass.
    if (IsSibFileName(fileName)) {
        for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->LoadFromSibFile(fileName);
    } else {
        for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->LoadAllFromFileNoApply(fileName, true);
        for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->ApplyLanguage();
    }
    if (!m_links.empty()) {
        // Copies are taken because SetLangNames overwrites every component's names, the first
        // one's included.
        const TStringVec names = m_links[0]->LangNames();
        const int n = m_links[0]->NumOfLanguages();
        SetLangNames(names);
        SetNumOfLanguages(n);
    }
    // Loaded runs last for each component, ending streaming and normalising its rows; its LinkLang
    // call is ignored for components already linked.
    for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->Loaded();
}
