#pragma once
// The program's language data module: the application-wide dispatcher every window links to, a
// language component for library-level texts and messages, the translation file loaded at start, the
// language the user chose last time (settings file, section "LANGUAGE", key "ActiveIdx"), and the
// texts of library-level units (LibraryTexts.h), kept in the active language.
#include <functional>
#include <memory>
#include <string>

#include "lcComp.h"

// The data module itself as owner of its language component (no components, not a form).
class TLangDataModuleOwner : public ILcOwner {
public:
    std::string ClassName() const override { return "TLangDataModule"; }
    std::string Name() const override { return "LangDataModule"; }
    std::vector<TLcPropInfo> GetPropList() override { return {}; }
    bool GetPropText(const std::string&, std::string&) override { return false; }
    bool SetPropText(const std::string&, const std::string&) override { return false; }
    std::vector<ILcComponent*> Components() override { return {}; }
    bool IsForm() const override { return false; }
};

class TLangDataModule {
public:
    // Creates the dispatcher and the component, then runs DataModuleCreate. exePath names the program
    // file; the translation file (".sib", else ".sil") sits beside it. settingsFile is the program's
    // settings file (empty: exePath with ".dat"; the program passes the one its other units use).
    explicit TLangDataModule(const std::string& exePath, const std::string& settingsFile = std::string());
    // Runs DataModuleDestroy (saves "ActiveIdx" unless the program's folder is read-only).
    ~TLangDataModule();
    TLangDataModule(const TLangDataModule&) = delete;
    TLangDataModule& operator=(const TLangDataModule&) = delete;

    TlcLangDispatcher LangDispatcher;
    TLangDataModuleOwner Owner;
    std::unique_ptr<TlcLang> Lang;

    void DataModuleCreate();
    void DataModuleDestroy();
    void LangChangeLanguage(TlcCustomLang* sender);
    // The name of the active language ("German" in the built-in block).
    std::string ActiveLanguageName() const;
    // Called with the active language's name after each switch of the language (the GUI sets the
    // toolkit's own texts to it).
    std::function<void(const std::string& language)> OnLanguageChanged;
    // Fetches every library-level text into its variable in the active language.
    void UpdateStrings();

    const std::string& SettingsFileName() const { return m_settingsFile; }
    const std::string& TranslationFileName() const { return m_translationFile; }
    // The message shown when the translation file could not be used ("" when none).
    const std::string& LoadError() const { return m_loadError; }

    // Decides whether the program's folder is read-only (FolderIsReadOnly; replaceable for tests).
    std::function<bool(const std::string& exePath)> IsReadOnlyFolder;

    // The German rows of the module's form data (dialog captions and library texts).
    static std::string FormData();

private:
    std::string m_exePath;
    std::string m_settingsFile;
    std::string m_translationFile;
    std::string m_loadError;
    bool m_destroyed = false;
};

// The program's one instance (none before CreateLangDataModule and after FreeLangDataModule).
TLangDataModule* LangDataModule();
void CreateLangDataModule(const std::string& exePath = std::string(), const std::string& settingsFile = std::string());
void FreeLangDataModule();

// The running program's file (/proc/self/exe).
std::string CurrentExecutablePath();
// Whether the folder that holds a file is read-only (the program runs from read-only media).
bool FolderIsReadOnly(const std::string& filePath);
// The file name with its extension replaced (ext with its dot).
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
