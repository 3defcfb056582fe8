/*
 * Builds the MPEG-AV encoder page on top of the shared encoder frame, with controls switched on or
 * off by the module's hardware and software version texts. SetHWVersion and SetSWVersion derive
 * the flags VideoStdSupported and MultiplexSupported and the video-standard items, and reads,
 * writes and stream loads reapply them before settings are taken. The page's own SDT is rebuilt
 * after reads and after name changes.
 */
#include "MPEGAV_PropFrame.h"

#include "VAV_Controls.h"

#include <QLabel>

using namespace EncoderPageCore;

namespace {
std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }
} // namespace

TMPEGAVPropFrame::TMPEGAVPropFrame(TQZRemux* remux, const std::string& moduleType, const std::string& swVersion,
                                   const std::string& hwVersion, int kind, int slotIndex, int channel,
                                   bool autoFloat, bool appWindow)
    : TEncoderPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TMPEGAVPropFrame",
                        "%s Slot #%d")
{
    // Emphasis is never editable on this page; its value still travels with the other settings.
    cbEmphasis->setEnabled(false);
    ArrangeSheet();
    SetHWVersion(hwVersion);
    SetSWVersion(swVersion);
    LoadedControls(tsFrontend);
    BuildOwnSDT();
    SetOriginalSize();
    AfterConstruction();
}

void TMPEGAVPropFrame::SetHWVersion(const std::string& text)
{
    const bool on = BitrateEnabled(text);
    for (QWidget* w : {static_cast<QWidget*>(rgBitrateMode), static_cast<QWidget*>(cbCBRRate),
                       static_cast<QWidget*>(labVBR), static_cast<QWidget*>(cbVBRRate)})
        w->setEnabled(on);
}

void TMPEGAVPropFrame::SetSWVersion(const std::string& text)
{
    const TSoftwareGates g = SoftwareGates(text);
    VideoStdSupported = g.VideoStdSupported;
    MultiplexSupported = g.MultiplexSupported;
    rgMultiplex->setEnabled(MultiplexSupported);
    // Without multiplex support the choice is fixed at Audio/Video, which also makes ServiceType
    // report TV.
    if (!MultiplexSupported) rgMultiplex->SetItemIndex(MultiplexAudioVideo);
    rgVideoStd->setEnabled(VideoStdSupported);
    QStringList items{"PAL", "NTSC"};
    if (g.Secam) items.push_back("SECAM");
    // The items are replaced on each call, so "SECAM" appears only while the software gates allow
    // it; a module without it shows two items.
    rgVideoStd->SetItems(items);
}

uint8_t TMPEGAVPropFrame::ServiceType() const
{
    // Radio only when the module supports the choice and "Audio" is selected; any other case,
    // including no choice, gives TV.
    return MultiplexSupported && rgMultiplex->ItemIndex() == MultiplexAudio ? ServiceTypeRadio : ServiceTypeTV;
}

bool TMPEGAVPropFrame::ReadFromDevice()
{
    // The registers asked for follow the versions as they stand before the read.
    const bool askedVideo = VideoStdSupported, askedMultiplex = MultiplexSupported;
    if (!RunCommands(AVReadCommands(askedVideo, askedMultiplex), TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    // The versions are reapplied from the labels just read, so the gates passed to DecodeAVRead
    // are those of the module as it now stands.
    SetSWVersion(Bytes(labSWVer->text()));
    SetHWVersion(Bytes(labHWVer->text()));
    const TReadValues v =
        DecodeAVRead(Answers(), ModuleStatus, askedVideo, askedMultiplex, SoftwareGates(Bytes(labSWVer->text())));
    ShowModuleStatus(v.ModuleStatus);
    TakeSettings(v);
    // Without multiplex support the service type cannot change, so the SDT is left as it was.
    if (MultiplexSupported) BuildOwnSDT();
    return true;
}

bool TMPEGAVPropFrame::WriteToDevice()
{
    const ModPageCore::TCommandList commands =
        AVWriteCommands(SettingsToWrite(), VideoStdSupported, MultiplexSupported);
    // The command list is built first from the change flags; the SDT is rebuilt only when a name
    // will be written.
    if (NamesToWrite()) BuildOwnSDT();
    return RunWrite(commands);
}

bool TMPEGAVPropFrame::SaveToStream(TStream* stream)
{
    // The base data comes first, then the page block, which is the order LoadFromStream reads
    // back.
    return TInputModPropFrame::SaveToStream(stream) && WriteBlock(stream, PageBlock());
}

bool TMPEGAVPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, b); },
        [&] {
            // The loaded versions first, so the video standard's items exist when its index is set.
            SetHWVersion(Bytes(labHWVer->text()));
            SetSWVersion(Bytes(labSWVer->text()));
            ApplyBlock(b);
        });
}
