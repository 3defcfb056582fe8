#pragma once
// The language component of a window (TlcCustomLang / TlcLang) and the application-wide dispatcher
// (TlcLangDispatcher).
//
// A component holds every text of its owner window in rows: key D text1 D text2 D ... with the
// delimiter byte D (LangDelim, 0x01). Rows are 8-bit text as stored in the translation data; they are
// converted to UTF-8 with the code page of the component's current character set where they reach a
// property or a caller (TranslatedString).
//
// A window makes its component over its owner adapter, fills the German rows from its form data
// (lcFormData), calls Loaded(), assigns OnChangeLanguage and links to the dispatcher:
//
//   lang = std::make_unique<TlcLang>(ownerAdapter);
//   LoadFormTranslationData(*lang, levels);
//   lang->Loaded();
//   lang->OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
//   lang->SetLangDispatcher(&LangDataModule()->LangDispatcher);
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lcConsts.h"
#include "lcProps.h"
#include "lcStrColl.h"
#include "lcStrUtils.h"

class TlcLangDispatcher;
class TSIBFileManager;
class TStream;

// Errors of the engine: invalid language index or name, unreadable translation data.
class ELanguageError : public std::runtime_error {
public:
    explicit ELanguageError(const std::string& msg) : std::runtime_error(msg) {}
};

enum TTranslateType { ttNoChange, ttGetDefault };
enum TlcLangOption : unsigned { loUseExtUDStrings = 1, loUseExtCommonStrings = 2 };

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = unsigned; // bit (1 << TMsgDlgBtn)
constexpr TMsgDlgButtons MsgBtn(TMsgDlgBtn b) { return 1u << b; }
constexpr int kMsgDlgBtnCount = 11;
// Modal results: what a dialog gives back when it closes. A type of their own, so a result can only be
// compared with a result (never with a button kind or a plain number).
enum class TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8,
    mrNoToAll = 9, mrYesToAll = 10
};
using enum TModalResult;
// Control name ("No_To_All") and modal result of a button.
const char* MsgDlgButtonName(int btn);
TModalResult MsgDlgButtonResult(TMsgDlgBtn btn);

// What a person does with a message box: presses one of its buttons, presses Escape, or closes the box
// from its title bar. The answer of the hooks that stand in for the operator; the dialog turns it into
// its modal result (MsgDlgAnswerResult).
class TMsgDlgAnswer {
public:
    enum TKind { akButton, akEscape, akClose };
    // A pressed button (implicit, so a hook answers "mbYes").
    constexpr TMsgDlgAnswer(TMsgDlgBtn button) : m_kind(akButton), m_button(button) {} // NOLINT
    static constexpr TMsgDlgAnswer Escape() { return TMsgDlgAnswer(akEscape); }
    static constexpr TMsgDlgAnswer Close() { return TMsgDlgAnswer(akClose); }
    TKind Kind() const { return m_kind; }
    TMsgDlgBtn Button() const { return m_button; }
    bool operator==(const TMsgDlgAnswer&) const = default;

private:
    constexpr explicit TMsgDlgAnswer(TKind kind) : m_kind(kind) {}
    TKind m_kind;
    TMsgDlgBtn m_button = mbOK;
};
// Text for test failures: "Yes", "Escape", "Close".
std::string MsgDlgAnswerName(TMsgDlgAnswer answer);

// What a translated message dialog shows; the GUI builds and runs it (see SetMessageDialogHook).
struct TlcMessageDialogInfo {
    struct TButton {
        std::string Name;    // "Yes", "No_To_All" ...
        std::string Caption; // UTF-8, from the dialog-caption rows
        TMsgDlgBtn Kind = mbOK;
        TModalResult ModalResult = mrNone;
        bool Default = false;
        bool Cancel = false;
    };
    TMsgDlgType Kind = mtCustom;
    std::string Caption; // UTF-8; for the custom kind the application's title
    std::string Message; // UTF-8
    std::vector<TButton> Buttons;
    int HelpContext = 0;
    std::string HelpFile;
    int X = -1, Y = -1;
};
// Raised when an answer cannot happen with the box shown: a button the box does not offer, one that closes
// nothing (Help), or Escape on a box without a cancel button.
class EMessageDialogAnswer : public std::logic_error {
public:
    explicit EMessageDialogAnswer(const std::string& msg) : std::logic_error(msg) {}
};
// The modal result the dialog gives for an answer: the pressed button's result, the cancel button's on
// Escape, mrCancel when closed from the title bar. Raises EMessageDialogAnswer for an impossible answer.
TModalResult MsgDlgAnswerResult(const TlcMessageDialogInfo& dlg, TMsgDlgAnswer answer);

// Runs a message dialog and gives back what the operator did.
using TlcMessageDialogHook = std::function<TMsgDlgAnswer(const TlcMessageDialogInfo&)>;
// Installs the dialog runner (the Qt part installs its dialog; tests answer in place of the operator).
// Default: the plain message hook, and the default button pressed.
void SetMessageDialogHook(TlcMessageDialogHook hook);
// The application's title (caption of the custom kind).
void SetLcApplicationTitle(const std::string& utf8);
const std::string& LcApplicationTitle();
// Width of a text in pixels for the test mode's width expansion (default: 6 per byte).
void SetLcTextWidthHook(std::function<int(const std::string&)> hook);

// The process's regional settings the Locales rows write (8-bit texts).
struct TLcFormatSettings {
    std::string CurrencyString = "\x80"; // Euro sign in Windows-1252
    char ThousandSeparator = '.';
    char DecimalSeparator = ',';
    char DateSeparator = '.';
    std::string ShortDateFormat = "dd.MM.yyyy";
    std::string LongDateFormat = "dddd, d. MMMM yyyy";
    char TimeSeparator = ':';
    std::string TimeAMString;
    std::string TimePMString;
    std::string ShortTimeFormat = "hh:mm";
    std::string LongTimeFormat = "hh:mm:ss";
    TStringVec ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    TStringVec LongMonthNames = {"Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August",
                                 "September", "Oktober", "November", "Dezember"};
    TStringVec ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    TStringVec LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
};
TLcFormatSettings& LcFormatSettings();

enum TTestModeKind { tmkExpandWidth, tmkFlipCase, tmkExpandChars };
struct TTestModeInfo {
    bool Active = false;
    TTestModeKind Kind = tmkExpandWidth;
    int ExpandWidthPercent = 100;
    int ExpandCharsPercent = 100;
    char PaddingChar = '*';
};
// The test-mode transformation of a first-language text.
std::string TestModeTransform(const TTestModeInfo& info, const std::string& text);

class TlcCustomLang {
public:
    // Raises ELanguageError-free std::logic_error when the owner already has a language component.
    explicit TlcCustomLang(ILcOwner* owner);
    virtual ~TlcCustomLang();
    TlcCustomLang(const TlcCustomLang&) = delete;
    TlcCustomLang& operator=(const TlcCustomLang&) = delete;

    ILcOwner* Owner() const { return m_owner; }
    std::string OwnerClassName() const { return m_owner ? m_owner->ClassName() : std::string(); }
    virtual std::string ClassName() const { return "TlcCustomLang"; }

    // ---- rows -----------------------------------------------------------------------------------
    TStringVec Captions, Hints, DisplayLabels, Strings, Fonts, MultiLines, DlgsCaptions, OtherStrings, Locales,
        CharSets, Collections;
    // The list of a kind, or none (the list-view kind has no list; a subclass may publish fewer).
    virtual TStringVec* GetListOfType(int type);
    // The list of a kind name without "st" ("Captions", letter case ignored).
    TStringVec* GetListOfName(const std::string& name);
    // List setter: copies the rows and applies that list (DlgsCaptions only copies).
    void SetList(int type, const TStringVec& rows);

    // ---- settings -------------------------------------------------------------------------------
    int ActiveLanguage() const { return m_activeLanguage; }
    void SetActiveLanguage(int v);
    int NumOfLanguages() const { return m_numOfLanguages; }
    void SetNumOfLanguages(int v);
    char LangDelim() const { return m_langDelim; }
    void SetLangDelim(char d);
    const TStringVec& LangNames() const { return m_langNames; }
    void SetLangNames(const TStringVec& names);
    const std::string& Language() const { return m_language; }
    void SetLanguage(const std::string& name);
    bool NeedAllDlgs() const { return m_needAllDlgs; }
    void SetNeedAllDlgs(bool on);
    bool ChangeLocales() const { return m_changeLocales; }
    void SetChangeLocales(bool on);
    int DefaultLanguage() const { return m_defaultLanguage; }
    void SetDefaultLanguage(int v);
    TlcLangDispatcher* LangDispatcher() const { return m_dispatcher; }
    void SetLangDispatcher(TlcLangDispatcher* d);

    TStringVec DoNotTranslate;
    TStringVec ExcludedProperties;
    TStringVec SmartExcludeProps;
    TStringVec StringsTypes;
    TStringVec FixedLanguages;
    TTranslateType TranslateType = ttNoChange;
    unsigned Options = 0;
    int ChangingCursor = -1;
    bool DoRaiseExceptions = false;
    bool IsInheritedOwner = false;
    bool HandleResourceStrings = false;
    int ResourceLanguageIndex = 1;
    bool TranslateExtendedFirst = false;
    bool UseDefaultLanguage = false;
    bool AutoSkipEmpties = false;
    bool OverrideActions = false; // always false in this program
    std::string Version() const { return "6.2"; }
    TlcExtendedItems ExtendedTranslations;
    std::function<void(TlcCustomLang* sender)> OnChangeLanguage;

    // Streaming state: set while the component's stored properties and rows are read in.
    bool Streaming = false;
    // Temporary copies made by the readers: no linking, no applying, no fix-ups.
    bool Suspended = false;
    // Set by the file readers while they load several kinds at once.
    bool NoApply = false;
    // Kind of the list a list setter just changed, -1 = all lists.
    int ListForChange = -1;
    // Rows removed because their component is missing.
    TStringVec HoldingList;
    int CurrentCharset = DEFAULT_CHARSET;
    TlcCustomLang* FontHolder = nullptr;

    // ---- life cycle -----------------------------------------------------------------------------
    // After the rows and stored properties are in: dialog rows, delimiter upgrade, locale rows,
    // exclusions, key table, link to the dispatcher, re-apply for inherited owners.
    virtual void Loaded();
    // Another component (dispatcher, font holder, another language component) is going away; every
    // language component hears of each other one that is destroyed.
    virtual void Notification(void* component);
    // A component of the owner went away: it leaves DoNotTranslate and its extended items are freed.
    void ComponentRemoved(const std::string& name);

    // ---- applying ---------------------------------------------------------------------------------
    virtual void ApplyLanguage();

    // ---- rows -----------------------------------------------------------------------------------
    // Field column of the first row whose key equals key (letter case ignored), "" when none.
    std::string RowValue(const TStringVec& list, const std::string& key, int column) const;
    // Writes text into field column of the first row with that key; Strings also updates the tables.
    void SetRowValue(TStringVec& list, const std::string& text, int column, const std::string& key);
    void SetRowValueIn(TStringVec& list, const std::string& text, int column, const std::string& key)
    {
        SetRowValue(list, text, column, key);
    }
    void DeleteColumn(TStringVec& list, int k) const;
    void MoveColumn(TStringVec& list, int from, int to) const;
    void ReplaceDelimiter(char from, char to);
    // Appends delimiters to the rows of Strings, DlgsCaptions and Locales up to N+1 of them.
    void CompleteRows();
    void BuildStringTable(TlcStringsCollection& table, int sortColumn);
    void RebuildStringTables();
    TlcStringsCollection& KeyTable() { return m_keyTable; }
    TlcStringsCollection& ResourceTable() { return m_resTable; }

    // ---- lookups (8-bit row text) ----------------------------------------------------------------
    bool FindText(const TStringVec& list, const std::string& key, std::string& text, bool useFirstColumn);
    bool StringText(const std::string& key, std::string& text);
    // Text of a Strings key in the active language, else the first language's, "" when absent
    // (row bytes).
    std::string TranslatedStringRaw(const std::string& key);
    // The same converted to UTF-8 with the current charset's code page.
    std::string TranslatedString(const std::string& key);
    // Row bytes to UTF-8 and back with the current charset's code page.
    std::string RowToUtf8(const std::string& bytes) const;
    std::string Utf8ToRow(const std::string& utf8) const;

    // ---- message dialogs --------------------------------------------------------------------------
    TlcMessageDialogInfo CreateMessageDialog(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                                             TMsgDlgBtn defaultButton = mbOK, TMsgDlgBtn cancelButton = mbCancel);
    TModalResult ShowMessageDialog(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext = 0,
                          TMsgDlgBtn defaultButton = mbOK, TMsgDlgBtn cancelButton = mbCancel);
    TModalResult ShowMessageDialogPos(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext,
                             int x, int y, TMsgDlgBtn defaultButton = mbOK, TMsgDlgBtn cancelButton = mbCancel);
    TModalResult ShowMessageDialogAt(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext,
                            int x, int y, const std::string& helpFile, TMsgDlgBtn defaultButton = mbOK,
                            TMsgDlgBtn cancelButton = mbCancel);
    TModalResult ShowTextMessage(const std::string& msg) { return ShowTextMessagePos(msg, -1, -1); }
    TModalResult ShowTextMessagePos(const std::string& msg, int x, int y);

    // ---- extended items ---------------------------------------------------------------------------
    ILcObject* ResolveExtendedTarget(const std::string& identifier, std::string& propName);
    std::string GetExtendedValue(const std::string& identifier);
    void SetExtendedValue(const std::string& identifier, const std::string& utf8);

    // ---- property text (wide strings through the current charset's code page) ---------------------
    bool GetPropTextOf(ILcObject* obj, const std::string& prop, std::string& rowText);
    void SetPropTextOf(ILcObject* obj, const std::string& prop, const std::string& rowText);
    // Property excluded from translation (ExcludedProperties, SmartExcludeProps, "Name").
    bool ExcludedProperty(const std::string& componentName, const std::string& propertyName) const;

    // ---- files --------------------------------------------------------------------------------------
    // .sib entry of the owner's class (through the dispatcher's reader when it serves the same file).
    void LoadFromSibFile(const std::string& fileName);
    void LoadAllFromFile(const std::string& fileName, bool clearFirst);
    void LoadAllFromFileNoApply(const std::string& fileName, bool clearFirst);
    void LoadAllFromIniStream(TStream& stream, bool clearFirst);

    // Expires when the component is destroyed (weak links from windows, see TLcWeak).
    std::weak_ptr<void> LifeToken() const { return m_life; }

    // Whether the test mode of the linked dispatcher is on.
    bool TestModeActive() const;
    const TTestModeInfo* TestModeInfo() const;

protected:
    // Snapshot of the regional settings, the 15 locale texts.
    TStringVec m_regional;

private:
    friend class TlcLangDispatcher;
    void AdjustDialogRows();
    void ApplyExcludedPropertiesToRows();
    std::string RowColumn(const std::string& row) const;

    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    ILcOwner* m_owner = nullptr;
    int m_activeLanguage = 1;
    int m_numOfLanguages = 1;
    char m_langDelim = '\x01';
    TStringVec m_langNames;
    std::string m_language;
    bool m_needAllDlgs = false;
    bool m_changeLocales = false;
    int m_defaultLanguage = 1;
    TlcLangDispatcher* m_dispatcher = nullptr;
    TlcStringsCollection m_keyTable;
    TlcStringsCollection m_resTable;
};

class TlcLang : public TlcCustomLang {
public:
    using TlcCustomLang::TlcCustomLang;
    std::string ClassName() const override { return "TlcLang"; }
};

class TlcLangDispatcher {
public:
    TlcLangDispatcher();
    ~TlcLangDispatcher();
    TlcLangDispatcher(const TlcLangDispatcher&) = delete;
    TlcLangDispatcher& operator=(const TlcLangDispatcher&) = delete;

    void LinkLang(TlcCustomLang* lang);
    void UnlinkLang(TlcCustomLang* lang);
    int Count() const { return static_cast<int>(m_links.size()); }
    TlcCustomLang* Items(int i) const { return m_links[static_cast<size_t>(i)]; }

    int ActiveLanguage() const { return m_activeLanguage; }
    void SetActiveLanguage(int v);
    int NumOfLanguages() const { return m_numOfLanguages; }
    void SetNumOfLanguages(int v);
    const TStringVec& LangNames() const { return m_langNames; }
    void SetLangNames(const TStringVec& names);
    const std::string& Language() const { return m_language; }
    void SetLanguage(const std::string& name);
    int DefaultLanguage() const { return m_defaultLanguage; }
    void SetDefaultLanguage(int v);
    bool UseDefaultLanguage() const { return m_useDefaultLanguage; }
    void SetUseDefaultLanguage(bool on);

    // The translation file loaded into each component that links.
    std::string FileName;
    std::function<void(TlcLangDispatcher* sender, TlcCustomLang* lang)> OnLinkToDispatcher;
    TTestModeInfo TestModeInfo;
    bool Streaming = false;

    // Loads a translation file into every linked component (as the language data module does at start).
    void LoadFromFile(const std::string& fileName);
    // The shared .sib reader, created on first use.
    TSIBFileManager& SibReader();
    bool HasSibReader() const { return static_cast<bool>(m_sib); }
    // Expires when the dispatcher is destroyed (weak links from windows, see TLcWeak).
    std::weak_ptr<void> LifeToken() const { return m_life; }

private:
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    std::vector<TlcCustomLang*> m_links;
    int m_activeLanguage = 1;
    int m_numOfLanguages = 1;
    std::string m_language;
    TStringVec m_langNames;
    bool m_useDefaultLanguage = false;
    int m_defaultLanguage = 1;
    std::unique_ptr<TSIBFileManager> m_sib;
};

// True when the file name's extension is ".sib" in any letter case.
bool IsSibFileName(const std::string& fileName);

// A weak link to a language component or a dispatcher: reads nullptr once the object is destroyed.
template <class T> class TLcWeak {
public:
    TLcWeak() = default;
    TLcWeak(T* p) { Reset(p); } // NOLINT: a link is made from a pointer
    void Reset(T* p)
    {
        m_ptr = p;
        m_life = p ? p->LifeToken() : std::weak_ptr<void>();
    }
    T* Get() const { return m_ptr && !m_life.expired() ? m_ptr : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<void> m_life;
};
