#pragma once
// A self-drawn progress bar: rounded frame, a colour gradient along its length, optional cylinder
// shading across its thickness, optional blocks, the unreached part and a caption. Range, orientation
// and accessibility are those of QProgressBar; the clamped position is mirrored into its value.
#include "RAGGraph.h" // TColor, QColorOfTColor

#include <QProgressBar>
#include <QString>
#include <cstdint>
#include <vector>

// The colour model of the system's colour dialog: hue, lightness and saturation on 0..240, channels
// on 0..255. Plain integer arithmetic, no Qt.
struct THLS {
    int H = 0, L = 0, S = 0;
    bool operator==(const THLS&) const = default;
};
struct TRGB8 {
    int R = 0, G = 0, B = 0;
    bool operator==(const TRGB8&) const = default;
};
THLS RGBToHLS(TRGB8 c);
TRGB8 HLSToRGB(THLS c);

enum class TQBarOrientation { boHorizontal, boVertical };
enum class TQBarKind { bkFlat, bkCylinder };
enum class TQBarLook { blMetal, blGlass };

class TQProgressBar : public QProgressBar {
public:
    explicit TQProgressBar(QWidget* parent = nullptr);
    ~TQProgressBar() override;

    void setOrientationEx(TQBarOrientation value);
    TQBarOrientation orientationEx() const { return m_orientation; }
    void setBarKind(TQBarKind value);
    void setBarLook(TQBarLook value);
    void setRoundCorner(bool value);
    void setBackgroundColor(TColor value);
    // Makes the bar one colour: start and final colour both become value.
    void setBarColor(TColor value);
    void setStartColor(TColor value);
    void setFinalColor(TColor value);
    void setShowInactivePos(bool value);
    void setInactivePosColor(TColor value);
    void setInvertInactPos(bool value);
    void setShaped(bool value);
    void setShapeColor(TColor value);
    void setBlockSize(int value);
    void setSpaceSize(int value);
    int blockSize() const { return m_blockSize; }
    int spaceSize() const { return m_spaceSize; }
    void setShowFullBlock(bool value);
    void setMaximum(int value);
    int maximum() const { return m_maximum; }
    // Stores the value unchanged (150 of 100 reads back 150); the painted end follows the clamped one.
    void setPosition(int value);
    int position() const { return m_position; }
    void setHideOnTerminate(bool value) { m_hideOnTerminate = value; }
    void setCaption(const QString& value);
    QString caption() const { return m_caption; }
    void setCaptionAlign(Qt::Alignment value);
    void setAutoCaption(bool value) { m_autoCaption = value; update(); }
    void setAutoHint(bool value) { m_autoHint = value; }
    void setShowPosAsPct(bool value) { m_showPosAsPct = value; }

    // Derived state, for the host and for tests.
    int margin() const { return m_margin; }
    int usableLength() const { Sync(); return m_usable; }
    int thickness() const { Sync(); return m_thickness; }
    int paintedEnd() const { Sync(); return m_end; }
    double percent() const { return m_percent; }
    // The colour of column r (0 .. U), entry i (0 .. T - 1); the inactive column's entry i.
    TRGB8 columnColor(int r, int i) const;
    TRGB8 inactiveColor(int i) const;
    bool inBlock(int r) const;
    int blockEnd(int r) const;
    // How often the colour tables were built (they are rebuilt only when colours, kind, look, blocks,
    // inactive settings, orientation or size change).
    int tableBuilds() const { return m_tableBuilds; }

    // The cylinder shading of a colour across a thickness of t pixels.
    static std::vector<TRGB8> Shade(TRGB8 color, int t, TQBarLook look);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateGeometry();
    // A hidden widget gets its resize event only when shown: the derived sizes follow the size here.
    void Sync() const
    {
        if (size() != m_geomSize)
            const_cast<TQProgressBar*>(this)->UpdateGeometry();
    }
    void InvalidateTables();
    void BuildTables() const;
    void BuildBlocks();
    void ApplyPosition();
    void PlaceCaption();
    QString PositionText(const char* pctSuffix) const;
    int Length() const;

    TQBarOrientation m_orientation = TQBarOrientation::boHorizontal;
    TQBarKind m_kind = TQBarKind::bkFlat;
    TQBarLook m_look = TQBarLook::blMetal;
    bool m_roundCorner = true;
    TColor m_backgroundColor = 0xFFFFFF;
    TColor m_startColor = 0x00FF00;
    TColor m_finalColor = 0x00FF00;
    bool m_showInactivePos = false;
    TColor m_inactivePosColor = 0x808080;
    bool m_invertInactPos = false;
    bool m_shaped = true;
    TColor m_shapeColor = 7617536;
    int m_blockSize = 0;
    int m_spaceSize = 0;
    bool m_showFullBlock = false;
    int m_maximum = 100;
    int m_position = 0;
    bool m_hideOnTerminate = false;
    QString m_caption;
    Qt::Alignment m_captionAlign = Qt::AlignLeft;
    bool m_autoCaption = false;
    bool m_autoHint = false;
    bool m_showPosAsPct = false;

    QSize m_geomSize;
    int m_margin = 2;
    int m_border = 4;
    int m_usable = 60;
    int m_thickness = 13;
    double m_percent = 0;
    int m_end = 0;
    QPoint m_captionPos;
    bool m_hasCaption = false;
    std::vector<uint8_t> m_inBlock; // per position 0 .. U
    std::vector<int> m_blockEnd;
    mutable bool m_tablesValid = false;
    mutable int m_tableBuilds = 0;
    mutable std::vector<TRGB8> m_columns; // (U + 1) x T
    mutable std::vector<TRGB8> m_inactive; // T
};
