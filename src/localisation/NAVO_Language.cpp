/*
 * Owns the program's language module. A single instance created on demand holds a TLangDataModule.
 * Its constructor sets the dispatcher and a language component to German, feeds the component a
 * built-in block of German rows, and then runs DataModuleCreate. DataModuleCreate loads the
 * translation file beside the executable and restores the language index saved in the settings
 * file. Each language switch reaches LangChangeLanguage, which refreshes every library-level text
 * variable and then reports the new language through OnLanguageChanged. On destruction the active
 * index is saved unless the program's folder is read-only.
 */
#include "NAVO_Language.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "CodePage.h"
#include "CoreHooks.h"
#include "IniFile.h"
#include "LibraryTexts.h"
#include "Stream.h"
#include "lcFormData.h"
#include "lcSIBFile.h"

namespace {

std::unique_ptr<TLangDataModule>& Instance()
{
    // A function-local static exists before its first use, whatever the order of static
    // initialisation. FreeLangDataModule resets it.
    static std::unique_ptr<TLangDataModule> inst;
    return inst;
}

// One built-in text: its key and its German text in UTF-8. FormData turns the text into code page
// 1252.
struct TTextRow {
    const char* Key;
    const char* German; // UTF-8
};

// The library-level texts of the module's form data (German).
const TTextRow kTexts[] = {
    {"strNAVO_CoreLib_sNoVerInfo", "< Keine Versions-Info >"},
    {"strNAVO_CoreLib_sCompName", "Firma"},
    {"strNAVO_CoreLib_sFileDescr", "Beschreibung"},
    {"strNAVO_CoreLib_sFileVer", "Dateiversion"},
    {"strNAVO_CoreLib_sIntName", "Interner Name"},
    {"strNAVO_CoreLib_sOrgFile", "Originaldateiname"},
    {"strNAVO_CoreLib_sProdName", "Produktname"},
    {"strNAVO_CoreLib_sProdVer", "Produktversion"},
    {"strNAVO_CoreLib_sComment", "Kommentare"},
    {"strNAVO_CoreLib_sFlag", "Flags"},
    {"strNAVO_CoreLib_sNotANumber", "Ergebnis ist keine Zahl (NaN)!"},
    {"strNAVO_CoreLib_sInfinite", "Ergebnis ergibt +/-Unendlich!"},
    {"strNAVO_Globals_sTelefon", "Telefon: +49 (0) 000 000000-0"},
    {"strNAVO_Globals_sFax", "Fax: +49 (0) 000 000000-9"},
    {"strBinHexEdit_s001", "Wert außerhalb des Bereichs!"},
    {"strBinHexEdit_s002", "Ungültiger Eintrag"},
    {"strDockUtils_sErrWrongPara", "Fehler: Unterschiedliche Anzahl DockSites und DockSplitters!"},
    {"strDockUtils_sErrWrongSiteClass", "Fehler: DockSite #%d (%s) muss vom Typ TPanel sein!"},
    {"strDockUtils_sErrWrongClientClass", "Fehler: DockClient #%d (%s) muss vom Typ TPanel oder TForm sein!"},
    {"strDockUtils_sErrWrongClientOwner01", "Warnung: DockClient #%d (%s) hat einen anderen Owner als die DockHosts."},
    {"strDockUtils_sErrWrongClientOwner02",
     "Dies führt zu Problemen beim Wiederherstellen der Oberfläche aus einem Stream!"},
    {"strLayer_UDPIPBase_sPacketTooBig", "ACHTUNG: Paket evt. zu groß (%d Bytes)"},
    {"strLayer_UDPIPBase_sUdpIpSettings", "Einstellungen"},
};

bool FileExists(const std::string& path)
{
    struct stat st {};
    // Only regular files count; a directory with the same name does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string CurrentExecutablePath()
{
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, a fixed fallback name is returned instead of failing.
    return ec ? std::string("derozer") : p.string();
}

bool FolderIsReadOnly(const std::string& filePath)
{
    std::string dir = std::filesystem::path(filePath).parent_path().string();
    // A bare file name has no parent, so the current directory is checked.
    if (dir.empty()) dir = ".";
    struct statvfs vfs {};
    // A mount flagged read-only settles it. Otherwise, or when statvfs fails, the result depends
    // on whether this process may write to the folder.
    if (::statvfs(dir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return true;
    return ::access(dir.c_str(), W_OK) != 0;
}

std::string ChangeFileExt(const std::string& fileName, const std::string& ext)
{
    std::filesystem::path p(fileName);
    // Only the last extension is replaced: "a.tar.gz" with ".sib" gives "a.tar.sib". A name
    // without an extension has it appended.
    p.replace_extension(ext);
    return p.string();
}

TLangDataModule* LangDataModule() { return Instance().get(); }

void CreateLangDataModule(const std::string& exePath, const std::string& settingsFile)
{
    // Only the first call creates the instance. Later calls, even with other paths, change nothing
    // until FreeLangDataModule.
    if (!Instance())
        Instance() = std::make_unique<TLangDataModule>(exePath.empty() ? CurrentExecutablePath() : exePath, settingsFile);
}

void FreeLangDataModule() { Instance().reset(); }

std::string TLangDataModule::FormData()
{
    const char d = '\x01';
    // Section headers each sit on their own CRLF line. Only stDlgsCaptions and stStrings get rows,
    // each "key", delimiter, text, delimiter.
    std::string block = "stCaptions\r\nstHints\r\nstDisplayLabels\r\nstFonts\r\nstMultiLines\r\nstDlgsCaptions\r\n";
    for (int i = 0; i < kDlgCount; ++i) block += DlgKey(i) + d + DlgGerman(i) + d + "\r\n";
    block += "stStrings\r\n";
    std::vector<std::string> keys;
    auto add = [&](const std::string& key, const std::string& germanUtf8) {
        for (const auto& k : keys)
            if (AnsiSameText(k, key)) return;
        keys.push_back(key);
        std::string text = Utf8ToCp1252(germanUtf8);
        // CR and LF inside a text are swapped for other control bytes, so each text stays on one
        // CRLF-terminated row.
        text = ReplaceByte(ReplaceByte(text, '\r', '\x19'), '\n', '\x1A');
        block += key + d + text + d + "\r\n";
    };
    for (const auto& t : kTexts) add(t.Key, t.German);
    // Texts of library units not listed above carry their own German defaults.
    ForEachLibraryText([&](const TLibraryTextEntry& e) { add(e.Key, e.GermanDefault); });
    block += "stOtherStrings\r\nstLocales\r\nstCollections\r\nstCharSets\r\n";
    return block;
}

TLangDataModule::TLangDataModule(const std::string& exePath, const std::string& settingsFile) : m_exePath(exePath)
{
    // Without a settings file name, the executable's name with ".dat" is used.
    m_settingsFile = settingsFile.empty() ? ChangeFileExt(exePath, ".dat") : settingsFile;
    // The dispatcher's stored values.
    LangDispatcher.Streaming = true;
    LangDispatcher.SetLangNames({"German"});
    LangDispatcher.SetLanguage("German");
    LangDispatcher.Streaming = false;
    // The component's stored values and form data.
    Lang = std::make_unique<TlcLang>(&Owner);
    Lang->Streaming = true;
    Lang->SetLangDispatcher(&LangDispatcher);
    // The handler captures this. It lives in Lang, which this object owns and releases in its
    // destructor.
    Lang->OnChangeLanguage = [this](TlcCustomLang* sender) { LangChangeLanguage(sender); };
    Lang->SetLangNames({"German"});
    Lang->SetLanguage("German");
    Lang->SetNeedAllDlgs(true);
    // The built-in German rows are read before Loaded. DataModuleCreate runs last, so the file and
    // the saved index override them.
    ReadTranslationData(*Lang, FormData());
    Lang->Loaded();
    DataModuleCreate();
}

TLangDataModule::~TLangDataModule()
{
    // m_destroyed keeps DataModuleDestroy from running twice when it was already called directly.
    if (!m_destroyed) DataModuleDestroy();
    // Lang is released in the body, before the dispatcher and owner it was linked to are
    // destroyed.
    Lang.reset();
}

void TLangDataModule::LangChangeLanguage(TlcCustomLang*)
{
    UpdateStrings();
    if (OnLanguageChanged) OnLanguageChanged(ActiveLanguageName());
}

std::string TLangDataModule::ActiveLanguageName() const
{
    const TStringVec& names = Lang->LangNames();
    const int idx = Lang->ActiveLanguage();
    // ActiveLanguage is 1-based. An index outside the list falls back to Language().
    if (idx >= 1 && idx <= static_cast<int>(names.size())) return names[static_cast<size_t>(idx - 1)];
    return Lang->Language();
}

void TLangDataModule::UpdateStrings()
{
    ForEachLibraryText([this](const TLibraryTextEntry& e) {
        std::string raw;
        // A key the rows do not hold keeps the variable's German text.
        if (Lang->FindText(Lang->Strings, e.Key, raw, true)) *e.Var = Lang->RowToUtf8(raw);
        else *e.Var = e.GermanDefault;
    });
}

void TLangDataModule::DataModuleCreate()
{
    UpdateStrings();
    std::string path = ChangeFileExt(m_exePath, ".sib");
    // A ".sib" file wins over a ".sil" file of the same name.
    if (!FileExists(path)) path = ChangeFileExt(m_exePath, ".sil");
    if (FileExists(path)) {
        std::string reason;
        bool usable = true;
        // Only ".sib" files are checked beforehand; a ".sil" file fails only through exceptions
        // from LoadFromFile.
        if (IsSibFileName(path)) {
            std::string data;
            if (!ReadWholeFile(path, data)) {
                usable = false;
                reason = "nicht lesbar";
            } else if (!TSIBFileManager::Validate(data, reason)) {
                usable = false;
            }
        }
        if (usable) {
            // FileName is set before loading and cleared when loading throws, so a failed file
            // leaves no name behind.
            LangDispatcher.FileName = path;
            try {
                LangDispatcher.LoadFromFile(path);
                m_translationFile = path;
            } catch (const std::exception& e) {
                usable = false;
                reason = e.what();
                LangDispatcher.FileName.clear();
            }
        }
        // The German message names the file and the reason, and the program goes on with the
        // built-in German texts.
        if (!usable) {
            m_loadError = "Die Übersetzungsdatei \"" + path + "\" ist beschädigt und wird nicht verwendet (" + reason +
                          "). Das Programm läuft auf Deutsch weiter.";
            CoreHooks::ShowPlainMessage(m_loadError);
        }
    }
    int idx = 1;
    {
        // The ini is closed at the end of this block, before the language switch.
        TIniFile ini(m_settingsFile);
        idx = ini.ReadInteger("LANGUAGE", "ActiveIdx", 1);
    }
    // For example, a saved 5 with three languages in the file gives 3.
    if (idx < 1) idx = 1;
    if (idx > LangDispatcher.NumOfLanguages()) idx = LangDispatcher.NumOfLanguages();
    try {
        LangDispatcher.SetActiveLanguage(idx);
    } catch (const ELanguageError& e) {
        // A refused index shows only the message.
        CoreHooks::ShowPlainMessage(e.what());
    }
}

void TLangDataModule::DataModuleDestroy()
{
    // Set before the early return too, so the destructor never runs this again.
    m_destroyed = true;
    if (IsReadOnlyFolder ? IsReadOnlyFolder(m_exePath) : FolderIsReadOnly(m_exePath)) return;
    // Always a language of the file: 1..number of languages.
    const int idx = std::clamp(LangDispatcher.ActiveLanguage(), 1, std::max(1, LangDispatcher.NumOfLanguages()));
    TIniFile ini(m_settingsFile);
    ini.WriteInteger("LANGUAGE", "ActiveIdx", idx);
}
