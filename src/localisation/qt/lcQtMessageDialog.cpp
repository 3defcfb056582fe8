/*
 * Builds a fixed-size message box laid out in units derived from the font: horizontal quarters of
 * the average character width and vertical eighths of the line height. It holds an optional
 * standard icon, a word-wrapped message at most half the screen wide, and a centred row of buttons
 * of equal width. A button with a modal result ends the dialog with its kind, while Escape and
 * closing the window end it with their own answers. InstallQtLocalisationHooks routes the
 * library's message dialogs through this box and supplies its title and text-width measurement.
 */
#include "lcQtMessageDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Rounds to the nearest integer: MulDiv(8, 7, 4) = (56 + 2) / 4 = 14. A zero divisor gives 0.
int MulDiv(int a, int b, int c) { return c == 0 ? 0 : static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }
} // namespace

TlcQtMessageDialog::TlcQtMessageDialog(const TlcMessageDialogInfo& dlg, QWidget* parent) : QDialog(parent), m_info(dlg)
{
    setObjectName("MessageDialog");
    setWindowTitle(dlg.Kind == mtCustom ? QApplication::applicationDisplayName() : Q(dlg.Caption));
    setLayoutDirection(QApplication::layoutDirection());

    const QFontMetrics fm(font());
    const QRect all = fm.boundingRect(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width of 52 letters divided by 52 gives the average character width; the max with 1
    // keeps the units non-zero for tiny fonts.
    const int avgW = std::max(1, all.width() / 52), avgH = std::max(1, fm.height());
    // With avgW 7 and avgH 16, hMargin = 14 and vMargin = 16.
    const int hMargin = MulDiv(8, avgW, 4), vMargin = MulDiv(8, avgH, 8);
    const int hSpacing = MulDiv(10, avgW, 4), vSpacing = MulDiv(10, avgH, 8);
    int btnW = MulDiv(50, avgW, 4);
    const int btnH = std::max(MulDiv(14, avgH, 8), fm.height() + 8);
    const int btnSpacing = MulDiv(4, avgW, 4);
    // Every button widens to the widest caption plus 24 pixels, so all buttons share one width.
    for (const auto& b : dlg.Buttons) btnW = std::max(btnW, fm.horizontalAdvance(Q(b.Caption)) + 8 + 16);

    QScreen* screen = QApplication::primaryScreen();
    // Without a primary screen, a 1024 by 768 area is assumed.
    const QRect screenRect = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A zero height with word wrap lets boundingRect return the height the message needs at half
    // the screen width.
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, screenRect.width() / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, Q(dlg.Message));

    // SP_CustomBase marks "no icon", so mtCustom and any other kind show none.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (dlg.Kind) {
    case mtWarning: icon = QStyle::SP_MessageBoxWarning; break;
    case mtError: icon = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: icon = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: icon = QStyle::SP_MessageBoxQuestion; break;
    default: break;
    }
    const bool hasIcon = icon != QStyle::SP_CustomBase;
    const int itW = hasIcon ? textRect.width() + hSpacing + 32 : textRect.width();
    const int itH = hasIcon ? std::max(textRect.height(), 32) : textRect.height();
    const int n = static_cast<int>(dlg.Buttons.size());
    const int groupW = n > 0 ? btnW * n + btnSpacing * (n - 1) : 0;
    const int clientW = std::max(itW, groupW) + 2 * hMargin;
    const int clientH = itH + btnH + vSpacing + 2 * vMargin;
    setFixedSize(clientW, clientH);

    if (hasIcon) {
        auto* image = new QLabel(this);
        image->setObjectName("Image");
        image->setGeometry(hMargin, vMargin, 32, 32);
        image->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    }
    auto* message = new QLabel(Q(dlg.Message), this);
    message->setObjectName("Message");
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    // With an icon, the text starts at hMargin + 32 + hSpacing; without one, it starts at hMargin.
    message->setGeometry(itW - textRect.width() + hMargin, vMargin, textRect.width(), textRect.height());

    // The row is centred: with clientW 300 and groupW 200, the first button sits at x = 50.
    int x = (clientW - groupW) / 2;
    for (const auto& b : dlg.Buttons) {
        auto* btn = new QPushButton(Q(b.Caption), this);
        btn->setObjectName(Q(b.Name));
        btn->setGeometry(x, itH + vMargin + vSpacing, btnW, btnH);
        // Auto-default is off, so Enter triggers only the button marked Default.
        btn->setAutoDefault(false);
        x += btnW + btnSpacing;
        if (b.Default) {
            btn->setDefault(true);
            btn->setFocus();
        }
        // A button whose modal result is mrNone gets no handler, so clicking it leaves the box
        // open.
        if (b.ModalResult != mrNone) {
            const TMsgDlgBtn kind = b.Kind;
            connect(btn, &QPushButton::clicked, this, [this, kind]() { Finish(kind); });
        }
    }
    // Centred on the screen; a given left or top edge replaces only that coordinate.
    QPoint at = screenRect.center() - QPoint(clientW / 2, clientH / 2);
    // A negative X or Y means that coordinate keeps the centred value.
    if (dlg.X >= 0) at.setX(dlg.X);
    if (dlg.Y >= 0) at.setY(dlg.Y);
    move(at);
}

void TlcQtMessageDialog::Finish(TMsgDlgAnswer answer)
{
    // The answer is stored first, and then exec returns Result() as its code.
    m_answer = answer;
    done(static_cast<int>(Result()));
}

// Escape reaches reject; returning without calling Finish keeps the box open.
void TlcQtMessageDialog::reject()
{
    // Escape presses the cancel button; without one nothing reacts.
    for (const auto& b : m_info.Buttons)
        if (b.Cancel && b.ModalResult != mrNone) return Finish(TMsgDlgAnswer::Escape());
}

void TlcQtMessageDialog::closeEvent(QCloseEvent* e)
{
    // A window close always succeeds and answers Close, whatever buttons exist.
    e->accept();
    Finish(TMsgDlgAnswer::Close());
}

void InstallQtLocalisationHooks()
{
    SetMessageDialogHook([](const TlcMessageDialogInfo& info) {
        // The box is parented to the active window and runs modally, and its answer is returned to
        // the caller.
        TlcQtMessageDialog box(info, QApplication::activeWindow());
        box.exec();
        return box.Answer();
    });
    SetLcApplicationTitle(QApplication::applicationDisplayName().toStdString());
    // Text widths are measured in 8-point Tahoma, whatever font the widgets use.
    SetLcTextWidthHook([](const std::string& text) {
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSize(8);
        return QFontMetrics(f).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
}
