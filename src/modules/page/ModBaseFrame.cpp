/*
 * Builds the module tile of a device view and turns clicks on it into opening the module's
 * property pages. TCommonModFrame makes a hidden-tab page holding a coloured type label, fills the
 * shared caption texts from the language table and passes captions and titles on to up to two
 * channel pages, and tags plain child widgets with a channel number so a left-button release on
 * them opens that channel's page. Loading and saving go through the pages of channels 1 and 2 in
 * order. The factory registration at the end supplies a base-unit tile, which reads the device
 * identity and switch matrix from the remux, and one page-less tile per entry of kTiles.
 */
#include "ModBaseFrame.h"

#include "DelphiFormat.h"
#include "FormRows.h"
#include "ModuleCmds.h"
#include "Remux.h"
#include "lcQtLang.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ModBaseTexts {
// Shared by every frame; UpdateStrings rewrites these from the language table.
QString strsModDescrDualQAM = "%s Kanal %d";
QString strsModDescrDual = "%s Kanal %d (Steckplatz #%d)";
QString strsModDescrSingle = "%s (Steckplatz #%d)";
QString strsKanal = "Kanal %d";
QString strsDevName = "Basis Modul";
QString strsDevDescr = "QZ - Basis Modul";
} // namespace ModBaseTexts

namespace {
const char* const kTagProperty = "qzTag";

// Formats through the std::string DFormatV, so the format and each argument make a round trip
// through std::string and back into a QString.
QString Fmt(const QString& format, const std::vector<DArg>& args)
{
    return QString::fromStdString(DFormatV(format.toStdString(), args));
}

// Widgets that take clicks themselves keep them.
bool TakesClicks(QWidget* w)
{
    // A widget that already carries the tag property counts as taking clicks, so hooking it a
    // second time neither installs the filter twice nor changes its channel: one tagged for
    // channel 1 stays on channel 1.
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QTabBar*>(w) ||
           w->property(kTagProperty).isValid();
}
} // namespace

TCommonModFrame::TCommonModFrame(TQZRemux* remux, int kind, int slotIndex, bool autoFloat, const char* className,
                                 bool dual, const QString& devName, const QString& devDescr)
    : TCommonFrame(autoFloat, false, className), Kind(kind), SlotIndex(slotIndex), Dual(dual), Remux(remux),
      m_devName(devName), m_devDescr(devDescr)
{
    // Subclasses cast tsModul's layout to QVBoxLayout and add their rows to it, so it has to stay
    // a vertical box layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName("pcMain");
    // A single tab with its bar hidden, so pcMain shows only tsModul.
    pcMain->tabBar()->hide();
    pcMain->setDocumentMode(true);
    layout->addWidget(pcMain);
    tsModul = new QWidget;
    tsModul->setObjectName("tsModul");
    pcMain->addTab(tsModul, QString());
    auto* modLayout = new QVBoxLayout(tsModul);
    modLayout->setContentsMargins(0, 0, 0, 0);
    modLayout->setSpacing(2);
    modLayout->setAlignment(Qt::AlignTop);
    setAutoFillBackground(true);
    stTypLabel = new QLabel(tsModul);
    stTypLabel->setObjectName("stTypLabel");
    stTypLabel->setFixedHeight(20);
    stTypLabel->setAlignment(Qt::AlignCenter);
    stTypLabel->setAutoFillBackground(true);
    QFont f = stTypLabel->font();
    f.setBold(true);
    stTypLabel->setFont(f);
    QPalette pal = stTypLabel->palette();
    pal.setColor(QPalette::Window, QColor(0x4A, 0x9C, 0xE7));
    pal.setColor(QPalette::WindowText, Qt::white);
    stTypLabel->setPalette(pal);
    modLayout->addWidget(stTypLabel);

    // A language change re-runs UpdateStrings, which in turn refreshes the captions.
    lcLang().Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    // "?" until a subclass sets the real type string.
    ModuleType = "?";
    // Only tsModul and its direct children that exist at this point get hooked; widgets that
    // subclasses add later are not covered by this call.
    InstallClickHandlers();
    UpdateStrings();
}

TCommonModFrame::~TCommonModFrame()
{
    // Both channel pages are released before Remux is cleared.
    PropFrames[0].reset();
    PropFrames[1].reset();
    Remux = nullptr;
}

QString TCommonModFrame::TextOf(const char* key, const QString& german)
{
    // The localised text for key, or the German text when the language table gives none.
    return lcLang().TextOr(key, german);
}

void TCommonModFrame::UpdateStrings()
{
    using namespace ModBaseTexts;
    strsModDescrDualQAM = TextOf("strsModDescrDualQAM", "%s Kanal %d");
    strsModDescrDual = TextOf("strsModDescrDual", "%s Kanal %d (Steckplatz #%d)");
    strsModDescrSingle = TextOf("strsModDescrSingle", "%s (Steckplatz #%d)");
    strsKanal = TextOf("strsKanal", "Kanal %d");
    // The shared device texts are rewritten from this frame's own names right before
    // UpdateCaptions reads them, so each frame's captions come from its own names.
    strsDevDescr = TextOf("strsDevDescr", m_devDescr);
    strsDevName = TextOf("strsDevName", m_devName);
    UpdateCaptions();
}

IModPropPage* TCommonModFrame::GetPage(int channel) const
{
    // Only channels 1 and 2 exist; PropFrames is indexed by channel - 1.
    if (channel != 1 && channel != 2) return nullptr;
    return PropFrames[static_cast<size_t>(channel - 1)].get();
}

void TCommonModFrame::ShowPropFrame(int channel)
{
    if (IModPropPage* page = GetPage(channel)) page->Execute(true, false, true, nullptr);
}

bool TCommonModFrame::LoadProps(TStream* stream)
{
    for (int ch = 1; ch <= 2; ++ch) {
        IModPropPage* page = GetPage(ch);
        if (!page) continue;
        // Without a stream the page's load-button path runs instead of reading from a stream. The
        // loop stops at the first failure, so a failing channel 1 leaves channel 2 unloaded; with
        // no pages the result is true.
        const bool ok = stream ? page->LoadFromStream(stream) : page->BFbtnLoadClick();
        if (!ok) return false;
    }
    return true;
}

void TCommonModFrame::SaveProps(TStream* stream)
{
    for (int ch = 1; ch <= 2; ++ch)
        if (IModPropPage* page = GetPage(ch)) page->SaveToStream(stream);
}

void TCommonModFrame::SetOriginalSize() { resize(137, 225); }

int TCommonModFrame::Execute(bool show, bool modal, bool floatIt, QWidget* parent)
{
    stTypLabel->setText(TypeName);
    // The tile takes the parent's full size before the base frame shows it.
    if (parent) resize(parent->width(), parent->height());
    return TCommonFrame::Execute(show, modal, floatIt, parent);
}

void TCommonModFrame::UpdateCaptions()
{
    using namespace ModBaseTexts;
    TypeName = strsDevName;
    Description = strsDevDescr;
    stTypLabel->setText(TypeName);
    SetCaption(Description);
    for (int c = 1; c <= 2; ++c) {
        IModPropPage* page = GetPage(c);
        if (!page) continue;
        // SlotIndex -1 marks a tile without a slot, such as the base unit, whose pages use the
        // bare description.
        if (SlotIndex == -1) {
            page->SetCaption(Description);
            page->SetTitle(Description);
        } else if (Dual) {
            // For a dual input module with Description "Dual DVB-S - Modul", c = 2 and SlotIndex
            // 3, the caption is "Dual DVB-S - Modul Kanal 2 (Steckplatz #4)" and the title "Dual
            // DVB-S - Modul (Kanal 2)". Output modules leave out the slot.
            page->SetCaption(Kind == mkOutput ? Fmt(strsModDescrDualQAM, {Description.toStdString(), int64_t(c)})
                                              : Fmt(strsModDescrDual, {Description.toStdString(), int64_t(c), int64_t(SlotIndex + 1)}));
            page->SetTitle(Description + " (" + Fmt(strsKanal, {int64_t(c)}) + ")");
        } else {
            page->SetCaption(Kind == mkOutput ? Description
                                              : Fmt(strsModDescrSingle, {Description.toStdString(), int64_t(SlotIndex + 1)}));
            page->SetTitle(Description);
        }
    }
}

void TCommonModFrame::InstallClickHandlers() { HookClicks(tsModul, 1); }

void TCommonModFrame::HookClicks(QWidget* container, int channel)
{
    if (!container) return;
    std::vector<QWidget*> targets{container};
    // Only direct children are hooked; widgets nested more deeply keep their own click handling.
    for (QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) targets.push_back(w);
    for (QWidget* w : targets) {
        if (TakesClicks(w)) continue;
        w->setProperty(kTagProperty, channel);
        w->setCursor(Qt::PointingHandCursor);
        w->installEventFilter(this);
    }
}

int TCommonModFrame::ChannelOf(QObject* widget)
{
    const QVariant v = widget ? widget->property(kTagProperty) : QVariant();
    if (!v.isValid()) return -1;
    // A tag of 0 counts as channel 1, and a widget without a tag gives -1, which eventFilter
    // ignores.
    return v.toInt() == 0 ? 1 : v.toInt();
}

bool TCommonModFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        const int channel = ChannelOf(watched);
        // Only a left-button release on a tagged widget opens the page, and the event is then
        // consumed; every other event goes to the base filter.
        if (channel > 0 && me->button() == Qt::LeftButton) {
            ShowPropFrame(channel);
            return true;
        }
    }
    return TCommonFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Stand-in tiles

std::string VariantOfModel(int32_t model, const std::string& otherwise)
{
    // Models outside these values keep the caller's fallback, as UpdateDeviceInfo does with the
    // current ModuleType.
    if (model >= 5172 && model <= 5174) return "QZ";
    if (model == 6381) return "QZ-1";
    if (model == 6481) return "QZ-2";
    return otherwise;
}

namespace {

struct TTileKind {
    const char* Type;
    const char* ClassName;
    const char* DevName;
    const char* DevDescr;
    bool Dual;
};

const TTileKind kTiles[] = {
    {"DVB-S", "TDVBSFrame", "DVB - S", "DVB-S - Modul", false},
    {"DVB-2S", "TDVB2SFrame", "Dual DVB - S", "Dual DVB-S - Modul", true},
    {"DVB-S2", "TDVBS2Frame", "DVB - S2", "DVB-S2 - Modul", false},
    {"DVB-T", "TDVBTFrame", "DVB - T", "DVB-T - Modul", false},
    {"DVB-C", "TDVBCFrame", "DVB - C", "DVB-C - Modul", false},
    {"DVB-IP", "TDVBIPFrame", "DVB - IP", "DVB-IP - Modul", false},
    {"DVB-ASI", "TASIFrame", "DVB - ASI", "DVB-ASI - Modul", false},
    {"DVB-2ASI", "TASI2Frame", "Dual DVB - ASI", "Dual DVB-ASI - Modul", true},
    {"MPEG-AV", "TMPEGAVFrame", "MPEG - AV", "MPEG-AV - Modul", false},
    {"MPEG-SD", "TMPEGSDIFrame", "MPEG - AV (SDI)", "MPEG-AV (SDI) - Modul", false},
    {"QZ_CI", "TCIFrame", "CI", "CI - Modul", false},
    {"QAM", "TQAMFrame", "QAM", "QAM - Modul", false},
    {"QAM-2", "TQAM2Frame", "Dual QAM", "Dual QAM - Modul", true},
};

// A slot tile without pages: its type string, type name and description.
class TStandInModFrame : public TCommonModFrame {
public:
    // The type string, class name, device texts and the dual flag all come from the kTiles entry,
    // so a new module type needs only a new table row.
    TStandInModFrame(const TModFrameArgs& a, const TTileKind& k)
        : TCommonModFrame(a.Model, a.Kind, a.SlotIndex, a.FloatingAllowed, k.ClassName, k.Dual, k.DevName, k.DevDescr)
    {
        ModuleType = k.Type;
        // Runs again after ModuleType is set, so the pages get this kind's captions.
        UpdateCaptions();
        AfterConstruction();
    }
};

// The base unit's tile without its page: the device identity; the switch matrix is read from the
// device when the tile reads its values (register 34, as the base unit's page does).
class TStandInQZFrame : public TCommonModFrame {
public:
    explicit TStandInQZFrame(const TModFrameArgs& a)
        : TCommonModFrame(a.Model, mkBaseUnit, -1, a.FloatingAllowed, "TQZFrame", false, "QZ", "QZ - Modul")
    {
        // The field object names are "edt" plus the row key; UpdateDeviceInfo looks the fields up
        // by exactly these names.
        auto* form = new QFormLayout;
        form->setContentsMargins(8, 2, 8, 2);
        for (auto [name, caption] : {std::pair{"Typ", "Modell:"}, std::pair{"SerNr", "Seriennummer:"},
                                     std::pair{"SWVer", "Software-Version:"}}) {
            auto* e = new QLineEdit;
            e->setObjectName(QString("edt") + name);
            e->setReadOnly(true);
            e->setMaximumWidth(160);
            AddFormRow(form, QString("lab") + name + "Caption", caption, e);
        }
        static_cast<QVBoxLayout*>(tsModul->layout())->addLayout(form);
        static_cast<QVBoxLayout*>(tsModul->layout())->addStretch(1);
        // The base unit shows its identity rows instead of the type label.
        stTypLabel->hide();
        ModuleType = "QZ";
        // Runs before UpdateCaptions, so ModuleType may already have changed to the model's
        // variant by the time captions are built.
        UpdateDeviceInfo();
        UpdateCaptions();
        AfterConstruction();
    }

    bool LoadProps(TStream* stream) override
    {
        // Nothing is read from a configuration stream, and without a remux there is nothing to
        // ask, so both cases count as success.
        if (stream || !Remux) return true;
        TI2CCommandBlock block(0, 0);
        block.AddCommand(0x022);
        std::string packet, reply;
        block.BuildPacket(packet);
        if (!Remux->ExecuteModuleBlock(packet, reply) || !block.ParseReply(reply)) return false;
        const std::string data = block.GetReplyData(0);
        // A reply shorter than nine bytes fails the load; any bytes after the ninth are ignored.
        if (data.size() < 9) return false;
        std::array<uint8_t, 9> m{};
        for (size_t i = 0; i < 9; ++i) m[i] = static_cast<uint8_t>(data[i]);
        Remux->SetMatrix(m);
        return true;
    }
    void UpdateDeviceInfo() override
    {
        if (!Remux) return;
        auto set = [this](const char* name, const QString& text) {
            if (auto* e = findChild<QLineEdit*>(name)) e->setText(text);
        };
        set("edtTyp", Remux->Model == -1 ? QString() : QString::number(Remux->Model));
        set("edtSerNr", Remux->Serial == -1 ? QString() : QString::number(Remux->Serial));
        set("edtSWVer", QString::fromStdString(Remux->Firmware));
        // A model that VariantOfModel does not know keeps the current ModuleType.
        ModuleType = VariantOfModel(Remux->Model, ModuleType);
    }
    void SetOriginalSize() override { resize(897, 113); }
};

} // namespace

void RegisterStandInTiles(TDeviceViewFactory& factory)
{
    // One main-frame maker for the base unit and one module-frame maker per kTiles entry, keyed by
    // its type string.
    factory.RegisterMainFrame([](const TModFrameArgs& a) { return std::make_unique<TStandInQZFrame>(a); });
    for (const TTileKind& k : kTiles)
        factory.RegisterModuleFrame(k.Type, [&k](const TModFrameArgs& a) -> std::unique_ptr<ICommonModFrame> {
            return std::make_unique<TStandInModFrame>(a, k);
        });
}
