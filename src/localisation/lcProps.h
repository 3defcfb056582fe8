#pragma once
// The engine's view of the things it translates: an owner window with named components, each a bearer
// of published properties. The core reaches them only through these interfaces; the Qt part maps them
// onto widgets, tests onto fakes.
//
// Property values cross this interface as UTF-8 text. Names compare without regard to letter case.
#include <string>
#include <vector>

enum class TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
    tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};
const char* TypeKindName(TTypeKind k);
TTypeKind TypeKindOfName(const std::string& name); // tkUnknown when none

struct TLcPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkUnknown;
    std::string TypeName; // class name for tkClass properties ("TFont", "TStrings" ...)
    bool CanRead = true;
    bool CanWrite = true;
};

class ILcStrings;
class ILcCollection;
class ILcFont;

// An object with published properties (component, sub-object, collection item, font, string list).
class ILcObject {
public:
    virtual ~ILcObject() = default;
    virtual std::string ClassName() const = 0;
    // The published properties (events excluded).
    virtual std::vector<TLcPropInfo> GetPropList() = 0;
    // Value of a property as text: strings as they are, integers decimal, enumerations by name,
    // Booleans "True"/"False". False when the property cannot be read.
    virtual bool GetPropText(const std::string& name, std::string& utf8) = 0;
    // Writes a property from text; false when it cannot be written.
    virtual bool SetPropText(const std::string& name, const std::string& utf8) = 0;
    // The object a class-kind property holds, or none.
    virtual ILcObject* GetObjectProp(const std::string& name) { (void)name; return nullptr; }
    // Tells the holder that the object of a property was changed in place (a font assigned back).
    virtual void ObjectPropChanged(const std::string& name) { (void)name; }
    virtual ILcStrings* AsStrings() { return nullptr; }
    virtual ILcCollection* AsCollection() { return nullptr; }
    virtual ILcFont* AsFont() { return nullptr; }
};

// A string list.
class ILcStrings {
public:
    virtual ~ILcStrings() = default;
    virtual int Count() = 0;
    virtual std::string Get(int i) = 0;
    virtual void Put(int i, const std::string& s) = 0;
    virtual void Add(const std::string& s) = 0;
    virtual void Delete(int i) = 0;
    virtual bool Sorted() { return false; }
    virtual void SetSorted(bool on) { (void)on; }
};

// A collection of items, each an object with properties.
class ILcCollection {
public:
    virtual ~ILcCollection() = default;
    virtual int Count() = 0;
    virtual ILcObject* Item(int i) = 0;
};

// A font: name and character set.
class ILcFont {
public:
    virtual ~ILcFont() = default;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual int Charset() = 0;
    virtual void SetCharset(int charset) = 0;
};

// A component of an owner window.
class ILcComponent : public ILcObject {
public:
    virtual std::string Name() const = 0;
    // A visual control (list boxes keep their item index, "ParentFont" counts only for controls).
    virtual bool IsControl() const { return false; }
    // Driven by an action: a control with an action assigned, or an assigned "Action" property.
    virtual bool HasActionAssigned() { return false; }
};

// A window (form, frame, data module) that owns components.
class ILcOwner : public ILcComponent {
public:
    // The owner's components in their order.
    virtual std::vector<ILcComponent*> Components() = 0;
    // Component by name, letter case ignored; none for an empty name.
    virtual ILcComponent* FindComponent(const std::string& name);
    // A form (not a frame or data module).
    virtual bool IsForm() const { return true; }
};

// The published properties of one object (events and unknown kinds left out), sorted by name.
class TlcPropInfoList {
public:
    explicit TlcPropInfoList(ILcObject* obj);
    int Count() const { return static_cast<int>(m_items.size()); }
    const TLcPropInfo& Items(int i) const { return m_items[static_cast<size_t>(i)]; }
    // By name, letter case ignored; none when absent.
    const TLcPropInfo* Find(const std::string& name) const;

private:
    std::vector<TLcPropInfo> m_items;
};

inline bool IsStringKind(TTypeKind k)
{
    return k == TTypeKind::tkString || k == TTypeKind::tkLString || k == TTypeKind::tkWString;
}

// Finds a published property of an object (letter case ignored); false when there is none.
bool FindPropInfo(ILcObject* obj, const std::string& name, TLcPropInfo& info);
// Component publishes PropertyName of one of the string kinds (className empty) or a class-kind
// property of type className (letter case ignored).
bool HasStringProperty(ILcObject* obj, const std::string& name);
bool HasClassProperty(ILcObject* obj, const std::string& name, const std::string& className);
