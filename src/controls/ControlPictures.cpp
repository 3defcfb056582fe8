/*
 * Draws the named pictures with QPainter on transparent pixmaps and caches each result that is not
 * null by name in a function-local static hash, so a known name is drawn once per process. Make
 * picks a lamp or bar by exact name and passes every other name to Face, which returns a null
 * pixmap for names it does not know. ServiceImageIndex maps a service type to an even picture
 * index and adds one for a hidden service. ServiceImage turns such an index into a standard style
 * icon or its disabled form.
 */
#include "ControlPictures.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyle>

namespace {

QPixmap Blank(int w, int h)
{
    // A new QPixmap's contents are undefined, so it is cleared to transparent before any drawing.
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// A round (CAS) or square (DAS) lamp with 0..2 up or down marks.
QPixmap Lamp(QColor c, bool round, int marks, bool up)
{
    QPixmap pm = Blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient is lightest at (6, 5), up and to the left of the centre, and darkens out to
    // radius 9, which gives a lit, domed look.
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c.darker(130));
    p.setBrush(g);
    p.setPen(QPen(c.darker(200), 1));
    // Half-pixel offsets put the one-pixel outline on pixel centres so it stays sharp under
    // antialiasing.
    const QRectF r(1.5, 1.5, 13, 13);
    if (round) p.drawEllipse(r);
    else p.drawRoundedRect(r, 2.5, 2.5);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.6));
    for (int i = 0; i < marks; ++i) {
        // Marks are stacked 3.5 pixels apart: when up, chevrons sit at y 9.5 then 6 with the
        // middle point 2.5 above the ends; when down, at 6.5 then 10, pointing down.
        const double y = up ? 9.5 - 3.5 * i : 6.5 + 3.5 * i;
        const double dy = up ? -2.5 : 2.5;
        QPainterPath path;
        path.moveTo(5, y - dy / 2);
        path.lineTo(8, y + dy / 2);
        path.lineTo(11, y - dy / 2);
        // No brush, so the open chevron path is not filled with the lamp gradient still set on the
        // painter.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    return pm;
}

QPixmap Bar(QColor c)
{
    QPixmap pm = Blank(25, 10);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 10);
    g.setColorAt(0, c.lighter(160));
    g.setColorAt(1, c.darker(120));
    p.setBrush(g);
    p.setPen(QPen(c.darker(220), 1));
    // A 24 x 9 rectangle at half-pixel offsets keeps the outline inside the 25 x 10 pixmap.
    p.drawRect(QRectF(0.5, 0.5, 24, 9));
    return pm;
}

QPixmap Face(const QString& name)
{
    QPixmap pm = Blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    if (name == "bmOPEN") {
        p.setPen(QPen(QColor(120, 90, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.setBrush(QColor(250, 225, 130));
        QPolygonF lid{{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}};
        p.drawPolygon(lid);
    } else if (name == "bmSAVE") {
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
    } else if (name == "bmPATH") {
        p.setPen(QPen(QColor(120, 90, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 3.5, 13, 10));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        p.setPen(QPen(ink, 1.4));
        p.drawLine(QPointF(4, 9), QPointF(12, 9));
        p.drawLine(QPointF(9, 6.5), QPointF(12, 9));
        p.drawLine(QPointF(9, 11.5), QPointF(12, 9));
    } else if (name == "bmPLUS" || name == "bmMINUS") {
        p.setPen(QPen(QColor(0, 110, 0), 2.6));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        if (name == "bmPLUS") p.drawLine(QPointF(8, 3), QPointF(8, 13));
    } else if (name == "bmARROW") {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPolygonF tri{{4, 5}, {12, 5}, {8, 11}};
        p.drawPolygon(tri);
    } else if (name == "bmCHECK") {
        p.setPen(QPen(QColor(0, 130, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick{{3, 8.5}, {6.5, 12}, {13, 4}};
        p.drawPolyline(tick);
    } else {
        // An unknown name gives a null pixmap, which ControlPicture passes on without caching.
        return {};
    }
    return pm;
}

QPixmap Make(const QString& name)
{
    const QColor green(0, 180, 0), red(220, 0, 0), amber(255, 170, 0), yellow(240, 230, 0), grey(150, 150, 150);
    if (name == "CASNOMINAL") return Lamp(green, true, 0, true);
    if (name == "CASHIHI") return Lamp(red, true, 2, true);
    if (name == "CASHI") return Lamp(amber, true, 1, true);
    if (name == "CASLO") return Lamp(amber, true, 1, false);
    if (name == "CASLOLO") return Lamp(red, true, 2, false);
    if (name == "DASMAJOR") return Lamp(red, false, 0, true);
    if (name == "DASMINOR") return Lamp(amber, false, 0, true);
    if (name == "CASUNKNOWN") return Lamp(grey, true, 0, true);
    if (name == "CASNOMINALECKIG") return Bar(green);
    if (name == "DASMAJORECKIG") return Bar(red);
    if (name == "DASMINORECKIG") return Bar(yellow);
    if (name == "CASUNKNOWNECKIG") return Bar(grey);
    // Every name not matched above is tried as a button face.
    return Face(name);
}

} // namespace

QStringList ControlPictureNames()
{
    return {"bmOPEN",     "bmSAVE",          "bmPATH",        "bmPLUS",        "bmMINUS",        "bmARROW",
            "bmCHECK",    "CASNOMINAL",      "CASHIHI",       "CASHI",         "CASLO",          "CASLOLO",
            "DASMAJOR",   "DASMINOR",        "CASUNKNOWN",    "CASNOMINALECKIG", "DASMAJORECKIG", "DASMINORECKIG",
            "CASUNKNOWNECKIG"};
}

QPixmap ControlPicture(const QString& name)
{
    // Created on first use; the cached pixmaps are returned by value.
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return *it;
    const QPixmap pm = Make(name);
    // Null results are not stored, so an unknown name is looked up again on each call.
    if (!pm.isNull()) cache.insert(name, pm);
    return pm;
}

int ServiceImageIndex(int t, bool visible)
{
    int image = -1;
    // Example: type 2 gives 2 when visible and 3 when hidden; type 7 matches no group and stays -1
    // whatever visible says.
    if (t == 1 || t == 4 || t == 5 || t == 6 || t == 11 || t == 17 || (t >= 22 && t <= 27)) image = 0;
    else if (t == 2 || t == 10) image = 2;
    else if (t == 3 || t == 12 || t == 13 || t == 16) image = 4;
    return image < 0 || visible ? image : image + 1;
}

QIcon ServiceImage(int index)
{
    if (index < 0 || index > 5) return {};
    static const QStyle::StandardPixmap kinds[3] = {QStyle::SP_ComputerIcon, QStyle::SP_MediaVolume,
                                                    QStyle::SP_FileIcon};
    // index / 2 picks the kind, so 0-1 give the computer icon, 2-3 the volume icon and 4-5 the
    // file icon; odd indices take the disabled-mode pixmap at 16 x 16.
    const QIcon icon = QApplication::style()->standardIcon(kinds[index / 2]);
    if (index % 2 == 0) return icon;
    return QIcon(icon.pixmap(16, 16, QIcon::Disabled));
}
