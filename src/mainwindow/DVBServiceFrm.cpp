/*
 * A frameless, always-on-top tool window with name and provider fields. The cell editor sets the
 * target edit and the names, then Popup places and shows the window with the name selected. OK,
 * whether clicked or via Return in either field, writes the joined text into the target edit and
 * hides the window. Cancel only hides it. The window is hidden between uses, not destroyed.
 */
#include "DVBServiceFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

TDVBServiceFrm::TDVBServiceFrm() : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("DVBServiceFrm");
    setWindowTitle("DVB Service umbenennen");
    // A thin frame in the colour of an inactive caption (drawn in paintEvent; the children keep the
    // window's colours).
    setContentsMargins(1, 1, 1, 1);

    auto* lblName = new QLabel("Service Name:", this);
    auto* lblProvider = new QLabel("Service Provider:", this);
    edtServiceName = new QLineEdit(this);
    edtServiceName->setObjectName("edtServiceName");
    edtServiceProvider = new QLineEdit(this);
    edtServiceProvider->setObjectName("edtServiceProvider");
    lblName->setBuddy(edtServiceName);
    lblProvider->setBuddy(edtServiceProvider);
    // "&" marks the Alt key letter.
    btnOK = new QPushButton("&OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("&Abbruch", this);
    btnCancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(4);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(edtServiceName, 0, 1);
    grid->addWidget(lblProvider, 1, 0);
    grid->addWidget(edtServiceProvider, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setMinimumWidth(225);
    adjustSize();

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // Return in either edit acts like OK.
    connect(edtServiceName, &QLineEdit::returnPressed, this, [this] { btnOKClick(); });
    connect(edtServiceProvider, &QLineEdit::returnPressed, this, [this] { btnOKClick(); });
}

void TDVBServiceFrm::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    // A one-pixel outline in the inactive highlight colour, drawn within the one-pixel contents
    // margin.
    p.setPen(palette().color(QPalette::Inactive, QPalette::Highlight));
    // Shrinking by one keeps the pen's right and bottom lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QString TDVBServiceFrm::JoinNameAndProvider(const QString& name, const QString& provider)
{
    QString escaped = name;
    // Only the name is escaped. For example, name "A;B" with provider "P" gives "A[0x3B]B;P".
    escaped.replace(';', "[0x3B]");
    return escaped + ';' + provider;
}

void TDVBServiceFrm::SetNames(const QString& name, const QString& provider)
{
    edtServiceName->setText(name);
    edtServiceProvider->setText(provider);
}

void TDVBServiceFrm::Popup(const QPoint& globalPos)
{
    move(globalPos);
    show();
    raise();
    // Activates the frameless tool window so the focus really lands in its name field.
    activateWindow();
    edtServiceName->setFocus();
    edtServiceName->selectAll();
}

void TDVBServiceFrm::btnOKClick()
{
    // TargetEdit is a guarded pointer. If the editor's edit has been destroyed, it is null, and OK
    // only hides the window.
    if (TargetEdit) TargetEdit->setText(JoinNameAndProvider(edtServiceName->text(), edtServiceProvider->text()));
    hide();
}

void TDVBServiceFrm::btnCancelClick() { hide(); }

void InstallDVBServicePopup()
{
    SetDVBServicePopupFactory([](QWidget*) -> std::unique_ptr<IDVBServicePopup> {
        // Created without owner: the cell editor owns it and keeps it hidden until its button is pressed.
        return std::make_unique<TDVBServiceFrm>();
    });
}
