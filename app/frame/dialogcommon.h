#pragma once

// Pieces the frame's dialogs share: captions from the language file, the fixed-dialog window
// flags, the two branding pictures, and the dates of the file dialogs in the program's language.

#include <QDialog>
#include <QLocale>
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

class QFileDialog;

// The language of a language identifier such as 1031 (its low ten bits name the primary
// language); AnyLanguage when the program does not know it.
QLocale::Language LanguageOfId(qint32 languageId);

// Qt's file dialog (its own, not a native one) shows the files' dates in the system's short
// forms with two-digit years; this shows them in the program's forms (regionalforms.h).
void ShowFileDatesInLanguage(QFileDialog& dialog, qint32 languageId);
