#pragma once
// The small pictures our controls show, drawn by us in code and looked up by name: the button-edit
// faces "bmOPEN" "bmSAVE" "bmPATH" "bmPLUS" "bmMINUS" "bmARROW" "bmCHECK" and the alarm-lamp pictures
// "CASNOMINAL" ... "CASUNKNOWN" (16 x 16) and "CASNOMINALECKIG" ... "CASUNKNOWNECKIG" (25 x 10).
#include <QIcon>
#include <QPixmap>
#include <QStringList>

// A null pixmap for an unknown name.
QPixmap ControlPicture(const QString& name);
QStringList ControlPictureNames();

// The pictures of the service lists by EN 300 468 service_type: 0 television (1, 4, 5, 6, 11, 17,
// 22..27), 2 radio (2, 10), 4 teletext, data, CI and MHP (3, 12, 13, 16); the next index (1, 3, 5)
// for a service that is not visible; -1 (no picture) for any other type.
int ServiceImageIndex(int serviceType, bool visible = true);
// The picture of such an index (a null icon for -1); the not-visible ones are the greyed forms.
QIcon ServiceImage(int index);
