/*
 * Keeps one process-wide list of text variables with their keys and German defaults, guarded by a
 * mutex. Registration adds or replaces an entry by variable address, and unregistration removes
 * it. ForEachLibraryText hands a snapshot of the list to a callback.
 */
#include "LibraryTexts.h"

#include <mutex>
#include <vector>

namespace {

struct TRegistry {
    std::mutex Lock;
    std::vector<TLibraryTextEntry> Entries;
};

TRegistry& Registry()
{
    static TRegistry r; // function-local: safe during static initialisation of other units
    return r;
}

} // namespace

void RegisterLibraryText(const char* key, std::string* var, const char* germanDefault)
{
    if (!key || !var) return;
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    TLibraryTextEntry e;
    e.Key = key;
    e.Var = var;
    e.GermanDefault = germanDefault ? std::string(germanDefault) : *var;
    // Entries are matched by variable address, not by key, so several variables may share one key.
    for (auto& old : r.Entries) {
        if (old.Var == var) {
            old = e;
            return;
        }
    }
    r.Entries.push_back(std::move(e));
}

void UnregisterLibraryText(std::string* var)
{
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    // Walking backwards lets erase run without skipping the entry that moves into the freed index.
    for (size_t i = r.Entries.size(); i-- > 0;)
        if (r.Entries[i].Var == var) r.Entries.erase(r.Entries.begin() + static_cast<long>(i));
}

void ForEachLibraryText(const std::function<void(const TLibraryTextEntry& entry)>& fn)
{
    std::vector<TLibraryTextEntry> copy;
    {
        TRegistry& r = Registry();
        std::lock_guard<std::mutex> g(r.Lock);
        // The callback runs on a copy outside the lock. Calling Register or Unregister from it
        // cannot deadlock on the non-recursive mutex.
        copy = r.Entries;
    }
    for (const auto& e : copy) fn(e);
}

std::string LibraryTextDefault(const std::string& key)
{
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    // With a shared key, the first entry in registration order gives the default.
    for (const auto& e : r.Entries)
        if (e.Key == key) return e.GermanDefault;
    return {};
}
