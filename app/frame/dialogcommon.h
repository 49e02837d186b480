#pragma once

// Pieces the frame's dialogs share: captions from the language file, the fixed-dialog window
// flags, and the two branding pictures.

#include <QDialog>
#include <QPushButton>
#include <QPixmap>
#include <QString>

// Text n of object "Rahmen" with "_" turned into the access-key marker "&".
QString CaptionText(int number);

// A button captioned with text n of object "Rahmen"; the default button answers Enter.
QPushButton* MakeCaptionButton(QWidget* parent, int captionNumber, const QString& objectName, bool isDefault = false);

// A fixed dialog: title bar without maximise, minimise or (when closeBox is false) close box.
void MakeFixedDialog(QDialog* dialog, bool closeBox);

// The picture shown for a branding variant (0 or 1; any other value shows 0).
int PictureIndexForModel(int model);
QPixmap BrandPicture(int index, const QSize& size);
