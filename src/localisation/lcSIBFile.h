#pragma once
// Reader of the binary translation file (".sib"): a 42-byte header, the entry count, the fixed-language
// text, a directory of owner class names with absolute offsets, and per window class one stored
// language component holding that window's rows in every language.
#include <string>
#include <vector>

#include "lcStrUtils.h"

class TlcCustomLang;
class TStream;

// "SIB file: TlcLang binary translation data" and its terminating 0x00 byte.
const std::string& SibHeader();

struct TSibDirEntry {
    std::string OwnerClassName;
    uint32_t Offset = 0;
};

class TSIBFileManager {
public:
    // The fixed-language names of the last file read (sorted, unique).
    TStringVec FixedLanguages;

    // Loads the entry of ownerClassName into the component. Raises ELanguageError for a wrong header
    // ("Unrecognized stream format!") and for damaged data; the component is then unchanged. No entry
    // for the class: nothing happens.
    void LoadFromFile(TlcCustomLang& lang, const std::string& ownerClassName, const std::string& fileName);
    void LoadFromStream(TlcCustomLang& lang, const std::string& ownerClassName, TStream& stream);
    void LoadFromData(TlcCustomLang& lang, const std::string& ownerClassName, const std::string& data);
    // Replaces one list of the component by the file's (the merging reader's ".sib" branch); the
    // language names of the window's entry go to fileLangNames when asked for.
    void LoadType(int type, const std::string& fileName, const std::string& ownerClassName, TlcCustomLang& lang,
                  TStringVec* fileLangNames = nullptr);

    // Checks a whole file: header, directory and every entry. False with a reason when damaged.
    static bool Validate(const std::string& data, std::string& error);
    // The directory of a file (false with a reason when the header or directory is damaged).
    bool ReadDirectory(const std::string& data, std::vector<TSibDirEntry>& dir, std::string& error);
};
