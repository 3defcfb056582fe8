/*
 * Window helpers with no shared state. One chooses the folder file dialogs start in. One takes the
 * selection and focus away from an edit or combo box. One walks a widget tree and resets every
 * changed parameter control.
 */
#include "NAVO_CoreLibGui.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include "Layer_Base.h"
#include "VAV_Controls.h"

std::string ProgramDataFolder()
{
    const QString program = QCoreApplication::applicationDirPath();
    // The program's own folder is used only if it can be written. Otherwise the Data folder sits
    // beside the file that ProgramDataFileName gives for ".dat".
    if (QFileInfo(program).isWritable()) return (program + "/Data").toStdString();
    return QFileInfo(QString::fromStdString(ProgramDataFileName(".dat"))).absolutePath().toStdString() + "/Data";
}

void ResetSelectionAndFocus(QWidget* control, QWidget* container)
{
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->deselect();
        e->setCursorPosition(0);
    } else if (auto* c = qobject_cast<QComboBox*>(control); c && c->lineEdit()) {
        c->lineEdit()->deselect();
        c->lineEdit()->setCursorPosition(0);
    }
    QWidget* target = container ? container : QApplication::activeWindow();
    if (!target) return;
    // A container that is not a window and can take focus receives it. A window, or a container
    // with NoFocus, falls through to clearing its window's focus widget.
    if (!target->isWindow() && target->focusPolicy() != Qt::NoFocus) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A window: the window keeps the focus but no control has it.
    if (QWidget* f = target->window()->focusWidget()) f->clearFocus();
}

void ResetChangedControls(QWidget* container)
{
    if (!container) return;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        // The walk stops at a parameter control: its own children are never visited, whether or
        // not it changed.
        if (auto* p = dynamic_cast<INMSParamControl*>(w)) {
            if (p->Get_IsChanged()) p->ResetChanged();
        } else if (!w->children().isEmpty()) {
            ResetChangedControls(w);
        }
    }
}
