/*
 * Implements the ILc interfaces that the translation engine reads and writes, using in-memory
 * objects. A TOwner holds its own TComponent Self plus the components added to it, and each of
 * these keeps its properties in a TPropTable of TProp entries. Text properties are read and
 * written by name. Class-kind entries carry an ILcObject pointer instead, reached through
 * GetObjectProp; AddObj and its wrappers create those objects and keep them in the component's
 * Owned list. The owner gives Self and every added component a pointer to its own Log. Row builds
 * the delimited rows used as translation data.
 */
#pragma once
// A fake window tree for the translation engine: an owner with named components whose published
// properties are kept in a table, with string lists, collections, fonts and sub-objects, and a log of
// every write.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lcProps.h"
#include "lcStrUtils.h"

namespace fake {

// Kind decides which field counts: class-kind entries use Obj, all others use Value. CanRead and
// CanWrite gate Get and Set.
struct TProp {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkLString;
    std::string TypeName;
    std::string Value;
    // Not owned here; TComponent::AddObj keeps the object alive in its Owned list.
    ILcObject* Obj = nullptr;
    bool CanRead = true, CanWrite = true;
};

// Property table shared by every fake object; writes are logged as "Object.Prop=value".
class TPropTable {
public:
    std::vector<TProp> Props;
    // Stays null unless a TOwner sets it, so writes to a plain TObject, such as a collection item,
    // are not recorded.
    std::vector<std::string>* Log = nullptr;
    std::string LogName;

    // Matches case-insensitively and returns the first hit, so Find("caption") finds "Caption",
    // and a later entry with the same name is never reached.
    TProp* Find(const std::string& n)
    {
        for (auto& p : Props)
            if (AnsiSameText(p.Name, n)) return &p;
        return nullptr;
    }
    std::vector<TLcPropInfo> List() const
    {
        std::vector<TLcPropInfo> r;
        for (const auto& p : Props) r.push_back({p.Name, p.Kind, p.TypeName, p.CanRead, p.CanWrite});
        return r;
    }
    // Fails for a missing, unreadable or class-kind entry and leaves v untouched; TOwner::Prop
    // relies on this to return "" when nothing matched.
    bool Get(const std::string& n, std::string& v)
    {
        TProp* p = Find(n);
        if (!p || !p->CanRead || p->Kind == TTypeKind::tkClass) return false;
        v = p->Value;
        return true;
    }
    // The log line uses the stored name's spelling: Set("caption", "X") on lblTitle logs
    // "lblTitle.Caption=X".
    bool Set(const std::string& n, const std::string& v)
    {
        TProp* p = Find(n);
        if (!p || !p->CanWrite || p->Kind == TTypeKind::tkClass) return false;
        p->Value = v;
        if (Log) Log->push_back(LogName + "." + p->Name + "=" + v);
        return true;
    }
    // Text entries give nullptr, just as a missing name does.
    ILcObject* Obj(const std::string& n)
    {
        TProp* p = Find(n);
        return p && p->Kind == TTypeKind::tkClass ? p->Obj : nullptr;
    }
};

class TObject : public ILcObject {
public:
    explicit TObject(std::string cls = "TPersistent") : Class(std::move(cls)) {}
    std::string Class;
    TPropTable T;
    std::string ClassName() const override { return Class; }
    std::vector<TLcPropInfo> GetPropList() override { return T.List(); }
    bool GetPropText(const std::string& n, std::string& v) override { return T.Get(n, v); }
    bool SetPropText(const std::string& n, const std::string& v) override { return T.Set(n, v); }
    ILcObject* GetObjectProp(const std::string& n) override { return T.Obj(n); }
};

// NameWrites counts each SetName call, so tests can tell whether the engine rewrote the font name.
// FontCharset starts at 1.
class TFont : public TObject, public ILcFont {
public:
    TFont() : TObject("TFont") {}
    std::string FontName = "MS Sans Serif";
    int FontCharset = 1;
    int NameWrites = 0;
    ILcFont* AsFont() override { return this; }
    std::string Name() override { return FontName; }
    void SetName(const std::string& n) override
    {
        FontName = n;
        ++NameWrites;
    }
    int Charset() override { return FontCharset; }
    void SetCharset(int c) override { FontCharset = c; }
};

// Writes counts Put, Add and Delete; SetSorted is not counted. Get and Put go through at(), so a
// bad index throws std::out_of_range.
class TStrings : public TObject, public ILcStrings {
public:
    TStrings() : TObject("TStrings") {}
    std::vector<std::string> Lines;
    bool IsSorted = false;
    int Writes = 0;
    ILcStrings* AsStrings() override { return this; }
    int Count() override { return static_cast<int>(Lines.size()); }
    std::string Get(int i) override { return Lines.at(static_cast<size_t>(i)); }
    void Put(int i, const std::string& s) override
    {
        Lines.at(static_cast<size_t>(i)) = s;
        ++Writes;
    }
    void Add(const std::string& s) override
    {
        Lines.push_back(s);
        ++Writes;
    }
    void Delete(int i) override
    {
        Lines.erase(Lines.begin() + i);
        ++Writes;
    }
    bool Sorted() override { return IsSorted; }
    void SetSorted(bool on) override { IsSorted = on; }
};

class TCollection : public TObject, public ILcCollection {
public:
    TCollection() : TObject("TCollection") {}
    std::vector<std::unique_ptr<TObject>> Items;
    ILcCollection* AsCollection() override { return this; }
    int Count() override { return static_cast<int>(Items.size()); }
    ILcObject* Item(int i) override { return Items.at(static_cast<size_t>(i)).get(); }
    // Each item is a TObject of class "TCollectionItem" with a single text property "Text". The
    // reference is returned so a test can add more properties to it.
    TObject& AddItem(const std::string& text)
    {
        Items.push_back(std::make_unique<TObject>("TCollectionItem"));
        Items.back()->T.Props.push_back({"Text", TTypeKind::tkLString, "", text});
        return *Items.back();
    }
};

class TComponent : public ILcComponent {
public:
    // Only LogName is set here; TOwner::Add supplies the Log pointer.
    TComponent(std::string name, std::string cls) : CompName(std::move(name)), Class(std::move(cls))
    {
        T.LogName = CompName;
    }
    std::string CompName, Class;
    // These two flags are what IsControl and HasActionAssigned report. A component is a control
    // without an action unless a test changes them.
    bool Control = true;
    bool Action = false;
    TPropTable T;
    // Keeps sub-objects alive for the component's lifetime; the Obj pointers in T point into this
    // list.
    std::vector<std::unique_ptr<ILcObject>> Owned;

    std::string ClassName() const override { return Class; }
    std::string Name() const override { return CompName; }
    bool IsControl() const override { return Control; }
    bool HasActionAssigned() override { return Action; }
    std::vector<TLcPropInfo> GetPropList() override { return T.List(); }
    bool GetPropText(const std::string& n, std::string& v) override { return T.Get(n, v); }
    bool SetPropText(const std::string& n, const std::string& v) override { return T.Set(n, v); }
    ILcObject* GetObjectProp(const std::string& n) override { return T.Obj(n); }

    // Builders.
    TComponent& Str(const std::string& n, const std::string& v, TTypeKind k = TTypeKind::tkLString)
    {
        // Appends without checking for an existing name, so a second Str with the same name is
        // hidden behind the first one by Find.
        T.Props.push_back({n, k, "", v});
        return *this;
    }
    template <class O> O& AddObj(const std::string& n, const std::string& typeName)
    {
        auto o = std::make_unique<O>();
        // The raw pointer is taken before the move, because moving empties o.
        O* raw = o.get();
        Owned.push_back(std::move(o));
        T.Props.push_back({n, TTypeKind::tkClass, typeName, "", raw});
        return *raw;
    }
    TFont& Font() { return AddObj<TFont>("Font", "TFont"); }
    TStrings& StringsProp(const std::string& n) { return AddObj<TStrings>(n, "TStrings"); }
    TCollection& Coll(const std::string& n) { return AddObj<TCollection>(n, "TCollection"); }
};

class TOwner : public ILcOwner {
public:
    // Self takes (name, class), the reverse of this constructor's order. Log's address is handed
    // out here and in Add, so a TOwner must stay where it was built.
    TOwner(std::string cls, std::string name) : Self(std::move(name), std::move(cls))
    {
        Self.T.Log = &Log;
    }
    TComponent Self;
    std::vector<std::unique_ptr<TComponent>> Comps;
    std::vector<std::string> Log;
    // Reported by IsForm; true unless a test clears it.
    bool Form = true;

    std::string ClassName() const override { return Self.Class; }
    std::string Name() const override { return Self.CompName; }
    bool IsControl() const override { return true; }
    std::vector<TLcPropInfo> GetPropList() override { return Self.GetPropList(); }
    bool GetPropText(const std::string& n, std::string& v) override { return Self.GetPropText(n, v); }
    bool SetPropText(const std::string& n, const std::string& v) override { return Self.SetPropText(n, v); }
    ILcObject* GetObjectProp(const std::string& n) override { return Self.GetObjectProp(n); }
    // Raw pointers into Comps, valid until Remove or the owner's destruction.
    std::vector<ILcComponent*> Components() override
    {
        std::vector<ILcComponent*> r;
        for (auto& c : Comps) r.push_back(c.get());
        return r;
    }
    bool IsForm() const override { return Form; }

    // Names are not checked for uniqueness; Comp and Prop see duplicates differently.
    TComponent& Add(const std::string& name, const std::string& cls)
    {
        Comps.push_back(std::make_unique<TComponent>(name, cls));
        Comps.back()->T.Log = &Log;
        return *Comps.back();
    }
    // Removes only the first component with exactly that name; unlike property lookup, the match
    // is case-sensitive. An unknown name does nothing.
    void Remove(const std::string& name)
    {
        for (size_t i = 0; i < Comps.size(); ++i)
            if (Comps[i]->CompName == name) {
                Comps.erase(Comps.begin() + static_cast<long>(i));
                return;
            }
    }
    // Reads Self when comp is the owner's name or class, then every component with that name, so
    // the last successful read wins. For Window, Prop("lblTitle", "Caption") reads the label's
    // caption, and the result is "" if nothing matched.
    std::string Prop(const std::string& comp, const std::string& prop)
    {
        std::string v;
        if (comp == Name() || comp == ClassName()) Self.GetPropText(prop, v);
        for (auto& c : Comps)
            if (c->CompName == comp) c->GetPropText(prop, v);
        return v;
    }
    // Exact, case-sensitive name; the first match is returned.
    TComponent* Comp(const std::string& name)
    {
        for (auto& c : Comps)
            if (c->CompName == name) return c.get();
        return nullptr;
    }
};

// A row from fields: key D f1 D f2 D ...
inline std::string Row(const std::string& key, std::initializer_list<std::string> fields, char d = '\x01')
{
    // Every field ends with the delimiter, so Row("OK", {"Gut"}) gives "OK\x01Gut\x01", the same
    // shape as the rows in Window's translation block.
    std::string r = key + d;
    for (const auto& f : fields) r += f + d;
    return r;
}

} // namespace fake
