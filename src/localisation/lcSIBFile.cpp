/*
 * Reads the binary translation file. ReadDirectory checks the header and builds the list of owner
 * class names with their offsets. ReadComponentStream parses the stored component at one such
 * offset, and ApplyStoredComponent writes its properties into a temporary language component.
 * LoadFromData then copies that component's lists, language names and extended items into the
 * caller's component, rewriting the delimiter byte when the two differ. LoadFromFile and
 * LoadFromStream only fetch the bytes first, LoadType reuses LoadFromFile to replace a single
 * list, and Validate runs the same parsing over a whole file without loading anything.
 */
#include "lcSIBFile.h"

#include <algorithm>

#include "Stream.h"
#include "lcCompStream.h"
#include "lcComp.h"
#include "lcFormData.h"
#include "lcTextFile.h"

const std::string& SibHeader()
{
    // The trailing '\0' is part of the compared header, so ReadDirectory matches only when the
    // terminating zero byte is present.
    static const std::string h = std::string("SIB file: TlcLang binary translation data") + '\0';
    return h;
}

namespace {

// Reads n bytes at pos as an unsigned little-endian number, shifting in the highest byte first:
// the bytes 0x34 0x12 with n = 2 give 0x1234. The caller must already have checked that pos + n
// lies inside d.
uint32_t LE(const std::string& d, size_t pos, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[pos + static_cast<size_t>(i)]);
    return v;
}

// Stores the properties of a stored component into a temporary one (streaming rules).
bool ApplyStoredComponent(TlcCustomLang& temp, const TCsObject& obj, std::string& error)
{
    // Streaming stays true while the stored properties are applied and is reset before returning.
    // Unknown names, and values of an unexpected type, are skipped.
    temp.Streaming = true;
    for (const auto& p : obj.Props) {
        const TCsValue& v = p.Value;
        if (p.Name == "LangDelim" && v.IsInt()) {
            // Only the low byte of the stored integer becomes the delimiter.
            temp.SetLangDelim(static_cast<char>(v.Int & 0xFF));
        } else if (p.Name == "IsInheritedOwner" && (v.Type == vaTrue || v.Type == vaFalse)) {
            temp.IsInheritedOwner = v.Int != 0;
        } else if (p.Name == "NumOfLanguages" && v.IsInt()) {
            // A count outside 1..kMaxLanguages is ignored, and the component keeps its own.
            if (v.Int >= 1 && v.Int <= static_cast<int64_t>(lcTextFile::kMaxLanguages)) temp.SetNumOfLanguages(static_cast<int>(v.Int));
        } else if (p.Name == "LangNames.Strings" && v.Type == vaList) {
            TStringVec names;
            for (const auto& item : v.List)
                if (item.IsString() && names.size() < lcTextFile::kMaxLanguages) names.push_back(item.Bytes);
            if (!names.empty()) temp.SetLangNames(names);
        } else if (p.Name == "Language" && v.IsString()) {
            temp.SetLanguage(v.Bytes);
        } else if (p.Name == "TranslationData" && v.Type == vaBinary) {
            ReadTranslationData(temp, v.Bytes);
        } else if (p.Name == "ExtendedTranslations" && v.Type == vaCollection) {
            // The stored collection replaces any extended items already in the temporary
            // component.
            temp.ExtendedTranslations.Clear();
            for (const auto& itemProps : v.Items) {
                TlcExtendedItem& it = temp.ExtendedTranslations.Add();
                // Within one item, "ValuesEx" (binary) and "Values" (string) both fill Values, so
                // whichever is stored later wins.
                for (const auto& ip : itemProps) {
                    if (ip.Name == "Identifier" && ip.Value.IsString()) it.Identifier = ip.Value.Bytes;
                    else if (ip.Name == "PropertyType" && ip.Value.Type == vaIdent)
                        it.PropertyType = TypeKindOfName(ip.Value.Bytes);
                    else if (ip.Name == "ValuesEx" && ip.Value.Type == vaBinary) it.Values = ip.Value.Bytes;
                    else if (ip.Name == "Values" && ip.Value.IsString()) it.Values = ip.Value.Bytes;
                }
            }
        }
    }
    temp.Streaming = false;
    (void)error;
    return true;
}

} // namespace

bool TSIBFileManager::ReadDirectory(const std::string& data, std::vector<TSibDirEntry>& dir, std::string& error)
{
    dir.clear();
    // The header: bytes up to and including a 0x00, at most up to the size minus 2.
    std::string head;
    size_t pos = 0;
    // The header scan stops two bytes short of the end; a file of fewer than two bytes reads no
    // header and fails the comparison.
    const size_t stop = data.size() >= 2 ? data.size() - 2 : 0;
    while (pos < stop) {
        const char c = data[pos++];
        head += c;
        if (c == '\0') break;
    }
    if (head != SibHeader()) {
        error = "Unrecognized stream format!";
        return false;
    }
    if (data.size() - pos < 4) {
        error = "file ends inside the header";
        return false;
    }
    // Two 16-bit little-endian fields follow the header: the entry count and the length of the
    // fixed-language text.
    const uint32_t count = LE(data, pos, 2);
    const uint32_t fixedLen = LE(data, pos + 2, 2);
    pos += 4;
    if (fixedLen > data.size() - pos) {
        error = "fixed-language text beyond the end of the file";
        return false;
    }
    FixedLanguages.clear();
    if (fixedLen > 0) {
        // The fixed-language text is split into lines and duplicates are dropped by exact
        // comparison; the rest are then sorted ignoring letter case.
        for (const auto& l : SplitLines(data.substr(pos, fixedLen)))
            if (std::find(FixedLanguages.begin(), FixedLanguages.end(), l) == FixedLanguages.end())
                FixedLanguages.push_back(l);
        std::sort(FixedLanguages.begin(), FixedLanguages.end(),
                  [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    }
    pos += fixedLen;
    // Every directory entry takes at least 6 bytes: the count cannot exceed what is there.
    if (static_cast<uint64_t>(count) * 6 > data.size() - pos) {
        error = "directory count " + std::to_string(count) + " beyond the end of the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (data.size() - pos < 2) {
            error = "directory truncated";
            return false;
        }
        const uint32_t len = LE(data, pos, 2);
        pos += 2;
        // Each entry is a 16-bit name length, the name bytes and a 32-bit absolute offset. This
        // check covers the name and the offset together before either is read.
        if (static_cast<uint64_t>(len) + 4 > data.size() - pos) {
            error = "directory entry beyond the end of the file";
            return false;
        }
        TSibDirEntry e;
        e.OwnerClassName = data.substr(pos, len);
        pos += len;
        e.Offset = LE(data, pos, 4);
        pos += 4;
        // Offsets count from the start of the file. Only the bound is checked here; the stored
        // component itself is parsed later by ReadComponentStream.
        if (e.Offset >= data.size()) {
            error = "entry \"" + e.OwnerClassName + "\" points beyond the end of the file";
            return false;
        }
        dir.push_back(std::move(e));
    }
    return true;
}

bool TSIBFileManager::Validate(const std::string& data, std::string& error)
{
    // A separate manager is used, so checking does not change the caller's FixedLanguages.
    TSIBFileManager m;
    std::vector<TSibDirEntry> dir;
    if (!m.ReadDirectory(data, dir, error)) return false;
    // Every entry is parsed fully; the first damaged one stops the check, with its class name in
    // the reason.
    for (const auto& e : dir) {
        TCsObject obj;
        std::string why;
        if (!ReadComponentStream(data, e.Offset, obj, why)) {
            error = "entry \"" + e.OwnerClassName + "\" damaged: " + why;
            return false;
        }
    }
    return true;
}

void TSIBFileManager::LoadFromFile(TlcCustomLang& lang, const std::string& ownerClassName, const std::string& fileName)
{
    std::string data;
    if (!ReadWholeFile(fileName, data)) throw ELanguageError("Cannot read " + fileName);
    LoadFromData(lang, ownerClassName, data);
}

void TSIBFileManager::LoadFromStream(TlcCustomLang& lang, const std::string& ownerClassName, TStream& stream)
{
    std::string data;
    // The whole stream is read from its start, whatever its current position.
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    if (size < 0 || !stream.ReadBytes(data, size)) throw ELanguageError("Cannot read the translation data");
    LoadFromData(lang, ownerClassName, data);
}

void TSIBFileManager::LoadFromData(TlcCustomLang& lang, const std::string& ownerClassName, const std::string& data)
{
    std::vector<TSibDirEntry> dir;
    std::string error;
    if (!ReadDirectory(data, dir, error)) throw ELanguageError(error);
    const TSibDirEntry* entry = nullptr;
    // Class names are compared exactly, letter case included, and the first matching entry is
    // used.
    for (const auto& e : dir)
        if (e.OwnerClassName == ownerClassName) {
            entry = &e;
            break;
        }
    // When the file has no entry for the class, the component is left as it is and no error is
    // raised.
    if (!entry) return;
    TCsObject obj;
    // The entry is parsed before anything is changed, so damaged data throws while lang is still
    // untouched.
    if (!ReadComponentStream(data, entry->Offset, obj, error))
        throw ELanguageError("Translation entry \"" + ownerClassName + "\" is damaged: " + error);

    // Loading goes into a temporary component first. lang is suspended while its lists are
    // replaced and gets its former Suspended state back afterwards, also when applying the stored
    // properties throws.
    TlcLang temp(nullptr);
    temp.Suspended = true;
    const bool wasSuspended = lang.Suspended;
    lang.Suspended = true;
    try {
        ApplyStoredComponent(temp, obj, error);
    } catch (...) {
        lang.Suspended = wasSuspended;
        throw;
    }
    // The rows take lang's delimiter: with a file delimiter '|' and a component delimiter '~', the
    // row "A|B" becomes "A~B".
    const char d = lang.LangDelim();
    for (int t = 0; t < kStringsTypeCount; ++t) {
        TStringVec* mine = lang.GetListOfType(t);
        TStringVec* theirs = temp.GetListOfType(t);
        // List types that either component does not provide are skipped.
        if (!mine || !theirs) continue;
        *mine = *theirs;
        if (temp.LangDelim() != d)
            for (auto& row : *mine) row = ReplaceByte(row, temp.LangDelim(), d);
        if (t == stCaptions || t == stHints || t == stFonts || t == stCharSets) {
            // The entry's own class: a temporary copy without owner moves the same row.
            const std::string prefix = ownerClassName + d;
            // The scan starts at index 1, so a row that is already first stays there. Only the
            // first later row beginning with the class name and delimiter moves to index 0; all
            // other rows keep their order.
            for (size_t i = 1; i < mine->size(); ++i)
                if (StartsStr(prefix, (*mine)[i])) {
                    std::string row = (*mine)[i];
                    mine->erase(mine->begin() + static_cast<long>(i));
                    mine->insert(mine->begin(), row);
                    break;
                }
        }
    }
    // Language names come from the file. Extended items replace lang's, and each copy has its
    // Values converted to lang's delimiter.
    lang.SetLangNames(temp.LangNames());
    lang.ExtendedTranslations.Clear();
    for (int i = 0; i < temp.ExtendedTranslations.Count(); ++i) {
        TlcExtendedItem it = temp.ExtendedTranslations.Items(i);
        if (temp.LangDelim() != d) it.Values = ReplaceByte(it.Values, temp.LangDelim(), d);
        lang.ExtendedTranslations.Add() = it;
    }
    lang.Suspended = wasSuspended;
}

void TSIBFileManager::LoadType(int type, const std::string& fileName, const std::string& ownerClassName,
                               TlcCustomLang& lang, TStringVec* fileLangNames)
{
    // The file is loaded into a suspended temporary component, so errors from LoadFromFile
    // propagate before lang is changed.
    TlcLang temp(nullptr);
    temp.Suspended = true;
    LoadFromFile(temp, ownerClassName, fileName);
    TStringVec* mine = lang.GetListOfType(type);
    TStringVec* theirs = temp.GetListOfType(type);
    // Only the requested list type is copied; lang's other lists, its names and its extended items
    // stay as they are.
    if (mine && theirs) {
        *mine = *theirs;
        if (temp.LangDelim() != lang.LangDelim())
            for (auto& row : *mine) row = ReplaceByte(row, temp.LangDelim(), lang.LangDelim());
    }
    // fileLangNames receives the language names of the loaded entry.
    if (fileLangNames) *fileLangNames = temp.LangNames();
    // Only a replaced Strings list triggers RebuildStringTables.
    if (type == stStrings) lang.RebuildStringTables();
}
