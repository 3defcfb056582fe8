#pragma once
// The small pictures our controls show, drawn by us in code and looked up by name: the button-edit
// faces "bmOPEN" "bmSAVE" "bmPATH" "bmPLUS" "bmMINUS" "bmARROW" "bmCHECK" and the alarm-lamp pictures
// "CASNOMINAL" ... "CASUNKNOWN" (16 x 16) and "CASNOMINALECKIG" ... "CASUNKNOWNECKIG" (25 x 10).
#include <QPixmap>
#include <QStringList>

// A null pixmap for an unknown name.
QPixmap ControlPicture(const QString& name);
QStringList ControlPictureNames();
