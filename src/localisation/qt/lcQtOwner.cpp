/*
 * Adapts Qt objects to the translation engine's component and property interfaces. TQtComponent
 * serves one QObject: it checks the object's Qt class to decide which properties it has and how
 * each one is read and written. It also hands out cached sub-object adapters for the font, string
 * lists, collections and header, and each of these holds a QPointer to the same object, so it
 * always works on live widget state. TQtLangOwner walks a window's child tree and wraps each named
 * object in a TQtComponent, kept in a map keyed by the object pointer; the window's own properties
 * go through an embedded TQtComponent. Texts cross the boundary as UTF-8 std::string and are
 * converted by Q and S, and the engine's property names are matched without regard to case.
 */
#include "lcQtOwner.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QVariant>

#include "lcConsts.h"
#include "lcLangCombo.h"
#include "lcStrUtils.h"

namespace {

// The byte count is passed explicitly, so the conversion does not stop at an embedded NUL byte.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// Radio groups (TRadioGroup) keep their item texts in the dynamic QStringList property "Items" and
// rebuild their buttons when it is set.
bool HasItemList(const QObject* o) { return o && o->property("Items").typeId() == QMetaType::QStringList; }
// Callers check HasItemList first; without the property this yields an empty list.
QStringList ItemList(const QObject* o) { return o->property("Items").toStringList(); }
// Case-insensitive, so an engine name "caption" matches "Caption".
bool Is(const std::string& a, const char* b) { return AnsiSameText(a, b); }

// Tree and table widgets keep their captions in header items. Any other tree or table view shows its
// model's captions; they are the view's columns when the model takes them (setHeaderData accepts a
// caption back), else they are fixed.
QAbstractItemModel* ViewModel(QObject* o)
{
    auto* v = qobject_cast<QAbstractItemView*>(o);
    // Only tree and table views qualify; a list view or any other item view gives null even though
    // it has a model.
    return v && (qobject_cast<QTreeView*>(o) || qobject_cast<QTableView*>(o)) ? v->model() : nullptr;
}
QAbstractItemModel* ModelOf(QObject* o)
{
    QAbstractItemModel* m = ViewModel(o);
    // The probe writes column 0's current caption back unchanged. A model whose setHeaderData
    // refuses, as a read-only or column-less model does, is treated as having no columns, so the
    // engine is never offered captions it could not store.
    if (!m || m->columnCount() < 1 || !m->setHeaderData(0, Qt::Horizontal, m->headerData(0, Qt::Horizontal)))
        return nullptr;
    return m;
}
bool HasColumns(QObject* o)
{
    // Widgets with header items count as having columns whatever their model says; other views
    // count only through the ModelOf probe.
    return qobject_cast<QTreeWidget*>(o) || qobject_cast<QTableWidget*>(o) || ModelOf(o);
}

// ---- a font -----------------------------------------------------------------------------------------

class TQtFontAdapter : public ILcObject, public ILcFont {
public:
    // Every accessor checks the QPointer, so once the widget is deleted the font reads an empty
    // name and DEFAULT_CHARSET and ignores writes.
    explicit TQtFontAdapter(QWidget* w) : m_w(w) {}
    std::string ClassName() const override { return "TFont"; }
    std::vector<TLcPropInfo> GetPropList() override
    {
        return {{"Name", TTypeKind::tkLString, "", true, true}, {"Charset", TTypeKind::tkInteger, "", true, true}};
    }
    bool GetPropText(const std::string& name, std::string& utf8) override
    {
        if (Is(name, "Name")) utf8 = Name();
        else if (Is(name, "Charset")) utf8 = std::to_string(Charset());
        else return false;
        return true;
    }
    bool SetPropText(const std::string& name, const std::string& utf8) override
    {
        int v;
        // "Charset" is set only when the text parses as an integer; "abc" makes the write return
        // false and leaves the stored value as it was.
        if (Is(name, "Name")) SetName(utf8);
        else if (Is(name, "Charset") && TryStrToInt(utf8, v)) SetCharset(v);
        else return false;
        return true;
    }
    ILcFont* AsFont() override { return this; }
    std::string Name() override { return m_w ? S(m_w->font().family()) : std::string(); }
    void SetName(const std::string& name) override
    {
        if (!m_w) return;
        // The family is changed on a copy and the whole font is set again. setFont marks the font
        // as explicitly set on the widget, so "ParentFont" reads "False" afterwards.
        QFont f = m_w->font();
        f.setFamily(Q(name));
        m_w->setFont(f);
    }
    // Qt fonts are Unicode; the charset is kept with the widget for the texts' code page only.
    int Charset() override
    {
        if (!m_w) return DEFAULT_CHARSET;
        // "lcCharset" holds an int, so the QString-only scan of dynamic properties in
        // TQtComponent::GetPropList never lists it as a text.
        const QVariant v = m_w->property("lcCharset");
        return v.isValid() ? v.toInt() : DEFAULT_CHARSET;
    }
    void SetCharset(int charset) override
    {
        if (m_w) m_w->setProperty("lcCharset", charset);
    }

private:
    QPointer<QWidget> m_w;
};

// ---- string lists -------------------------------------------------------------------------------------

class TQtStringsAdapter : public ILcObject, public ILcStrings {
public:
    explicit TQtStringsAdapter(QObject* o) : m_o(o) {}
    std::string ClassName() const override { return "TStrings"; }
    std::vector<TLcPropInfo> GetPropList() override { return {}; }
    bool GetPropText(const std::string&, std::string&) override { return false; }
    bool SetPropText(const std::string&, const std::string&) override { return false; }
    ILcStrings* AsStrings() override { return this; }

    int Count() override
    {
        // The concrete widget types are tested first; the radio-group "Items" property is used
        // only for other objects, and anything else falls back to text lines. For an object that
        // is none of these, Lines is empty and the count is 0.
        if (auto* c = qobject_cast<QComboBox*>(m_o)) return c->count();
        if (auto* l = qobject_cast<QListWidget*>(m_o)) return l->count();
        if (auto* t = qobject_cast<QTabWidget*>(m_o)) return t->count();
        if (auto* t = qobject_cast<QTabBar*>(m_o)) return t->count();
        if (HasItemList(m_o)) return static_cast<int>(ItemList(m_o).size());
        return static_cast<int>(Lines().size());
    }
    std::string Get(int i) override
    {
        // Every access is bounds-checked against Count, so an index out of range reads an empty
        // string and Put or Delete do nothing.
        if (i < 0 || i >= Count()) return {};
        if (auto* c = qobject_cast<QComboBox*>(m_o)) return S(c->itemText(i));
        // Within the count, item(i) is non-null.
        if (auto* l = qobject_cast<QListWidget*>(m_o)) return S(l->item(i)->text());
        if (auto* t = qobject_cast<QTabWidget*>(m_o)) return S(t->tabText(i));
        if (auto* t = qobject_cast<QTabBar*>(m_o)) return S(t->tabText(i));
        if (HasItemList(m_o)) return S(ItemList(m_o)[i]);
        return S(Lines()[i]);
    }
    void Put(int i, const std::string& s) override
    {
        if (i < 0 || i >= Count()) return;
        if (auto* c = qobject_cast<QComboBox*>(m_o)) return c->setItemText(i, Q(s));
        if (auto* l = qobject_cast<QListWidget*>(m_o)) return l->item(i)->setText(Q(s));
        if (auto* t = qobject_cast<QTabWidget*>(m_o)) return t->setTabText(i, Q(s));
        if (auto* t = qobject_cast<QTabBar*>(m_o)) return t->setTabText(i, Q(s));
        // The whole list is written back: the property holds a copy, so editing the list that was
        // read would change nothing on the object.
        if (HasItemList(m_o)) return EditItemList([&](QStringList& l) { l[i] = Q(s); });
        // Line edits rewrite the whole document. For example, the text "a\nb" with Put(1, "x")
        // becomes "a\nx".
        QStringList lines = Lines();
        lines[i] = Q(s);
        SetLines(lines);
    }
    void Add(const std::string& s) override
    {
        if (auto* c = qobject_cast<QComboBox*>(m_o)) return c->addItem(Q(s));
        if (auto* l = qobject_cast<QListWidget*>(m_o)) return l->addItem(Q(s));
        if (qobject_cast<QTabWidget*>(m_o)) return; // pages are not made from texts
        if (auto* t = qobject_cast<QTabBar*>(m_o)) {
            t->addTab(Q(s));
            return;
        }
        if (HasItemList(m_o)) return EditItemList([&](QStringList& l) { l.append(Q(s)); });
        QStringList lines = Lines();
        lines.append(Q(s));
        SetLines(lines);
    }
    void Delete(int i) override
    {
        if (i < 0 || i >= Count()) return;
        if (auto* c = qobject_cast<QComboBox*>(m_o)) return c->removeItem(i);
        if (auto* l = qobject_cast<QListWidget*>(m_o)) {
            // takeItem hands over ownership of the removed item, so it has to be deleted here.
            delete l->takeItem(i);
            return;
        }
        if (qobject_cast<QTabWidget*>(m_o)) return;
        if (auto* t = qobject_cast<QTabBar*>(m_o)) return t->removeTab(i);
        if (HasItemList(m_o)) return EditItemList([&](QStringList& l) { l.removeAt(i); });
        QStringList lines = Lines();
        lines.removeAt(i);
        SetLines(lines);
    }
    bool Sorted() override
    {
        // Only list widgets can sort; for every other object Sorted is false and SetSorted does
        // nothing.
        if (auto* l = qobject_cast<QListWidget*>(m_o)) return l->isSortingEnabled();
        return false;
    }
    void SetSorted(bool on) override
    {
        if (auto* l = qobject_cast<QListWidget*>(m_o)) l->setSortingEnabled(on);
    }

private:
    template <typename F>
    void EditItemList(F edit)
    {
        QStringList l = ItemList(m_o);
        edit(l);
        m_o->setProperty("Items", l);
    }
    // Empty text gives zero lines, not one empty line. A trailing newline gives a final empty
    // line: "a\n" splits into "a" and "".
    QStringList Lines() const
    {
        QString text;
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_o)) text = p->toPlainText();
        else if (auto* t = qobject_cast<QTextEdit*>(m_o)) text = t->toPlainText();
        if (text.isEmpty()) return {};
        return text.split(QLatin1Char('\n'));
    }
    void SetLines(const QStringList& lines)
    {
        // The inverse of Lines: joining the list with '\n' restores the text that split produced.
        const QString text = lines.join(QLatin1Char('\n'));
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_o)) p->setPlainText(text);
        else if (auto* t = qobject_cast<QTextEdit*>(m_o)) t->setPlainText(text);
    }
    QPointer<QObject> m_o;
};

// ---- collections ----------------------------------------------------------------------------------

// One item with a "Text" property, read and written through two functions.
class TQtTextItem : public ILcObject {
public:
    // Both functions are empty on an item built for an object of no known kind; reads and writes
    // of "Text" then return false.
    std::function<QString()> Get;
    std::function<void(const QString&)> Set;
    std::string ClassName() const override { return "TCollectionItem"; }
    std::vector<TLcPropInfo> GetPropList() override { return {{"Text", TTypeKind::tkWString, "", true, true}}; }
    bool GetPropText(const std::string& name, std::string& utf8) override
    {
        if (!Is(name, "Text") || !Get) return false;
        utf8 = S(Get());
        return true;
    }
    bool SetPropText(const std::string& name, const std::string& utf8) override
    {
        if (!Is(name, "Text") || !Set) return false;
        Set(Q(utf8));
        return true;
    }
};

class TQtCollectionAdapter : public ILcObject, public ILcCollection {
public:
    explicit TQtCollectionAdapter(QObject* o) : m_o(o) {}
    std::string ClassName() const override { return "TCollection"; }
    std::vector<TLcPropInfo> GetPropList() override { return {}; }
    bool GetPropText(const std::string&, std::string&) override { return false; }
    bool SetPropText(const std::string&, const std::string&) override { return false; }
    ILcCollection* AsCollection() override { return this; }

    // The kinds are tried in a fixed order: tree widget, table widget, model-backed view, status
    // bar, panel bar. An object of none of these kinds has no items.
    int Count() override
    {
        if (auto* t = qobject_cast<QTreeWidget*>(m_o)) return t->columnCount();
        if (auto* t = qobject_cast<QTableWidget*>(m_o)) return t->columnCount();
        if (QAbstractItemModel* m = ModelOf(m_o)) return m->columnCount();
        if (auto* s = qobject_cast<QStatusBar*>(m_o)) return static_cast<int>(Panels(s).size());
        if (auto* b = dynamic_cast<ILcPanelBar*>(m_o.data())) return b->LcPanelCount();
        return 0;
    }
    ILcObject* Item(int i) override
    {
        if (i < 0 || i >= Count()) return nullptr;
        // Each call builds a new item and stores it under i. That replaces, and so destroys, the
        // item an earlier call returned for the same index.
        auto item = std::make_unique<TQtTextItem>();
        QPointer<QObject> o = m_o;
        if (qobject_cast<QTreeWidget*>(m_o)) {
            // The lambdas capture a QPointer and the index rather than the header itself. Each
            // access looks the object up again, and does nothing once it is gone.
            item->Get = [o, i]() {
                auto* t = qobject_cast<QTreeWidget*>(o);
                return t && t->headerItem() ? t->headerItem()->text(i) : QString();
            };
            item->Set = [o, i](const QString& s) {
                if (auto* t = qobject_cast<QTreeWidget*>(o))
                    if (t->headerItem()) t->headerItem()->setText(i, s);
            };
        } else if (qobject_cast<QTableWidget*>(m_o)) {
            item->Get = [o, i]() {
                auto* t = qobject_cast<QTableWidget*>(o);
                auto* h = t ? t->horizontalHeaderItem(i) : nullptr;
                return h ? h->text() : QString();
            };
            item->Set = [o, i](const QString& s) {
                auto* t = qobject_cast<QTableWidget*>(o);
                if (!t) return;
                // A column without a header item gets a new one, because horizontalHeaderItem
                // returns null for it. For example, Set("Name") on column 2 of a bare table
                // creates that item.
                if (auto* h = t->horizontalHeaderItem(i)) h->setText(s);
                else t->setHorizontalHeaderItem(i, new QTableWidgetItem(s));
            };
        } else if (ModelOf(m_o)) {
            item->Get = [o, i]() {
                // The model is looked up again on each access, so a model swapped on the view
                // after the item was made is the one used.
                QAbstractItemModel* m = ViewModel(o);
                return m ? m->headerData(i, Qt::Horizontal).toString() : QString();
            };
            item->Set = [o, i](const QString& t) {
                if (QAbstractItemModel* m = ViewModel(o)) m->setHeaderData(i, Qt::Horizontal, t);
            };
        } else if (dynamic_cast<ILcPanelBar*>(m_o.data())) {
            item->Get = [o, i]() {
                auto* b = dynamic_cast<ILcPanelBar*>(o.data());
                return b ? b->LcPanelText(i) : QString();
            };
            item->Set = [o, i](const QString& t) {
                if (auto* b = dynamic_cast<ILcPanelBar*>(o.data())) b->LcSetPanelText(i, t);
            };
        } else if (auto* s = qobject_cast<QStatusBar*>(m_o)) {
            // Unlike the other kinds, a status-bar panel captures its label when the item is made.
            // A label removed later reads empty, and a label added later is not seen by an item
            // that already exists.
            QPointer<QLabel> label = Panels(s)[static_cast<size_t>(i)];
            item->Get = [label]() { return label ? label->text() : QString(); };
            item->Set = [label](const QString& t) {
                if (label) label->setText(t);
            };
        }
        m_items[i] = std::move(item);
        return m_items[i].get();
    }

private:
    // Only direct QLabel children are panels, in child order; labels nested inside other widgets
    // of the bar are not counted.
    static std::vector<QLabel*> Panels(QStatusBar* s)
    {
        std::vector<QLabel*> r;
        for (QLabel* l : s->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) r.push_back(l);
        return r;
    }
    QPointer<QObject> m_o;
    std::map<int, std::unique_ptr<TQtTextItem>> m_items;
};

// A tree widget's header: an object with the "Columns" collection.
class TQtHeaderAdapter : public ILcObject {
public:
    // The columns adapter is built on the tree widget itself, so "Header.Columns" and the widget's
    // own "Columns" address the same header captions through separate adapters.
    explicit TQtHeaderAdapter(QObject* o) : m_cols(o) {}
    std::string ClassName() const override { return "THeader"; }
    std::vector<TLcPropInfo> GetPropList() override { return {{"Columns", TTypeKind::tkClass, "TCollection", true, true}}; }
    bool GetPropText(const std::string&, std::string&) override { return false; }
    bool SetPropText(const std::string&, const std::string&) override { return false; }
    // Any name other than "Columns", matched without regard to case, gives no sub-object.
    ILcObject* GetObjectProp(const std::string& name) override { return Is(name, "Columns") ? &m_cols : nullptr; }

private:
    TQtCollectionAdapter m_cols;
};

// The "Caption" of an object, or false when it has none.
bool CaptionOf(QObject* o, QString& text)
{
    // A menu is a window of its own, but its caption is its title.
    if (auto* m = qobject_cast<QMenu*>(o)) {
        text = m->title();
        return true;
    }
    if (auto* w = qobject_cast<QWidget*>(o)) {
        // Every other top-level widget, such as a dialog or a floating window, uses its window
        // title as its caption.
        if (w->isWindow()) {
            text = w->windowTitle();
            return true;
        }
        // A tab page: its tab text.
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
                // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's
                // grandparent is the tab widget. indexOf is -1 for a widget that is not one of its
                // pages, and then the checks below go on.
                const int i = tabs->indexOf(w);
                if (i >= 0) {
                    text = tabs->tabText(i);
                    return true;
                }
            }
    }
    // QAbstractButton comes first, so push buttons, check boxes and tool buttons all use their
    // text.
    if (auto* b = qobject_cast<QAbstractButton*>(o)) text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(o)) text = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(o)) text = g->title();
    else if (auto* a = qobject_cast<QAction*>(o)) text = a->text();
    else if (auto* m = qobject_cast<QMenu*>(o)) text = m->title();
    else if (auto* d = qobject_cast<QDockWidget*>(o)) text = d->windowTitle();
    else return false;
    return true;
}

// Follows the same order as CaptionOf, so a write lands on the text that a read returns. Objects
// with no caption are ignored silently, which is why SetPropText checks CaptionOf first.
void SetCaptionOf(QObject* o, const QString& text)
{
    if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(text);
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (w->isWindow()) return w->setWindowTitle(text);
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
                const int i = tabs->indexOf(w);
                if (i >= 0) return tabs->setTabText(i, text);
            }
    }
    if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o)) l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o)) g->setTitle(text);
    else if (auto* a = qobject_cast<QAction*>(o)) a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o)) m->setTitle(text);
    else if (auto* d = qobject_cast<QDockWidget*>(o)) d->setWindowTitle(text);
}

// The language picker's items are the dispatcher's language names, never texts of a language.
bool HasItems(QObject* o)
{
    // This check comes before the QComboBox test, because the picker is itself a combo box.
    if (dynamic_cast<TlcLangCombo*>(o)) return false;
    return qobject_cast<QComboBox*>(o) || qobject_cast<QListWidget*>(o) || HasItemList(o);
}
bool HasLines(QObject* o) { return qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QTextEdit*>(o); }
bool HasTabs(QObject* o) { return qobject_cast<QTabWidget*>(o) || qobject_cast<QTabBar*>(o); }

} // namespace

// ---- TQtComponent ---------------------------------------------------------------------------------

TQtComponent::TQtComponent(QObject* obj) : m_obj(obj) {}
TQtComponent::~TQtComponent() = default;

// This is the Qt meta class name, such as "QPushButton"; it is empty once the object is deleted.
std::string TQtComponent::ClassName() const { return m_obj ? m_obj->metaObject()->className() : std::string(); }
std::string TQtComponent::Name() const { return m_obj ? S(m_obj->objectName()) : std::string(); }
bool TQtComponent::IsControl() const { return m_obj && m_obj->isWidgetType(); }

bool TQtComponent::HasActionAssigned()
{
    // Only tool buttons can carry a default action; every other object reports none.
    if (auto* t = qobject_cast<QToolButton*>(m_obj)) return t->defaultAction() != nullptr;
    return false;
}

std::vector<TLcPropInfo> TQtComponent::GetPropList()
{
    std::vector<TLcPropInfo> r;
    QObject* o = m_obj;
    if (!o) return r;
    QString dummy;
    // The text that is read is discarded; the call only tests whether the object has a caption.
    if (CaptionOf(o, dummy)) r.push_back({"Caption", TTypeKind::tkWString, "", true, true});
    if (o->isWidgetType() || qobject_cast<QAction*>(o)) r.push_back({"Hint", TTypeKind::tkWString, "", true, true});
    if (o->isWidgetType()) {
        r.push_back({"Font", TTypeKind::tkClass, "TFont", true, true});
        // "ParentFont" is listed as a Boolean enumeration, and its values are the texts "True" and
        // "False".
        r.push_back({"ParentFont", TTypeKind::tkEnumeration, "Boolean", true, true});
    }
    if (HasItems(o)) {
        r.push_back({"Items", TTypeKind::tkClass, "TStrings", true, true});
        r.push_back({"ItemIndex", TTypeKind::tkInteger, "", true, true});
    }
    if (HasLines(o)) {
        r.push_back({"Lines", TTypeKind::tkClass, "TStrings", true, true});
        r.push_back({"WordWrap", TTypeKind::tkEnumeration, "Boolean", true, true});
    }
    if (HasTabs(o)) r.push_back({"Tabs", TTypeKind::tkClass, "TStrings", true, true});
    if (qobject_cast<QStatusBar*>(o) || dynamic_cast<ILcPanelBar*>(o))
        r.push_back({"Panels", TTypeKind::tkClass, "TCollection", true, true});
    if (HasColumns(o)) r.push_back({"Columns", TTypeKind::tkClass, "TCollection", true, true});
    if (qobject_cast<QTreeWidget*>(o)) r.push_back({"Header", TTypeKind::tkClass, "THeader", true, true});
    const QMetaObject* mo = o->metaObject();
    // The scan includes inherited meta properties, so the same text can be listed twice: a push
    // button lists both "Caption" and "text".
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // The object's name is its identity for the engine, never a translated text.
        if (p.typeId() != QMetaType::QString || qstrcmp(p.name(), "objectName") == 0) continue;
        // Readability and writability are taken from the meta property, so a read-only Qt property
        // is listed as not writable.
        r.push_back({p.name(), TTypeKind::tkWString, "", p.isReadable(), p.isWritable()});
    }
    for (const QByteArray& n : o->dynamicPropertyNames())
        if (o->property(n.constData()).typeId() == QMetaType::QString)
            r.push_back({n.toStdString(), TTypeKind::tkWString, "", true, true});
    return r;
}

bool TQtComponent::GetPropText(const std::string& name, std::string& utf8)
{
    QObject* o = m_obj;
    if (!o) return false;
    QString text;
    if (Is(name, "Caption")) {
        if (!CaptionOf(o, text)) return false;
    } else if (Is(name, "Hint")) {
        if (auto* w = qobject_cast<QWidget*>(o)) text = w->toolTip();
        else if (auto* a = qobject_cast<QAction*>(o)) text = a->toolTip();
        else return false;
    } else if (Is(name, "ParentFont")) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        // WA_SetFont is set when a font was assigned to the widget itself, so its absence means
        // the widget inherits its font.
        text = w->testAttribute(Qt::WA_SetFont) ? "False" : "True";
    } else if (Is(name, "ItemIndex")) {
        if (auto* c = qobject_cast<QComboBox*>(o)) text = QString::number(c->currentIndex());
        else if (auto* l = qobject_cast<QListWidget*>(o)) text = QString::number(l->currentRow());
        else return false;
    } else if (Is(name, "WordWrap")) {
        if (auto* p = qobject_cast<QPlainTextEdit*>(o)) text = p->lineWrapMode() != QPlainTextEdit::NoWrap ? "True" : "False";
        else if (auto* t = qobject_cast<QTextEdit*>(o)) text = t->lineWrapMode() != QTextEdit::NoWrap ? "True" : "False";
        else return false;
    } else {
        // An exact-case lookup comes first, and it covers dynamic properties as well. The caseless
        // fallback below searches meta properties only, so a dynamic property is found only under
        // its exact name.
        const QVariant v = o->property(name.c_str());
        if (!v.isValid()) {
            // Qt names are case-sensitive; look the name up without regard to case.
            const QMetaObject* mo = o->metaObject();
            for (int i = 0; i < mo->propertyCount(); ++i)
                if (AnsiSameText(mo->property(i).name(), name) && mo->property(i).typeId() == QMetaType::QString) {
                    utf8 = S(mo->property(i).read(o).toString());
                    return true;
                }
            return false;
        }
        // An existing property of another type, such as the bool "enabled", is refused rather than
        // converted to text.
        if (v.typeId() != QMetaType::QString) return false;
        text = v.toString();
    }
    utf8 = S(text);
    return true;
}

bool TQtComponent::SetPropText(const std::string& name, const std::string& utf8)
{
    QObject* o = m_obj;
    if (!o) return false;
    const QString text = Q(utf8);
    if (Is(name, "Caption")) {
        QString dummy;
        // Checked first so that an object without a caption reports failure instead of an ignored
        // write.
        if (!CaptionOf(o, dummy)) return false;
        SetCaptionOf(o, text);
    } else if (Is(name, "Hint")) {
        if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(text);
        else if (auto* a = qobject_cast<QAction*>(o)) {
            a->setToolTip(text);
            // An action also gets the text as its status tip, which a status bar shows while the
            // pointer is over the action in a menu.
            a->setStatusTip(text);
        } else return false;
    } else if (Is(name, "ParentFont")) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        // A default QFont sets no attributes, so the widget goes back to inheriting its parent's
        // font. "False" is accepted but changes nothing.
        if (AnsiSameText(utf8, "True")) w->setFont(QFont());
    } else if (Is(name, "ItemIndex")) {
        int i;
        // An index that does not parse as an integer fails the write before any widget is touched.
        if (!TryStrToInt(utf8, i)) return false;
        if (auto* c = qobject_cast<QComboBox*>(o)) c->setCurrentIndex(i);
        else if (auto* l = qobject_cast<QListWidget*>(o)) l->setCurrentRow(i);
        else return false;
    } else if (Is(name, "WordWrap")) {
        // Any value other than "True", in any letter case, turns wrapping off; "True" wraps at the
        // widget's width.
        const bool on = AnsiSameText(utf8, "True");
        if (auto* p = qobject_cast<QPlainTextEdit*>(o)) p->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        else if (auto* t = qobject_cast<QTextEdit*>(o)) t->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        else return false;
    } else {
        // The object's name is refused in any letter case, because it is the component's identity.
        if (AnsiSameText(name, "objectName")) return false;
        const QMetaObject* mo = o->metaObject();
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            // The first meta property whose name matches without regard to case decides the
            // result. A read-only property, or a value Qt rejects, returns false.
            if (AnsiSameText(p.name(), name) && p.typeId() == QMetaType::QString) return p.isWritable() && p.write(o, text);
        }
        const QVariant v = o->property(name.c_str());
        // A dynamic property can only be rewritten if it already holds a QString; an unknown name
        // is never created as a new property.
        if (!v.isValid() || v.typeId() != QMetaType::QString) return false;
        o->setProperty(name.c_str(), text);
    }
    return true;
}

ILcObject* TQtComponent::GetObjectProp(const std::string& name)
{
    QObject* o = m_obj;
    if (!o) return nullptr;
    // Cached under the upper-case name, so "font" and "Font" return the same adapter. A name the
    // object does not support is not cached and returns null each time.
    const std::string key = AnsiUpperCase(name);
    auto it = m_subs.find(key);
    if (it != m_subs.end()) return it->second.get();
    std::unique_ptr<ILcObject> sub;
    if (key == "FONT" && o->isWidgetType()) sub = std::make_unique<TQtFontAdapter>(qobject_cast<QWidget*>(o));
    else if ((key == "ITEMS" && HasItems(o)) || (key == "LINES" && HasLines(o)) || (key == "TABS" && HasTabs(o)))
        sub = std::make_unique<TQtStringsAdapter>(o);
    else if ((key == "PANELS" && (qobject_cast<QStatusBar*>(o) || dynamic_cast<ILcPanelBar*>(o))) ||
             (key == "COLUMNS" && HasColumns(o)))
        sub = std::make_unique<TQtCollectionAdapter>(o);
    else if (key == "HEADER" && qobject_cast<QTreeWidget*>(o))
        sub = std::make_unique<TQtHeaderAdapter>(o);
    if (!sub) return nullptr;
    ILcObject* r = sub.get();
    m_subs[key] = std::move(sub);
    return r;
}

void TQtComponent::ObjectPropChanged(const std::string& name)
{
    // After a font sub-property changes, the widget is repainted; other names are ignored.
    if (auto* w = qobject_cast<QWidget*>(m_obj))
        if (Is(name, "Font")) w->update();
}

// ---- TQtLangOwner ---------------------------------------------------------------------------------

TQtLangOwner::TQtLangOwner(QWidget* window, std::string className, bool isForm)
    : m_window(window), m_className(std::move(className)), m_isForm(isForm), m_self(window)
{
}

// m_self wraps the window itself, so the window's own caption, hint and font go through the same
// code as any child's.
TQtLangOwner::~TQtLangOwner() = default;

std::string TQtLangOwner::Name() const { return m_window ? S(m_window->objectName()) : std::string(); }

TQtComponent* TQtLangOwner::AdapterFor(QObject* obj)
{
    // The map is keyed by the raw pointer. If a deleted object's address is reused by a new
    // object, the old adapter's QPointer reads null, so a fresh adapter replaces it.
    auto& a = m_adapters[obj];
    if (!a || a->Object() != obj) a = std::make_unique<TQtComponent>(obj);
    return a.get();
}

const char* const TQtLangOwner::kOwnerMark = "lcLangOwner";

std::vector<QObject*> TQtLangOwner::OwnedObjects() const
{
    // Depth-first in creation order; an embedded window with its own language component (a frame) is
    // a component itself, but its contents belong to it.
    std::vector<QObject*> r;
    if (!m_window) return r;
    std::vector<QObject*> stack;
    const QObjectList& top = m_window->children();
    // Children are pushed in reverse, so the first child is popped first and the walk runs in
    // creation order. For example, children A and B, where A has A1, come out as A, A1, B.
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        QObject* o = stack.back();
        stack.pop_back();
        r.push_back(o);
        // A marked widget is listed itself, but its subtree is not searched.
        if (o->property(kOwnerMark).toBool()) continue;
        const QObjectList& ch = o->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    return r;
}

std::vector<ILcComponent*> TQtLangOwner::Components()
{
    std::vector<ILcComponent*> r;
    if (!m_window) return r;
    // Forget adapters of objects that are gone.
    for (auto it = m_adapters.begin(); it != m_adapters.end();) {
        // Pruning relies on each adapter's QPointer turning null when its object is deleted.
        if (!it->second->Object()) it = m_adapters.erase(it);
        else ++it;
    }
    for (QObject* o : OwnedObjects()) {
        const QString n = o->objectName();
        // Unnamed objects cannot be matched to translation rows, and names starting with "qt_" are
        // the internal child objects that Qt creates.
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_"))) continue;
        r.push_back(AdapterFor(o));
    }
    return r;
}

ILcComponent* TQtLangOwner::FindComponent(const std::string& name)
{
    if (!m_window || name.empty()) return nullptr;
    const QString qn = Q(name);
    QObject* caseless = nullptr;
    for (QObject* o : OwnedObjects()) {
        const QString n = o->objectName();
        // An exact match returns at once. A case-insensitive match is kept only as the first one
        // found in walk order, so "okbutton" finds "OKButton" only if no object is named
        // "okbutton" exactly.
        if (n == qn) return AdapterFor(o);
        if (!caseless && !n.isEmpty() && AnsiSameText(S(n), name)) caseless = o;
    }
    return caseless ? AdapterFor(caseless) : nullptr;
}

QString WithoutAccessKeys(const QString& caption)
{
    QString r;
    r.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The last character is never skipped, so a trailing "&" stays. For example, "Save &As"
        // becomes "Save As", and "a&" stays "a&".
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i; // the mark goes, the character after it stays
        r += caption[i];
    }
    return r;
}
