#pragma once
// In-place cell editors for our trees. A TVTEditDelegate on a QAbstractItemView asks the window's
// OnCreateEditor for an edit link per edit and drives it: PrepareEdit, BeginEdit, then EndEdit (the cell
// text is written through the model's setData only when the text was modified) or CancelEdit. The
// delegate owns every link and releases it (with its editor control) after the edit.
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TButtonEdit;
class TVTEditDelegate;
class IDVBServicePopup;

class IVTEditLink {
public:
    virtual ~IVTEditLink() = default;
    virtual bool BeginEdit() = 0;
    virtual bool CancelEdit() = 0;
    virtual bool EndEdit() = 0;
    virtual bool PrepareEdit(QAbstractItemView* tree, const QModelIndex& index) = 0;
    virtual QRect GetBounds() const = 0;
    virtual void SetBounds(const QRect& r) = 0;
};

// The link name of a class name: without a leading "T" and a trailing "EditLink".
QString EditLinkName(const QString& className);

class TCustomEditLink : public QObject, public IVTEditLink {
public:
    TCustomEditLink();
    ~TCustomEditLink() override;

    bool BeginEdit() override;
    bool CancelEdit() override;
    bool EndEdit() override;
    bool PrepareEdit(QAbstractItemView* tree, const QModelIndex& index) override;
    QRect GetBounds() const override;
    void SetBounds(const QRect& r) override;

    virtual QString GetEditText() const;
    virtual void SetEditText(const QString& value);
    virtual bool IsModified() const { return GetEditText() != m_startText; }
    virtual void ReleaseEditControl();
    virtual QString GetLinkName() const = 0;

    QWidget* EditControl() const { return m_editor; }
    QAbstractItemView* Tree() const { return m_tree; }
    QModelIndex Index() const { return m_index; }
    bool Stopping() const { return m_stopping; }
    bool Editing() const { return m_editing; }
    void SetDelegate(TVTEditDelegate* d) { m_delegate = d; }

protected:
    virtual QWidget* CreateEditControl() = 0;
    virtual void PrepareEditControl() {}
    // The editor's key-down handler: true when the key is consumed.
    virtual bool EditKeyDown(QKeyEvent* e);
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Sends a replacement key to the editor (Up/Down become Left/Right in the edit editors).
    void SendKey(int key, Qt::KeyboardModifiers mods);
    void TellTreeToClose();

    QPointer<QWidget> m_editor;
    QPointer<QAbstractItemView> m_tree;
    QPersistentModelIndex m_index;
    TVTEditDelegate* m_delegate = nullptr;
    QString m_startText;
    bool m_stopping = false;
    bool m_editing = false;
};

// Plain edit; Up and Down move the caret.
class TEditEditLink : public TCustomEditLink {
public:
    explicit TEditEditLink(bool readOnly = false) : ReadOnly(readOnly) {}
    bool ReadOnly;
    QString GetLinkName() const override { return EditLinkName("TEditEditLink"); }

protected:
    QWidget* CreateEditControl() override;
    bool EditKeyDown(QKeyEvent* e) override;
};

// Plain edit that shows DefaultText for an empty cell ("0x" for PID cells).
class TDefEditEditLink : public TEditEditLink {
public:
    TDefEditEditLink(const QString& defaultText, bool readOnly) : TEditEditLink(readOnly), DefaultText(defaultText) {}
    QString DefaultText;
    void SetEditText(const QString& value) override;
    QString GetLinkName() const override { return EditLinkName("TDefEditEditLink"); }
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum class TAutoCompleteMode { acNone, acComplete, acLimit };

class TComboEditLink : public TCustomEditLink {
public:
    TComboEditLink(const QStringList& pickList, TComboBoxStyle style, bool sorted)
        : Style(style), Sorted(sorted), PickList(pickList)
    {
    }
    TComboBoxStyle Style;
    bool Sorted;
    QStringList PickList;
    TAutoCompleteMode AutoCompleteMode = TAutoCompleteMode::acComplete;

    QString GetEditText() const override;
    void SetEditText(const QString& value) override;
    void SetBounds(const QRect& r) override;
    QString GetLinkName() const override { return EditLinkName("TComboEditLink"); }

protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override;
    bool EditKeyDown(QKeyEvent* e) override;

private:
    QComboBox* Combo() const;
    void Narrow();
    bool m_narrowing = false;
};

class TSpinEditLink : public TCustomEditLink {
public:
    bool EditorEnabled = true;
    int Increment = 1;
    int MinValue = 0, MaxValue = 0; // both 0: no range
    QString GetEditText() const override;
    void SetEditText(const QString& value) override;
    QString GetLinkName() const override { return EditLinkName("TSpinEditLink"); }

protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override;
};

enum class TDateTimeKind { dtkDate, dtkTime };

class TDateEditLink : public TCustomEditLink {
public:
    QString DateFormat;   // Qt date/time format; empty: the German short date or time form
    QChar DateSeparator;  // replaces "." (dates) or ":" (times) while editing when set
    TDateTimeKind Kind = TDateTimeKind::dtkDate;
    QString GetEditText() const override;
    void SetEditText(const QString& value) override;
    QString GetLinkName() const override { return EditLinkName("TDateEditLink"); }
    QString Format() const;

protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override;
};

class TCheckEditLink : public TCustomEditLink {
public:
    bool AllowGrayed = false;
    QString ValueFalse = QStringLiteral("False");
    QString ValueTrue = QStringLiteral("True");
    QString ValueGrayed;
    QString GetEditText() const override;
    void SetEditText(const QString& value) override;
    QString GetLinkName() const override { return EditLinkName("TCheckEditLink"); }

protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override;
};

class TMemoEditLink : public TCustomEditLink {
public:
    bool ReadOnly = false;
    int ExtentX = 0, ExtentY = 0;
    QString GetEditText() const override;
    void SetEditText(const QString& value) override;
    void SetBounds(const QRect& r) override;
    QString GetLinkName() const override { return EditLinkName("TMemoEditLink"); }

protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override;
};

class TBtnEditEditLink : public TCustomEditLink {
public:
    bool ReadOnly = false;
    QString GetLinkName() const override { return EditLinkName("TBtnEditEditLink"); }

protected:
    QWidget* CreateEditControl() override;
    bool EditKeyDown(QKeyEvent* e) override;
    TButtonEdit* ButtonEdit() const;
};

// The service-name editor: its button opens the rename pop-up, whose OK fills the editor with
// "name;provider" while the edit lasts. The link owns the pop-up; ending or cancelling closes it.
class TDVBServiceEditLink : public TBtnEditEditLink {
public:
    TDVBServiceEditLink(const QString& oldName, const QString& oldProvider);
    ~TDVBServiceEditLink() override;
    QString OldServiceName, OldServiceProvider;
    void SetEditText(const QString& value) override;
    void ReleaseEditControl() override;
    bool BeginEdit() override;
    QString GetLinkName() const override { return EditLinkName("TDVBServiceEditLink"); }
    IDVBServicePopup* Popup() const { return m_popup.get(); }

protected:
    QWidget* CreateEditControl() override;
    void PrepareEditControl() override;

private:
    void ShowPopup();
    std::unique_ptr<IDVBServicePopup> m_popup;
};

class TVTEditDelegate : public QStyledItemDelegate {
public:
    explicit TVTEditDelegate(QAbstractItemView* tree);
    ~TVTEditDelegate() override;

    // The window's editor for a cell (none: the cell is not edited).
    std::function<std::unique_ptr<TCustomEditLink>(const QModelIndex& index)> OnCreateEditor;
    TCustomEditLink* CurrentLink() const { return m_link.get(); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Called by a link whose edit is over: it is released once control has returned to the event loop.
    void LinkFinished(TCustomEditLink* link) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAbstractItemView* m_tree;
    mutable std::unique_ptr<TCustomEditLink> m_link;
    mutable std::vector<std::unique_ptr<TCustomEditLink>> m_finished;
};

// The registry of link names (filled at start-up in the order Edit, Memo, Spin, Combo, Date, Check,
// BtnEdit, DVBService; listed sorted). A name registered twice is refused.
using TEditLinkFactory = std::function<std::unique_ptr<TCustomEditLink>()>;
bool RegisterEditLink(const QString& name, TEditLinkFactory factory);
QStringList RegisteredEditLinks();
std::unique_ptr<TCustomEditLink> CreateRegisteredEditLink(const QString& name);
