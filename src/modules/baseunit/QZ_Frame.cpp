/*
 * Builds the base unit's tile from painted widgets placed at fixed pixel positions. The upper
 * panel is a device-front picture holding read-only model, software-version and serial fields,
 * eight alarm lamps with their captions and an update button. The lower panel is a strip of nine
 * port labels with an IP badge. The tile owns the base unit's page (TQZPropFrame) and hands it the
 * variant, the filter-display flags and the device info; the page reports streaming changes back
 * through a callback that shows or hides the badge. Lamps are read from status register 0x040
 * through the tile's own I2C command block.
 */
#include "QZ_Frame.h"

#include "ModuleCmds.h"
#include "QZ_PropFrame.h"
#include "Remux.h"
#include "VAV_Controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Status register that answers with one byte per front lamp, eight bytes in all; ShowLEDs refuses
// any other length.
constexpr uint16_t kRegStatus = 0x040;
// Width shared by both panels, their pictures and SetOriginalSize; the IP badge is placed from
// this right edge.
constexpr int kWidth = 897;
constexpr int kImageHeight = 78;
constexpr int kPortHeight = 32;

// The device front: a brushed panel with the maker's strip and the lamp field.
class TFrontPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Painted entirely from the widget's size, so the fixed geometry set in the constructor
    // decides the picture; the lamp field spans x 402 to 772, behind the lamps placed from x 420
    // to 700.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xD8, 0xDC, 0xE0));
        g.setColorAt(1, QColor(0x9A, 0xA0, 0xA8));
        p.setBrush(g);
        p.setPen(QColor(0x50, 0x55, 0x5A));
        p.drawRoundedRect(rect().adjusted(1, 1, -2, -2), 6, 6);
        // Rack ears with their screw holes.
        for (int x : {4, width() - 18}) {
            p.setBrush(QColor(0x80, 0x86, 0x8C));
            p.drawRect(x, 4, 14, height() - 10);
            p.setBrush(QColor(0x30, 0x30, 0x30));
            p.drawEllipse(QPoint(x + 7, 14), 3, 3);
            p.drawEllipse(QPoint(x + 7, height() - 16), 3, 3);
        }
        // Maker's strip.
        p.setBrush(QColor(0x1E, 0x4E, 0x8C));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRect(26, 8, 90, height() - 18), 4, 4);
        QFont f = font();
        f.setBold(true);
        f.setPointSize(16);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(26, 8, 90, height() - 18), Qt::AlignCenter, "QZ");
        // Lamp field.
        p.setPen(QColor(0x50, 0x55, 0x5A));
        p.setBrush(QColor(0x2A, 0x2E, 0x33));
        p.drawRoundedRect(QRect(402, 8, 370, height() - 18), 4, 4);
    }
};

// The multiplexer port strip: nine BNC sockets in a row.
class TPortPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0x60, 0x66, 0x6C));
        p.setPen(QColor(0x30, 0x30, 0x30));
        // Socket centres run 60, 152, … 796 (60 + 92·i), each 12 pixels left of the port label
        // placed at 72 + 92·i in the constructor, so socket and label stay paired only while both
        // steps stay 92.
        for (int i = 0; i < 9; ++i) {
            const int cx = 60 + i * 92;
            p.setBrush(QColor(0xC8, 0xA8, 0x40));
            p.drawEllipse(QPoint(cx, height() / 2), 9, 9);
            p.setBrush(QColor(0x20, 0x20, 0x20));
            p.drawEllipse(QPoint(cx, height() / 2), 3, 3);
        }
    }
};

// The small "IP" badge shown while the output goes to IP-TV.
class TStreamBadge : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x20, 0xA0, 0x40));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 4, 4);
        p.setPen(Qt::white);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, "IP");
    }
};

// Makes a 16-pixel-high label at an absolute position; light captions are meant for the dark lamp
// field.
QLabel* Caption(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, bool light = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name); // the language finds it by its name
    l->setGeometry(x, y, w, 16);
    if (light) l->setStyleSheet("color: #E0E0E0; font-size: 8pt;");
    return l;
}
} // namespace

TQZFrame::TQZFrame(TQZRemux* remux, bool autoFloat, bool debugMode)
    : TCommonModFrame(remux, mkBaseUnit, -1, autoFloat, "TQZFrame", false, "QZ", "QZ - Modul")
{
    stTypLabel->hide();
    auto* layout = static_cast<QVBoxLayout*>(tsModul->layout());

    ImagePanel = new QWidget(tsModul);
    ImagePanel->setObjectName("ImagePanel");
    ImagePanel->setFixedSize(kWidth, kImageHeight);
    QZImage = new TFrontPicture(ImagePanel);
    QZImage->setObjectName("QZImage");
    QZImage->setGeometry(0, 0, kWidth, kImageHeight);
    // Three caption/edit rows, 22 pixels apart from y 6; each pair's first part names both
    // widgets, e.g. "Typ" gives labTypCaption and edtTyp, and edits[i] stores the new edit into
    // the matching member.
    const std::pair<const char*, const char*> fields[] = {
        {"Typ", "Modell:"}, {"SWVer", "Software-Version:"}, {"SerNr", "Seriennummer:"}};
    std::array<QLineEdit**, 3> edits{&edtTyp, &edtSWVer, &edtSerNr};
    for (size_t i = 0; i < 3; ++i) {
        const int y = 6 + static_cast<int>(i) * 22;
        Caption(ImagePanel, QString("lab%1Caption").arg(fields[i].first), fields[i].second, 128, y + 2, 110);
        auto* e = new QLineEdit(ImagePanel);
        e->setObjectName(QString("edt") + fields[i].first);
        e->setReadOnly(true);
        e->setGeometry(240, y, 150, 20);
        *edits[i] = e;
    }
    const char* ledNames[] = {"ledTS1", "ledTS2", "ledTS3", "ledTS4", "ledTS5", "ledTS6", "ledTS", "ledPower"};
    for (size_t i = 0; i < 8; ++i) {
        auto* led = new TNMSAlarmLED(ImagePanel);
        led->setObjectName(ledNames[i]);
        // Input lamps 0..5 sit at x 420, 454, … 590; lamp 6 (ledTS) at 640 and lamp 7 (ledPower)
        // at 700, under the TS and POWER captions placed below.
        const int x = i < 6 ? 420 + static_cast<int>(i) * 34 : 640 + static_cast<int>(i - 6) * 60;
        led->move(x, 30);
        Leds[i] = led;
        if (i < 6) Caption(ImagePanel, QString("labTS%1").arg(i + 1), QString::number(i + 1), x + 4, 48, 20, true);
    }
    Caption(ImagePanel, "labInput", "INPUT", 490, 12, 60, true);
    Caption(ImagePanel, "labTS", "TS", 640, 12, 40, true);
    Caption(ImagePanel, "labPower", "POWER", 690, 12, 60, true);
    Caption(ImagePanel, "labTest", "TEST", 640, 48, 40, true);
    Caption(ImagePanel, "labHeadend", "HEADEND", 690, 48, 70, true);
    btnUpdateLEDs = new QPushButton("Update LED", ImagePanel);
    btnUpdateLEDs->setObjectName("btnUpdateLEDs");
    btnUpdateLEDs->setGeometry(784, 26, 90, 24);
    // Reads the lamps on demand; a failed read leaves them as they are.
    connect(btnUpdateLEDs, &QPushButton::clicked, this, [this] { ReadLEDs(); });
    layout->addWidget(ImagePanel);

    MXPortPanel = new QWidget(tsModul);
    MXPortPanel->setObjectName("MXPortPanel");
    MXPortPanel->setFixedSize(kWidth, kPortHeight);
    MXPortImage = new TPortPicture(MXPortPanel);
    MXPortImage->setObjectName("MXPortImage");
    MXPortImage->setGeometry(0, 0, kWidth, kPortHeight);
    // Port order on the strip: 1_1, 2_1, 1_2, 2_2, ... OUT (StaticText1..9 by their numbers).
    const char* ports[] = {"MPX 1_1", "MPX 2_1", "MPX 1_2", "MPX 2_2", "MPX 1_3",
                           "MPX 2_3", "MPX 1_4", "MPX 2_4", "MPX OUT"};
    for (size_t i = 0; i < 9; ++i) {
        auto* t = new QLabel(ports[i], MXPortPanel);
        t->setObjectName(QString("StaticText%1").arg(i + 1));
        t->setFrameStyle(QFrame::Panel | QFrame::Raised);
        t->setAlignment(Qt::AlignCenter);
        t->setAutoFillBackground(true);
        // Label i spans 72 + 92·i to 134 + 92·i; the last one (i 8) ends at 870, left of the badge
        // placed below.
        t->setGeometry(72 + static_cast<int>(i) * 92, 6, 62, 20);
        StaticText[i] = t;
    }
    imgIPStream = new TStreamBadge(MXPortPanel);
    imgIPStream->setObjectName("imgIPStream");
    // Right of the last port's label (which ends at 870).
    imgIPStream->setGeometry(kWidth - 25, 6, 23, 20);
    imgIPStream->hide();
    layout->addWidget(MXPortPanel);

    ModuleType = "QZ";
    // ModuleType is set before the page is made from it; SetVariant later replaces both with the
    // variant derived from the device's model.
    auto page = std::make_unique<TQZPropFrame>(remux, ModuleType, autoFloat, debugMode);
    // The page reports its streaming state through this callback, and the tile turns it into the
    // badge's visibility.
    page->OnStreamingStateChanged = [this](bool s, bool f) { StreamingStateChanged(s, f); };
    PropFrames[0] = std::move(page);
    UpdateDeviceInfo();
    // The lamp command block is addressed with the tile's Kind and the one-based slot (SlotIndex +
    // 1).
    m_cmdBlock = std::make_unique<TI2CCommandBlock>(Kind, SlotIndex + 1);
    InstallClickHandlers();
    UpdateCaptions();
    AfterConstruction();
}

bool TQZFrame::LoadProps(TStream* stream)
{
    // Made by the module detection of a connected device: the lamps are read at once. A tile made by
    // a configuration load keeps the lamps of its form (the load never contacts the device).
    if (!stream && Remux && Remux->Connected) ReadLEDs();
    return TCommonModFrame::LoadProps(stream);
}

TQZFrame::~TQZFrame() { m_cmdBlock.reset(); }

TQZPropFrame* TQZFrame::PropFrame() const { return static_cast<TQZPropFrame*>(GetPage(1)); }

void TQZFrame::SetOriginalSize() { resize(kWidth, 113); }

void TQZFrame::InstallClickHandlers()
{
    TCommonModFrame::InstallClickHandlers();
    HookClicks(ImagePanel, 0);
    HookClicks(MXPortPanel, 0);
}

void TQZFrame::UpdateDeviceInfo()
{
    if (!Remux) return;
    // A Model or Serial of -1 shows an empty field instead of "-1".
    edtTyp->setText(Remux->Model == -1 ? QString() : QString::number(Remux->Model));
    // The variant derived from the model number decides which port labels and which page tabs are
    // active.
    SetVariant(VariantOfModel(Remux->Model, ModuleType));
    edtSerNr->setText(Remux->Serial == -1 ? QString() : QString::number(Remux->Serial));
    edtSWVer->setText(QString::fromStdString(Remux->Firmware));
    if (TQZPropFrame* page = PropFrame()) {
        page->AttachRemapper();
        // A configuration load: the model has taken over what the file brought.
        if (Remux && !Remux->LoadingRemapper) page->FinishPendingLoad();
    }
}

void TQZFrame::SetVariant(const std::string& variant)
{
    ModuleType = variant;
    // Any variant other than "QZ" enables the MPX 1 labels and the output; only "QZ-2" adds MPX 2.
    // For example index 3 (MPX 2_2) is odd and follows two, while index 8 (MPX OUT) follows one.
    const bool one = variant != "QZ";
    const bool two = variant == "QZ-2";
    // StaticText1,3,5,7 are MPX 1, 2,4,6,8 MPX 2, 9 the output.
    for (size_t i = 0; i < 9; ++i) StaticText[i]->setEnabled(i == 8 || i % 2 == 0 ? one : two);
    if (TQZPropFrame* page = PropFrame()) page->SetModuleType(variant);
}

void TQZFrame::SetShowFilteredServices(bool value)
{
    if (TQZPropFrame* page = PropFrame()) page->SetShowFilteredServicesFlag(value);
}

void TQZFrame::SetShowFilteredPIDs(bool value)
{
    if (TQZPropFrame* page = PropFrame()) page->SetShowFilteredPIDsFlag(value);
}

bool TQZFrame::ShowLEDs(const std::string& data)
{
    // Needs exactly eight status bytes, one per entry of Leds in the order ledTS1..ledTS6, ledTS,
    // ledPower; each byte goes through LEDStateOfStatus, where bytes other than 0, 1 and 2 give
    // -1.
    if (data.size() != 8) return false;
    for (size_t i = 0; i < 8; ++i) SetAlarmLEDState(Leds[i], LEDStateOfStatus(static_cast<uint8_t>(data[i])));
    return true;
}

bool TQZFrame::ReadLEDs()
{
    if (!Remux) return false;
    // The block is reused, so clearing drops the previous request and reply before the single
    // status read is added.
    m_cmdBlock->Clear();
    m_cmdBlock->AddCommand(kRegStatus);
    std::string packet, reply;
    m_cmdBlock->BuildPacket(packet);
    // A failed exchange and a reply the block cannot match both end here and leave the lamps
    // untouched.
    if (!Remux->ExecuteModuleBlock(packet, reply) || !m_cmdBlock->ParseReply(reply)) return false;
    return ShowLEDs(m_cmdBlock->GetReplyData(0));
}

// The badge shows only while streaming and while the format is the IP-TV one.
void TQZFrame::StreamingStateChanged(bool streaming, bool iptvFormat) { imgIPStream->setVisible(streaming && iptvFormat); }

void RegisterQZFrame(TDeviceViewFactory& factory, std::function<bool()> debugMode)
{
    factory.RegisterMainFrame([debugMode](const TModFrameArgs& a) {
        // A null debugMode function counts as false; it is asked for each new tile, so a change
        // affects only tiles made afterwards.
        return std::make_unique<TQZFrame>(a.Model, a.FloatingAllowed, debugMode && debugMode());
    });
}
