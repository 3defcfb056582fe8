#pragma once
// The translated message dialog: caption, icon, word-wrapped message and one push button per button
// kind, with the texts of the language component's dialog-caption rows, the default and cancel buttons
// and the modal results the engine computed (TlcMessageDialogInfo).
#include <QDialog>

#include "lcComp.h"

class TlcQtMessageDialog : public QDialog {
public:
    explicit TlcQtMessageDialog(const TlcMessageDialogInfo& dlg, QWidget* parent = nullptr);
    // What the operator did: the button pressed, Escape (the cancel button), or closing from the title bar
    // (also when the box ends otherwise).
    TMsgDlgAnswer Answer() const { return m_answer; }
    // Its modal result (MsgDlgAnswerResult: the button's result; mrCancel when closed from the title bar).
    TModalResult Result() const { return MsgDlgAnswerResult(m_info, m_answer); }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Finish(TMsgDlgAnswer answer);

    TlcMessageDialogInfo m_info;
    TMsgDlgAnswer m_answer = TMsgDlgAnswer::Close();
};

// Installs the Qt dialog as the engine's message dialog, the application's display name as the title
// of the custom kind, and text measuring for the test mode.
void InstallQtLocalisationHooks();
