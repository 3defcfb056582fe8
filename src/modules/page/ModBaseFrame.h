#pragma once
// The slot tile base: the small picture of one device slot in the main window. A tile shows the
// module's type name, owns the property pages of the module (one per channel) and opens a page as a
// separate window when the operator clicks the tile.
#include "DeviceViews.h"
#include "Frame_Base.h"

#include <QString>

#include <array>
#include <memory>

class QLabel;
class QTabWidget;
class TQZRemux;

// What a tile needs of its property page (the page base implements it).
class IModPropPage : public ICommonModPropFrame {
public:
    virtual int Execute(bool show, bool modal, bool floatIt, QWidget* parent) = 0;
    // Reads the page's block of a configuration file; false when the block is damaged or cut short.
    virtual bool LoadFromStream(TStream* stream) = 0;
    virtual bool SaveToStream(TStream* stream) = 0;
    // Reads the page's values from the device.
    virtual bool ReadFromDevice() = 0;
    // The "Auslesen" handler, which the tile runs when it fills its pages from the device: the read,
    // after which a page with parameter controls lets them forget their changed marks.
    virtual bool BFbtnLoadClick() { return ReadFromDevice(); }
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetTitle(const QString& title) = 0;
};

// The six texts shared by all tiles (German defaults; every tile reloads them from its own language
// component).
namespace ModBaseTexts {
extern QString strsModDescrDualQAM; // "%s Kanal %d"
extern QString strsModDescrDual;    // "%s Kanal %d (Steckplatz #%d)"
extern QString strsModDescrSingle;  // "%s (Steckplatz #%d)"
extern QString strsKanal;           // "Kanal %d"
extern QString strsDevName;         // "Basis Modul"
extern QString strsDevDescr;        // "QZ - Basis Modul"
} // namespace ModBaseTexts

// Every tile offers the base unit's operations too (the base-unit tile fills them in), so the device
// model can hold any tile as the base unit's.
class TCommonModFrame : public TCommonFrame, public IQZFrame {
public:
    // dual: the module has two channels (decided before the click hooks are installed).
    // devName, devDescr: the tile class's own type name and description (German).
    TCommonModFrame(TQZRemux* remux, int kind, int slotIndex, bool autoFloat,
                    const char* className = "TCommonModFrame", bool dual = false,
                    const QString& devName = "Basis Modul", const QString& devDescr = "QZ - Basis Modul");
    ~TCommonModFrame() override;

    QTabWidget* pcMain = nullptr;
    QWidget* tsModul = nullptr;
    QLabel* stTypLabel = nullptr;

    int Kind = 0;
    int SlotIndex = -1;
    bool Dual = false;
    TQZRemux* Remux = nullptr;
    std::string ModuleType = "?";
    QString TypeName;
    QString Description;
    std::array<std::unique_ptr<IModPropPage>, 2> PropFrames;

    void SetDual(bool value) { Dual = value; }
    // The page of channel 1 or 2 (nullptr where absent or for any other number).
    IModPropPage* GetPage(int channel) const;
    ICommonModPropFrame* GetPropFrame(int channel) override { return GetPage(channel); }
    void ShowPropFrame(int channel);
    // Channel 1, then 2: with a stream each page reads its block, without one it reads the device through
    // its "Auslesen" handler (so values read at detection carry no changed marks). The
    // pages' results are returned: false as soon as one page fails (the later ones are not asked).
    bool LoadProps(TStream* stream) override;
    void SaveProps(TStream* stream) override;
    std::string GetTypeString() const override { return ModuleType; }
    void UpdateDeviceInfo() override {}

    void SetOriginalSize() override;
    int Execute(bool show, bool modal, bool floatIt, QWidget* parent) override;
    virtual void UpdateCaptions();
    virtual void InstallClickHandlers();
    // Hooks the container and its direct children (not theirs) for a channel: each widget that does
    // not take clicks itself opens the page of that channel on a click.
    void HookClicks(QWidget* container, int channel);
    void UpdateStrings();

    // The channel a hooked widget opens (its tag; 0 counts as 1), or -1 for a widget not hooked.
    static int ChannelOf(QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The text of a language row, or the German default when the row is absent.
    QString TextOf(const char* key, const QString& german);

private:
    QString m_devName;
    QString m_devDescr;
};

// Stand-in tiles for every module type and the base unit until the type tiles with their pages exist:
// each shows its type name and description; the base unit's also the device identity. Registered with
// the device model's factory.
void RegisterStandInTiles(TDeviceViewFactory& factory);
// The variant of a device model number: "QZ" for 5172..5174, "QZ-1" for 6381, "QZ-2" for 6481, else
// the given default.
std::string VariantOfModel(int32_t model, const std::string& otherwise);
