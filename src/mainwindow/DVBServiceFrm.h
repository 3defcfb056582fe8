#pragma once
// The pop-up "DVB Service umbenennen": a borderless window with a new service name and provider for a
// service of the remap tree. It belongs to the service-name cell editor, which calls it through
// IDVBServicePopup; OK writes "name;provider" into the editor's edit.
#include "DVBServicePopup.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>

class QLabel;
class QPushButton;

class TDVBServiceFrm : public QFrame, public IDVBServicePopup {
public:
    TDVBServiceFrm();

    // The name part of "name;provider": the remap tree splits at the first ";", so a ";" in the name
    // is written as "[0x3B]" (turned back into ";" when the SDT is built).
    static QString JoinNameAndProvider(const QString& name, const QString& provider);

    void btnOKClick();
    void btnCancelClick();

    // IDVBServicePopup
    void SetTargetEdit(QLineEdit* edit) override { TargetEdit = edit; }
    void SetNames(const QString& name, const QString& provider) override;
    void Popup(const QPoint& globalPos) override;
    void ClosePopup() override { hide(); }
    QWidget* Widget() override { return this; }

    QPointer<QLineEdit> TargetEdit;  // the cell editor's edit (not owned)
    QLineEdit* edtServiceName = nullptr;
    QLineEdit* edtServiceProvider = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Makes the cell editors create this pop-up (called once at start-up).
void InstallDVBServicePopup();
