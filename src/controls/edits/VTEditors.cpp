/*
 * Puts a Qt editor widget over a tree cell through an edit link, and drives the links from the
 * view's editor callbacks in a delegate. It also keeps a name registry of link factories. The
 * delegate's createEditor asks OnCreateEditor for a link, and PrepareEdit builds the hidden
 * control on the viewport and fills it from the cell's display text. setEditorData then calls
 * BeginEdit, and EndEdit or CancelEdit close the editor through the view. Each link kind overrides
 * the control's creation, preparation and its Get/SetEditText. The delegate holds one active link;
 * a finished link is parked and freed from a queued call, so its widget outlives the view's close
 * calls.
 */
#include "VTEditors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSizeGrip>
#include <QSpinBox>
#include <QStyle>
#include <climits>
#include <map>

#include "BtnEdit.h"
#include "DVBServicePopup.h"
#include "EditHelpers.h"

QString EditLinkName(const QString& className)
{
    // For example, "TComboEditLink" becomes "Combo". A name with neither the prefix nor the suffix
    // passes through unchanged.
    QString n = className;
    if (n.startsWith('T')) n.remove(0, 1);
    if (n.endsWith(QLatin1String("EditLink"))) n.chop(8);
    return n;
}

namespace {
// An editor control without its own frame (the cell is the frame).
template <typename T>
T* Frameless()
{
    auto* w = new T;
    // T must offer setFrame, as QLineEdit, QComboBox and the Qt spin and date edits do.
    w->setFrame(false);
    return w;
}
} // namespace

// ---- TCustomEditLink -------------------------------------------------------------------------------

TCustomEditLink::TCustomEditLink() = default;

TCustomEditLink::~TCustomEditLink()
{
    if (m_editor) {
        // The filter is removed before the delete, so the dying widget sends no more events into
        // this link.
        m_editor->removeEventFilter(this);
        delete m_editor.data();
    }
}

bool TCustomEditLink::PrepareEdit(QAbstractItemView* tree, const QModelIndex& index)
{
    // A link that is closing refuses a new edit.
    if (m_stopping || !tree) return false;
    m_tree = tree;
    m_index = index;
    // An editor left from an earlier PrepareEdit is deleted before the new one is made.
    if (m_editor) {
        m_editor->removeEventFilter(this);
        delete m_editor.data();
    }
    QWidget* e = CreateEditControl();
    if (!e) return false;
    m_editor = e;
    // The control stays hidden until BeginEdit. The cell rect is only a first geometry, which the
    // delegate later refines through SetBounds.
    e->hide();
    e->setParent(tree->viewport());
    e->installEventFilter(this);
    e->setGeometry(tree->visualRect(index));
    PrepareEditControl();
    // The control is filled from the display text, not from the edit role.
    SetEditText(index.data(Qt::DisplayRole).toString());
    return true;
}

bool TCustomEditLink::BeginEdit()
{
    if (m_stopping || !m_editor) return false;
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_startText = GetEditText(); // kept as the editor's own text type: no 8-bit round trip
    m_editing = true;
    return true;
}

void TCustomEditLink::TellTreeToClose()
{
    // NoHint tells the view to close the editor without moving to another cell.
    if (m_delegate && m_editor) emit m_delegate->closeEditor(m_editor, QAbstractItemDelegate::NoHint);
}

bool TCustomEditLink::EndEdit()
{
    if (m_stopping) return false;
    // m_stopping guards the close. The focus-out from hiding, and the view's setModelData and
    // destroyEditor calls, all check it and so do not commit or release a second time. It is
    // cleared before LinkFinished, which only parks the link.
    m_stopping = true;
    // The model is written only if editing had begun and the text changed, and only while the
    // index is still valid.
    if (m_editing && IsModified() && m_tree && m_index.isValid() && m_tree->model())
        m_tree->model()->setData(m_index, GetEditText(), Qt::EditRole); // the tree's new-text event
    m_editing = false;
    TellTreeToClose();
    ReleaseEditControl();
    m_stopping = false;
    if (m_delegate) m_delegate->LinkFinished(this);
    return true;
}

bool TCustomEditLink::CancelEdit()
{
    if (m_stopping) return false;
    m_stopping = true;
    // The editor is hidden and nothing is written to the model.
    if (m_editor) m_editor->hide();
    m_editing = false;
    TellTreeToClose();
    ReleaseEditControl();
    m_stopping = false;
    if (m_delegate) m_delegate->LinkFinished(this);
    return true;
}

QRect TCustomEditLink::GetBounds() const { return m_editor ? m_editor->geometry() : QRect(); }

void TCustomEditLink::SetBounds(const QRect& r)
{
    if (m_editor) m_editor->setGeometry(r);
}

QString TCustomEditLink::GetEditText() const
{
    if (auto* l = qobject_cast<QLineEdit*>(m_editor)) return l->text();
    // Controls that are not line edits get their text from the subclass overrides; this fallback
    // only reads the window title.
    return m_editor ? m_editor->windowTitle() : QString();
}

void TCustomEditLink::SetEditText(const QString& value)
{
    if (auto* l = qobject_cast<QLineEdit*>(m_editor)) l->setText(value);
}

void TCustomEditLink::ReleaseEditControl()
{
    m_editing = false;
    if (!m_editor) return;
    m_editor->hide();
    m_editor->removeEventFilter(this);
    // The widget is only unparented. The link keeps it until its destructor or the next
    // PrepareEdit deletes it.
    m_editor->setParent(nullptr);
}

void TCustomEditLink::SendKey(int key, Qt::KeyboardModifiers mods)
{
    if (!m_editor) return;
    // Only a key press is sent, with no matching release.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(m_editor, &press);
}

bool TCustomEditLink::EditKeyDown(QKeyEvent* e)
{
    const int key = e->key();
    // Enter combined with Shift, Ctrl or Alt is left to the editor, for example for a line break
    // in the memo.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        EndEdit();
        return true;
    }
    if (key == Qt::Key_Escape) {
        CancelEdit();
        return true;
    }
    return false;
}

bool TCustomEditLink::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_editor) return false;
    switch (e->type()) {
    // Accepting the override for these keys stops window shortcuts, such as a default button, from
    // taking them. The KeyPress then reaches the editor and EditKeyDown.
    case QEvent::ShortcutOverride: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            e->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab is swallowed even before BeginEdit, so it never moves focus out of the cell.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) return true; // swallowed
        if (!m_editing) return false;
        return EditKeyDown(k);
    }
    case QEvent::FocusOut: {
        // Clicking elsewhere in the window commits; a pop-up or another window does not.
        QWidget* now = QApplication::focusWidget();
        // A move of focus into one of the editor's own children, such as a combo's line edit, does
        // not commit.
        if (m_editing && !m_stopping && m_editor && FocusMovedInsideWindow(m_editor) && !m_editor->isAncestorOf(now))
            EndEdit();
        return false;
    }
    default: return false;
    }
}

// ---- edit links ----------------------------------------------------------------------------------

QWidget* TEditEditLink::CreateEditControl()
{
    auto* e = Frameless<QLineEdit>();
    e->setReadOnly(ReadOnly);
    return e;
}

bool TEditEditLink::EditKeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        // In a single-line edit, Up and Down become caret moves to Left and Right, with the same
        // modifiers.
        SendKey(e->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right, e->modifiers());
        return true;
    }
    return TCustomEditLink::EditKeyDown(e);
}

void TDefEditEditLink::SetEditText(const QString& value)
{
    // An empty cell shows DefaultText instead.
    TEditEditLink::SetEditText(value.isEmpty() ? DefaultText : value);
}

// ---- combo ---------------------------------------------------------------------------------------

QComboBox* TComboEditLink::Combo() const { return qobject_cast<QComboBox*>(m_editor); }

QWidget* TComboEditLink::CreateEditControl() { return Frameless<QComboBox>(); }

void TComboEditLink::PrepareEditControl()
{
    QComboBox* c = Combo();
    // Only csDropDown and csSimple let the operator type; any other style picks from the list
    // alone.
    const bool editable = Style == TComboBoxStyle::csDropDown || Style == TComboBoxStyle::csSimple;
    c->setEditable(editable);
    QStringList items = PickList;
    if (Sorted) items.sort(Qt::CaseInsensitive);
    c->addItems(items);
    if (editable) {
        // Qt's completer is off so that EditKeyDown and Narrow do the completing.
        c->setCompleter(nullptr); // our own completion below
        c->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(c, &QComboBox::editTextChanged, this, [this] { Narrow(); });
    }
}

QString TComboEditLink::GetEditText() const { return Combo() ? Combo()->currentText() : QString(); }

void TComboEditLink::SetEditText(const QString& value)
{
    QComboBox* c = Combo();
    if (!c) return;
    if (c->isEditable()) c->setEditText(value);
    else c->setCurrentIndex(c->findText(value));
}

void TComboEditLink::SetBounds(const QRect& r)
{
    QRect b = r;
    // The simple style gets a fixed 104 px height so its list stays visible below the text.
    if (Style == TComboBoxStyle::csSimple) b.setHeight(104);
    TCustomEditLink::SetBounds(b);
}

bool TComboEditLink::EditKeyDown(QKeyEvent* e)
{
    QComboBox* c = Combo();
    const bool enterOrEscape = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
    // While the drop-down list is open, Enter and Escape go to the list to pick an entry or close
    // it, not to end the edit.
    if (enterOrEscape && c && c->view() && c->view()->isVisible()) return false; // the open list keeps them
    if (!enterOrEscape && c && c->isEditable() && AutoCompleteMode == TAutoCompleteMode::acComplete) {
        const QString t = e->text();
        if (t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QLineEdit* l = c->lineEdit();
            const int caret = l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
            // The prefix is the text before the caret, or before the selection, plus the typed
            // character. This way a selected completion tail is replaced.
            const QString prefix = l->text().left(caret) + t;
            // The first match in PickList order wins, even when the shown list is sorted.
            for (const QString& entry : PickList) {
                if (entry.startsWith(prefix, Qt::CaseInsensitive)) {
                    // The entry as written in the list ("a" shows "ABC"), its completed rest selected.
                    l->setText(entry);
                    // The negative length selects backward from the end. In the "ABC" example the
                    // selection is "BC", with the caret after "A".
                    l->setSelection(static_cast<int>(l->text().size()), -static_cast<int>(entry.size() - prefix.size()));
                    return true;
                }
            }
        }
    }
    return TCustomEditLink::EditKeyDown(e);
}

void TComboEditLink::Narrow()
{
    QComboBox* c = Combo();
    // m_narrowing stops re-entry. clear, addItems and setText below each raise editTextChanged
    // again.
    if (!c || m_narrowing || AutoCompleteMode != TAutoCompleteMode::acLimit) return;
    QLineEdit* l = c->lineEdit();
    const QString text = l->text();
    QStringList items;
    for (const QString& entry : PickList)
        if (text.isEmpty() || entry.startsWith(text, Qt::CaseInsensitive)) items.append(entry);
    QStringList current;
    for (int i = 0; i < c->count(); ++i)
        current.append(c->itemText(i));
    // The list is rebuilt only when the filtered entries differ, which spares flicker and caret
    // moves.
    if (items == current) return;
    m_narrowing = true;
    // The caret and selection are saved because clear() also empties the line edit.
    const int caret = l->cursorPosition();
    const int selStart = l->selectionStart();
    const int selLen = static_cast<int>(l->selectedText().size());
    c->clear();
    c->addItems(items);
    l->setText(text);
    if (selStart >= 0 && selLen > 0) l->setSelection(selStart, selLen);
    else l->setCursorPosition(caret);
    m_narrowing = false;
}

// ---- spin ----------------------------------------------------------------------------------------

QWidget* TSpinEditLink::CreateEditControl() { return Frameless<QSpinBox>(); }

void TSpinEditLink::PrepareEditControl()
{
    auto* s = static_cast<QSpinBox*>(m_editor.data());
    // Min and max both 0 mean no limit, so the whole int range is allowed.
    if (MinValue == 0 && MaxValue == 0) s->setRange(INT_MIN, INT_MAX);
    else s->setRange(MinValue, MaxValue);
    s->setSingleStep(Increment);
    s->setReadOnly(!EditorEnabled);
}

QString TSpinEditLink::GetEditText() const
{
    auto* s = qobject_cast<QSpinBox*>(m_editor);
    return s ? s->text() : QString();
}

void TSpinEditLink::SetEditText(const QString& value)
{
    auto* s = qobject_cast<QSpinBox*>(m_editor);
    if (!s) return;
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    // Text that does not parse shows 0.
    s->setValue(ok ? v : 0);
}

// ---- date ----------------------------------------------------------------------------------------

QString TDateEditLink::Format() const
{
    QString f = DateFormat;
    if (f.isEmpty()) f = Kind == TDateTimeKind::dtkDate ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("HH:mm:ss");
    // The separator replaces each '.' of a date format or ':' of a time format, including in a
    // custom DateFormat. A '/' turns "dd.MM.yyyy" into "dd/MM/yyyy".
    if (!DateSeparator.isNull()) f.replace(Kind == TDateTimeKind::dtkDate ? QChar('.') : QChar(':'), DateSeparator);
    return f;
}

QWidget* TDateEditLink::CreateEditControl() { return Frameless<QDateTimeEdit>(); }

void TDateEditLink::PrepareEditControl()
{
    auto* d = static_cast<QDateTimeEdit*>(m_editor.data());
    d->setDisplayFormat(Format());
}

QString TDateEditLink::GetEditText() const
{
    auto* d = qobject_cast<QDateTimeEdit*>(m_editor);
    if (!d) return {};
    // The text is written in the same format that SetEditText parses.
    return Kind == TDateTimeKind::dtkDate ? d->date().toString(Format()) : d->time().toString(Format());
}

void TDateEditLink::SetEditText(const QString& value)
{
    auto* d = qobject_cast<QDateTimeEdit*>(m_editor);
    if (!d) return;
    if (Kind == TDateTimeKind::dtkDate) {
        const QDate date = QDate::fromString(value.trimmed(), Format());
        if (date.isValid()) d->setDate(date); // unparsable text leaves the picker as it is
    } else {
        const QTime time = QTime::fromString(value.trimmed(), Format());
        if (time.isValid()) d->setTime(time);
    }
}

// ---- check ---------------------------------------------------------------------------------------

QWidget* TCheckEditLink::CreateEditControl() { return new QCheckBox; }

void TCheckEditLink::PrepareEditControl() { static_cast<QCheckBox*>(m_editor.data())->setTristate(AllowGrayed); }

QString TCheckEditLink::GetEditText() const
{
    auto* c = qobject_cast<QCheckBox*>(m_editor);
    if (!c) return {};
    switch (c->checkState()) {
    case Qt::Checked: return ValueTrue;
    case Qt::PartiallyChecked: return ValueGrayed;
    default: return ValueFalse;
    }
}

void TCheckEditLink::SetEditText(const QString& value)
{
    auto* c = qobject_cast<QCheckBox*>(m_editor);
    if (!c) return;
    // The comparisons ignore case, and ValueFalse is checked first. Any other text becomes gray if
    // AllowGrayed is set, and unchecked otherwise.
    if (value.compare(ValueFalse, Qt::CaseInsensitive) == 0) c->setCheckState(Qt::Unchecked);
    else if (value.compare(ValueTrue, Qt::CaseInsensitive) == 0) c->setCheckState(Qt::Checked);
    else c->setCheckState(AllowGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

// ---- memo ----------------------------------------------------------------------------------------

QWidget* TMemoEditLink::CreateEditControl()
{
    auto* m = new QPlainTextEdit;
    // A sub-window, so the size grip resizes the memo and not the tree's window.
    m->setWindowFlags(Qt::SubWindow);
    m->setFrameShape(QFrame::NoFrame);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setMinimumSize(16, 16);
    // The grip is a child of the memo. It is raised again on every text change and after every
    // SetBounds so it stays on top.
    auto* grip = new QSizeGrip(m);
    grip->setObjectName(QStringLiteral("MemoSizeGrip"));
    const int extent = m->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    grip->resize(extent, extent);
    // Each text change raises the grip again so it stays above the memo's content.
    QObject::connect(m, &QPlainTextEdit::textChanged, grip, [grip] { grip->raise(); });
    return m;
}

void TMemoEditLink::PrepareEditControl()
{
    auto* m = static_cast<QPlainTextEdit*>(m_editor.data());
    m->setReadOnly(ReadOnly);
}

QString TMemoEditLink::GetEditText() const
{
    auto* m = qobject_cast<QPlainTextEdit*>(m_editor);
    return m ? m->toPlainText() : QString();
}

void TMemoEditLink::SetEditText(const QString& value)
{
    auto* m = qobject_cast<QPlainTextEdit*>(m_editor);
    if (!m) return;
    m->setPlainText(value);
    m->selectAll();
}

void TMemoEditLink::SetBounds(const QRect& r)
{
    QRect b = r;
    // Explicit extents replace the cell's size. With neither set, the height doubles, so a 20 px
    // row gives a 40 px memo.
    if (ExtentX > 0) b.setWidth(ExtentX);
    if (ExtentY > 0) b.setHeight(ExtentY);
    if (ExtentX <= 0 && ExtentY <= 0) b.setHeight(r.height() * 2);
    if (m_tree) {
        const QRect client = m_tree->viewport()->rect();
        // The box is first shifted up to fit at the bottom, then down to fit at the top, and
        // finally clipped to the viewport.
        if (b.bottom() > client.bottom()) b.moveBottom(client.bottom());
        if (b.top() < client.top()) b.moveTop(client.top());
        b = b.intersected(client);
    }
    TCustomEditLink::SetBounds(b);
    if (m_editor) {
        if (auto* grip = m_editor->findChild<QSizeGrip*>(QStringLiteral("MemoSizeGrip"), Qt::FindDirectChildrenOnly)) {
            // The grip is kept in the bottom-right corner of the resized memo.
            grip->move(m_editor->width() - grip->width(), m_editor->height() - grip->height());
            grip->raise();
        }
    }
}

// ---- button edits --------------------------------------------------------------------------------

QWidget* TBtnEditEditLink::CreateEditControl()
{
    auto* e = new TButtonEdit;
    e->setReadOnly(ReadOnly);
    return e;
}

TButtonEdit* TBtnEditEditLink::ButtonEdit() const { return dynamic_cast<TButtonEdit*>(m_editor.data()); }

bool TBtnEditEditLink::EditKeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        SendKey(e->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right, e->modifiers());
        return true;
    }
    return TCustomEditLink::EditKeyDown(e);
}

TDVBServiceEditLink::TDVBServiceEditLink(const QString& oldName, const QString& oldProvider)
    : OldServiceName(oldName), OldServiceProvider(oldProvider)
{
}

TDVBServiceEditLink::~TDVBServiceEditLink()
{
    if (m_popup) {
        // The popup loses its target before it closes, so closing it cannot write into this link's
        // edit.
        m_popup->SetTargetEdit(nullptr);
        m_popup->ClosePopup();
        m_popup.reset();
    }
}

QWidget* TDVBServiceEditLink::CreateEditControl()
{
    auto* e = static_cast<TButtonEdit*>(TBtnEditEditLink::CreateEditControl());
    // The link owns the pop-up; it has no parent that could free it under us.
    m_popup = CreateDVBServicePopup(nullptr);
    e->OnBtnClick = [this] { ShowPopup(); };
    return e;
}

void TDVBServiceEditLink::PrepareEditControl()
{
    TBtnEditEditLink::PrepareEditControl();
    // The popup is given the old name and provider again each time the text is set.
    if (m_popup) m_popup->SetNames(OldServiceName, OldServiceProvider);
}

void TDVBServiceEditLink::SetEditText(const QString& value)
{
    TBtnEditEditLink::SetEditText(value);
    if (m_popup) m_popup->SetNames(OldServiceName, OldServiceProvider);
}

bool TDVBServiceEditLink::BeginEdit()
{
    if (!TBtnEditEditLink::BeginEdit()) return false;
    // The popup gets the edit only once editing has begun. ReleaseEditControl takes it away again.
    if (m_popup) m_popup->SetTargetEdit(ButtonEdit());
    return true;
}

void TDVBServiceEditLink::ShowPopup()
{
    if (!m_popup || !m_editing || !m_editor) return;
    // The popup opens at the editor's top-left, 2 px to the right, in screen coordinates.
    m_popup->Popup(m_editor->mapToGlobal(QPoint(2, 0)));
}

void TDVBServiceEditLink::ReleaseEditControl()
{
    // OK counts only while the edit lasts.
    if (m_popup) {
        m_popup->SetTargetEdit(nullptr);
        m_popup->ClosePopup();
    }
    TBtnEditEditLink::ReleaseEditControl();
}

// ---- delegate ------------------------------------------------------------------------------------

TVTEditDelegate::TVTEditDelegate(QAbstractItemView* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

TVTEditDelegate::~TVTEditDelegate()
{
    // Parked links go first and then the active one. Each link deletes its own editor in its
    // destructor.
    m_finished.clear();
    m_link.reset();
}

QWidget* TVTEditDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // A link still active when a new editor is requested is parked first.
    if (m_link) LinkFinished(m_link.get());
    if (!OnCreateEditor) return nullptr;
    std::unique_ptr<TCustomEditLink> link = OnCreateEditor(index);
    if (!link) return nullptr;
    // The const_cast is needed because Qt declares createEditor as const.
    link->SetDelegate(const_cast<TVTEditDelegate*>(this));
    if (!link->PrepareEdit(m_tree, index)) return nullptr;
    m_link = std::move(link);
    // The view gets the control, while the link keeps it. destroyEditor therefore does not let Qt
    // delete it.
    return m_link->EditControl();
}

void TVTEditDelegate::setEditorData(QWidget* editor, const QModelIndex&) const
{
    // The view can call setEditorData again, for example when the data changes. BeginEdit runs
    // only the first time.
    if (m_link && editor == m_link->EditControl() && !m_link->Editing() && !m_link->Stopping()) m_link->BeginEdit();
}

void TVTEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The view commits on its own (another row became current): same rule as EndEdit.
    if (m_link && editor == m_link->EditControl() && m_link->Editing() && !m_link->Stopping() && m_link->IsModified())
        model->setData(index, m_link->GetEditText(), Qt::EditRole);
}

void TVTEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_link || editor != m_link->EditControl()) return QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    QStyleOptionViewItem opt = option;
    // initStyleOption fills in the icon and check state, so the text rect starts after them.
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    QRect r = option.rect;
    r.setLeft(text.left()); // from the text's left edge to the column's right edge
    m_link->SetBounds(r);
}

void TVTEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (m_link && editor == m_link->EditControl()) {
        // Closed by the view itself: release the link; its own EndEdit/CancelEdit do that themselves.
        if (!m_link->Stopping()) {
            m_link->ReleaseEditControl();
            LinkFinished(m_link.get());
        }
        return;
    }
    // The editor of a parked link belongs to that link, so Qt's default deletion must not touch
    // it.
    for (const auto& l : m_finished)
        if (editor == l->EditControl()) return; // owned by a released link
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TVTEditDelegate::LinkFinished(TCustomEditLink* link) const
{
    if (!m_link || m_link.get() != link) return;
    // The link is parked instead of destroyed, because this can run inside that link's own
    // EndEdit. The queued clear frees it once the current call stack has unwound.
    m_finished.push_back(std::move(m_link));
    auto* self = const_cast<TVTEditDelegate*>(this);
    QMetaObject::invokeMethod(
        self, [self] { self->m_finished.clear(); }, Qt::QueuedConnection);
}

bool TVTEditDelegate::eventFilter(QObject*, QEvent*)
{
    return false; // the links handle keys and focus of their editors
}

// ---- registry ------------------------------------------------------------------------------------

namespace {
std::vector<std::pair<QString, TEditLinkFactory>>& Registry()
{
    // The registry is a function-local static, so it exists before the static registrar below uses
    // it.
    static std::vector<std::pair<QString, TEditLinkFactory>> r;
    return r;
}

struct TRegisterStandardLinks {
    // Runs during static initialization and registers the standard links under their short names.
    TRegisterStandardLinks()
    {
        RegisterEditLink(EditLinkName("TEditEditLink"), [] { return std::make_unique<TEditEditLink>(false); });
        RegisterEditLink(EditLinkName("TMemoEditLink"), [] { return std::make_unique<TMemoEditLink>(); });
        RegisterEditLink(EditLinkName("TSpinEditLink"), [] { return std::make_unique<TSpinEditLink>(); });
        RegisterEditLink(EditLinkName("TComboEditLink"),
                         [] { return std::make_unique<TComboEditLink>(QStringList(), TComboBoxStyle::csDropDown, false); });
        RegisterEditLink(EditLinkName("TDateEditLink"), [] { return std::make_unique<TDateEditLink>(); });
        RegisterEditLink(EditLinkName("TCheckEditLink"), [] { return std::make_unique<TCheckEditLink>(); });
        RegisterEditLink(EditLinkName("TBtnEditEditLink"), [] { return std::make_unique<TBtnEditEditLink>(); });
        RegisterEditLink(EditLinkName("TDVBServiceEditLink"),
                         [] { return std::make_unique<TDVBServiceEditLink>(QString(), QString()); });
    }
} registerStandardLinks;
} // namespace

bool RegisterEditLink(const QString& name, TEditLinkFactory factory)
{
    // Names are compared without regard to case, so the first registration of a name wins and
    // later ones return false.
    for (const auto& [n, f] : Registry())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return false;
    Registry().emplace_back(name, std::move(factory));
    return true;
}

QStringList RegisteredEditLinks()
{
    QStringList r;
    for (const auto& [n, f] : Registry())
        r.append(n);
    // The sort applies to the returned copy only; the registry keeps its registration order.
    r.sort(Qt::CaseInsensitive);
    return r;
}

std::unique_ptr<TCustomEditLink> CreateRegisteredEditLink(const QString& name)
{
    // The first name that matches without regard to case wins. An unknown name gives nullptr.
    for (const auto& [n, f] : Registry())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return f();
    return nullptr;
}
