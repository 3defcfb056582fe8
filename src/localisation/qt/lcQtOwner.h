#pragma once
// The translation engine's owner/component/property view of Qt windows.
//
// Component name = objectName(). The property names of the translation rows map onto Qt:
//   "Caption"   window title, button/label/action text, group-box and menu title, tab page text
//   "Hint"      tool tip
//   "Font"      the widget's font (name and charset)
//   "ParentFont" whether the widget inherits its font (no font set on it)
//   "Items"     combo box / list widget items, "ItemIndex" their current index; radio groups' items (the
//               dynamic QStringList property "Items" of TRadioGroup); the language picker has none (its
//               items are the language names)
//   "Lines"     plain and rich text edit lines, "WordWrap" their line wrap
//   "Tabs"      tab bar / tab widget tab texts
//   "Panels"    status bar panels: its direct QLabel children, each with "Text"; a widget that
//               implements ILcPanelBar (our drawn status bar) gives its own panels
//   "Columns"   header sections of tree and table views, each with "Text" (the header items of the
//               widgets, the model's captions of the other views); "Header" (tree widgets) an object
//               holding "Columns"
// and every QString property of the object (Qt or dynamic), by its Qt name ("text", "placeholderText"),
// such as the dynamic "HintBtn" (the button's hint) of button edits.
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "lcProps.h"

class TQtComponent;

// A caption as it reads without its access-key marks: "&Datei" is "Datei", "&&" one "&".
QString WithoutAccessKeys(const QString& caption);

// A widget with panels of its own (the status bar we draw ourselves): "Panels[i].Text" maps here.
class ILcPanelBar {
public:
    virtual ~ILcPanelBar() = default;
    virtual int LcPanelCount() const = 0;
    virtual QString LcPanelText(int index) const = 0;
    virtual void LcSetPanelText(int index, const QString& text) = 0;
};

// Adapter for one QObject (widget, action, menu ...).
class TQtComponent : public ILcComponent {
public:
    explicit TQtComponent(QObject* obj);
    ~TQtComponent() override;

    QObject* Object() const { return m_obj.data(); }
    std::string ClassName() const override;
    std::string Name() const override;
    bool IsControl() const override;
    bool HasActionAssigned() override;
    std::vector<TLcPropInfo> GetPropList() override;
    bool GetPropText(const std::string& name, std::string& utf8) override;
    bool SetPropText(const std::string& name, const std::string& utf8) override;
    ILcObject* GetObjectProp(const std::string& name) override;
    void ObjectPropChanged(const std::string& name) override;

private:
    QPointer<QObject> m_obj;
    std::map<std::string, std::unique_ptr<ILcObject>> m_subs; // sub-object adapters by upper-case name
};

// Adapter for a window: the window's own properties and its named descendants.
class TQtLangOwner : public ILcOwner {
public:
    // className: the window's class as the translation keys name it ("TMainForm").
    TQtLangOwner(QWidget* window, std::string className, bool isForm = true);
    ~TQtLangOwner() override;

    QWidget* Window() const { return m_window.data(); }
    std::string ClassName() const override { return m_className; }
    std::string Name() const override;
    bool IsControl() const override { return true; }
    std::vector<TLcPropInfo> GetPropList() override { return m_self.GetPropList(); }
    bool GetPropText(const std::string& name, std::string& utf8) override { return m_self.GetPropText(name, utf8); }
    bool SetPropText(const std::string& name, const std::string& utf8) override { return m_self.SetPropText(name, utf8); }
    ILcObject* GetObjectProp(const std::string& name) override { return m_self.GetObjectProp(name); }
    void ObjectPropChanged(const std::string& name) override { m_self.ObjectPropChanged(name); }
    std::vector<ILcComponent*> Components() override;
    ILcComponent* FindComponent(const std::string& name) override;
    bool IsForm() const override { return m_isForm; }

    // Marks a widget whose contents belong to its own language component (set by TQtLang).
    static const char* const kOwnerMark;

private:
    TQtComponent* AdapterFor(QObject* obj);
    std::vector<QObject*> OwnedObjects() const;

    QPointer<QWidget> m_window;
    std::string m_className;
    bool m_isForm;
    TQtComponent m_self;
    std::map<QObject*, std::unique_ptr<TQtComponent>> m_adapters;
};
