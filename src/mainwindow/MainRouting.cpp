// The routing display of the main window: which arrows show follows from the device model number, the
// occupied slots and the switch matrix.
#include "Arrow.h"
#include "DelphiFormat.h"
#include "MainFrm.h"
#include "lcQtLang.h"

#include <array>

namespace {
// Reads the selector in the top two bits of matrix byte n, a value 0..3. For example, a byte of
// 0x80 gives 2 and 0x4C gives 1. The index is not checked, and the callers pass 1..8.
int Sel(const std::array<uint8_t, 9>& m, int n) { return m[static_cast<size_t>(n)] >> 6; }
} // namespace

// An unknown name does nothing. Passing false hides the arrow, so a later call for the same name
// decides its final visibility.
void TMainForm::ShowArrow(const char* name, bool visible)
{
    TArrow* a = Arrow(name);
    if (!a) return;
    a->setVisible(visible);
    a->lower(); // drawn on the picture's background: the slot panels lie over it
}

// Only the height changes, and the width is kept. An unknown name does nothing.
void TMainForm::SetArrowHeight(const char* name, int height)
{
    if (TArrow* a = Arrow(name)) a->resize(a->width(), height);
}

// repaint() redraws the client panel at once rather than queueing an update.
void TMainForm::HideAllArrows()
{
    for (TArrow* a : m_arrows) a->setVisible(false);
    ClientPanel->repaint();
}

// The gap from the bottom of ModPanel1 to the top of CIPanel1, plus the head size of Arrow_1_1.
// For example, ModPanel1 at y 10 with height 100, CIPanel1 at y 150 and head size 8 give 150 - 110
// + 8 = 48. The panels and the arrow must exist, because they are used without a check.
int TMainForm::ShortHeight() const
{
    const QRect mod = Panel("ModPanel1")->geometry();
    return Panel("CIPanel1")->y() - (mod.y() + mod.height()) + Arrow("Arrow_1_1")->ArrowSize();
}

// Measured like ShortHeight, but down to QZPanel and with 3 more. With the same numbers and
// QZPanel at y 300, this gives 300 - 110 + 8 + 3 = 201.
int TMainForm::LongHeight() const
{
    const QRect mod = Panel("ModPanel1")->geometry();
    return Panel("QZPanel")->y() - (mod.y() + mod.height()) + Arrow("Arrow_1_1")->ArrowSize() + 3;
}

// M(i), input slot i = 1..6.
bool TMainForm::HasModule(int i) const { return Remux && Remux->Modules[static_cast<size_t>(i - 1)] != nullptr; }

// A slot counts as dual when its module's type string has 2 channels according to ChannelsOfType.
bool TMainForm::IsDual(int i) const
{
    return HasModule(i) && ChannelsOfType(Remux->Modules[static_cast<size_t>(i - 1)]->GetTypeString()) == 2;
}

// Only the exact type string "DVB-ASI" counts.
bool TMainForm::IsASI(int i) const
{
    return HasModule(i) && Remux->Modules[static_cast<size_t>(i - 1)]->GetTypeString() == "DVB-ASI";
}

void TMainForm::Warn(const QString& text) { m_lang->ShowMessageDialog(text, mtWarning, MsgBtn(mbOK)); }

// Every call starts from all arrows hidden, so the picture is rebuilt from scratch each time.
// Without a model, nothing is shown. Models 5172, 5173 and 5174 get fixed pictures; any other
// model is read from the switch matrix.
void TMainForm::UpdateRouting()
{
    HideAllArrows();
    if (!Remux) return;
    const int shortH = ShortHeight(), longH = LongHeight();
    const auto& m = Remux->Matrix;
    // The loop bit is 0x04 of matrix byte 7.
    const bool loop = (m[7] & 0x04) != 0;
    // CI slot k is module index 5 + k, so CI slot 1 is index 6 and CI slot 4 is index 9.
    auto ci = [this](int k) { return Remux->Modules[static_cast<size_t>(5 + k)] != nullptr; };
    const bool qam = Remux->Modules[10] != nullptr;
    const int model = Remux->Model;

    // The second QAM arrow shows only for a two-channel QAM type.
    auto qamArrows = [&] {
        if (!qam) return;
        ShowArrow("Arrow_QAM_1");
        if (ChannelsOfType(Remux->Modules[10]->GetTypeString()) == 2) ShowArrow("Arrow_QAM_2");
    };

    if (model == 5172 || model == 5173) {
        // With both slots 1 and 2 empty, the function returns before qamArrows, so even the QAM
        // arrows stay hidden.
        if (!HasModule(1) && !HasModule(2)) return;
        ShowArrow(ci(1) ? "Arrow_1_1" : "Arrow_1_1a");
        ShowArrow(ci(2) ? "Arrow_2_1" : "Arrow_2_1a");
        ShowArrow("Arrow_5172_CI_1");
        ShowArrow("Arrow_5174_CI_2b");
        ShowArrow("Arrow_5174_CI_4c");
        if (model == 5172) {
            ShowArrow("Arrow_5172_CI_2");
            ShowArrow("Arrow_5174_CI_4b");
            ShowArrow("Arrow_5174_CI_4d", HasModule(5));
        } else {
            ShowArrow("Arrow_5173_1_5", HasModule(5));
            ShowArrow("Arrow_5173_CI_2a");
            ShowArrow("Arrow_5173_CI_2b");
            ShowArrow("Arrow_5173_CI_2c", HasModule(3));
            ShowArrow("Arrow_5173_CI_2d", HasModule(4));
        }
        ShowArrow("Arrow_Loopa", HasModule(6));
        if (loop)
            ShowArrow("Arrow_Loopb", HasModule(6));
        else
            ShowArrow("Arrow_Outa");
        qamArrows();
        return;
    }
    if (model == 5174) {
        // Both bits must be set. For example, byte 6 = 0xC4 passes, while 0x40 fails.
        const bool flagA = IsASI(5) && (m[6] & 0x44) == 0x44;
        const bool flagB = IsASI(6) && (m[8] & 0x42) == 0x42;
        // The height is set again on every call, so a long height from a matrix picture does not
        // linger.
        SetArrowHeight("Arrow_1_1", shortH);
        ShowArrow("Arrow_1_1");
        for (const char* n : {"Arrow_5174_CI_1a", "Arrow_5174_CI_1b", "Arrow_5174_CI_1c", "Arrow_5174_CI_2a",
                              "Arrow_5174_CI_2b"})
            ShowArrow(n);
        if (loop) {
            ShowArrow("Arrow_Loopa");
            ShowArrow("Arrow_Loopb");
        } else {
            ShowArrow("Arrow_Outa");
        }
        SetArrowHeight("Arrow_3_1", shortH);
        ShowArrow("Arrow_3_1");
        for (const char* n : {"Arrow_5174_CI_3a", "Arrow_5174_CI_3b", "Arrow_5174_CI_3c", "Arrow_5174_CI_4a",
                              "Arrow_5174_CI_4b", "Arrow_5174_CI_4c"})
            ShowArrow(n);
        ShowArrow("Arrow_5174_CI_4d", flagA);
        // This call overrides the earlier Arrow_Loopa call: in the end that arrow is visible
        // exactly when flagB holds.
        ShowArrow("Arrow_Loopa", flagB);
        qamArrows();
        return;
    }

    // From the switch matrix.
    static const char* const mux1[4] = {"Arrow_1_1", "Arrow_2_1", "Arrow_3_1", "Arrow_4_1"};
    static const char* const ciArrow[4] = {"Arrow_CI_1", "Arrow_CI_2", "Arrow_CI_3", "Arrow_CI_4"};
    // For each selector: 0 leaves the arrow hidden. 1 gives the short height and adds the CI arrow
    // when CI slot k is filled. 2 gives the long height. 3 shows the arrow at whatever height it
    // last had.
    for (int k = 1; k <= 4; ++k) {
        if (!HasModule(k)) continue;
        const int s = Sel(m, k);
        if (s == 1) {
            SetArrowHeight(mux1[k - 1], shortH);
            if (ci(k)) ShowArrow(ciArrow[k - 1]);
        } else if (s == 2) {
            SetArrowHeight(mux1[k - 1], longH);
        }
        if (s != 0) ShowArrow(mux1[k - 1]);
    }
    // Multiplexer 2, inputs 1..4: selector 1 takes channel 2 of module k, selector 2 module 5 (inputs 1,
    // 2) or 6 (inputs 3, 4), its channel 1 or 2; both at once is a double use.
    struct TMux2Input {
        const char* Mx;
        const char* LongArrow;
        std::array<const char*, 3> Direct;
    };
    static const TMux2Input mux2[4] = {
        {"2_1", "Arrow_1_2", {"Arrow_5_1a", "Arrow_5_1b", nullptr}},
        {"2_2", "Arrow_2_2", {"Arrow_5_2a", "Arrow_5_2b", "Arrow_5_2c"}},
        {"2_3", "Arrow_3_2", {"Arrow_6_1a", "Arrow_6_1b", "Arrow_6_1c"}},
        {"2_4", "Arrow_4_2", {"Arrow_6_2a", "Arrow_6_2b", "Arrow_6_2c"}},
    };
    // The selectors of inputs 1..4 come from bytes 5..8. Bytes 7 and 8 also carry the loop and QAM
    // bits read below.
    for (int k = 1; k <= 4; ++k) {
        const TMux2Input& in = mux2[k - 1];
        const int other = k <= 2 ? 5 : 6;
        const bool secondChannel = k % 2 == 0; // inputs 2 and 4 take the other module's channel 2
        // Example: for input 4, other is 6 and secondChannel is true, so module 6 must be dual.
        // For input 3, any module in slot 6 is enough.
        const bool otherFeeds = secondChannel ? IsDual(other) : HasModule(other);
        auto warn = [&] {
            // The text is filled with the mux name, the input, channel 2, the other slot and, for
            // inputs 2 and 4, its channel 2.
            const std::string text =
                secondChannel ? DFormat(Text("strsDoubleUsed2").toStdString(), in.Mx, k, 2, other, 2)
                              : DFormat(Text("strsDoubleUsed1").toStdString(), in.Mx, k, 2, other);
            Warn(QString::fromStdString(text));
        };
        const int s = Sel(m, 4 + k);
        if (s == 1 && IsDual(k)) {
            SetArrowHeight(in.LongArrow, longH);
            ShowArrow(in.LongArrow);
            // An ASI module in slot 6 does not compete for input 3.
            if (otherFeeds && !(k == 3 && IsASI(6))) warn();
        } else if (s == 2 && otherFeeds) {
            for (const char* a : in.Direct)
                if (a) ShowArrow(a);
            if (IsDual(k)) warn();
        }
    }
    // Output.
    const int L = (m[7] >> 2) & 1, Q = (m[8] >> 2) & 1;
    if (L + Q != 1) m_lang->ShowMessageDialog(Text("strsQAMInErr"), mtError, MsgBtn(mbOK));
    if (L == 1 && HasModule(6)) {
        ShowArrow("Arrow_Out_MPX");
        ShowArrow("Arrow_Loopa");
        ShowArrow("Arrow_Loopb");
    }
    if (Q == 1 && qam) {
        ShowArrow("Arrow_Out_MPX");
        ShowArrow("Arrow_Outa");
    }
    // Bit 0x02 of byte 8 routes an ASI module in slot 6 to the output.
    if ((m[8] & 0x02) && IsASI(6)) {
        ShowArrow("Arrow_Out_MPX");
        ShowArrow("Arrow_Loopa");
    }
    qamArrows();
}
