#pragma once
// The translated message dialog: caption, icon, word-wrapped message and one push button per button
// kind, with the texts of the language component's dialog-caption rows, the default and cancel buttons
// and the modal results the engine computed (TlcMessageDialogInfo).
#include <QDialog>

#include "lcComp.h"

class TlcQtMessageDialog : public QDialog {
public:
    explicit TlcQtMessageDialog(const TlcMessageDialogInfo& dlg, QWidget* parent = nullptr);
    // The modal result of the button pressed (mrCancel when closed from the title bar).
    int Result() const { return m_result; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    int m_result = mrCancel;
    int m_cancelResult = -1;
};

// Installs the Qt dialog as the engine's message dialog, the application's display name as the title
// of the custom kind, and text measuring for the test mode.
void InstallQtLocalisationHooks();
