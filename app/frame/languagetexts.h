#pragma once

// The frame's language-text object: the language file read by CResourceText, created by
// Get_Languages and released when the frame unloads.

#include "interfaces/resourcetext.h"

#include <memory>

class CResourceText;

// CResourceText as the frame uses it.
class ResourceTextObject : public IResourceText {
public:
    ResourceTextObject();
    ~ResourceTextObject() override;

    QString GetResourceText(const QString& objectName, int number) override;
    void LoadData(const QString& resourceFile) override;
    int GetSupportedLanguages() override;
    QString GetLanguageName(int langNumber) override;
    QString GetLanguageID(int langNumber) override;
    void SelectLanguage2(const QString& langId) override;
    // Why the language file gave no texts; empty when it did. LoadData shows no box of its own:
    // Get_Languages tells the user.
    QString loadFailure() const;

private:
    std::unique_ptr<CResourceText> m_texts;
};

// Creates the text object, loads the program folder's KyrResourceText.xml, keeps the number of
// languages, and hands the object to the frame. False when the program cannot run on: the file
// gave no texts (one box, in English and German, names the file and the cause and says that the
// program ends), or a failure, shown in the error box titled "Get_Languages".
bool Get_Languages();
// Takes the text object from the frame and releases it; lookups give "?" afterwards.
void Release_Languages();

// Loads Qt's own translations (standard buttons, file and print dialogs) for a language
// identifier such as 1031 from Qt's translations folder, replacing those of the language before.
// English, an unknown identifier or a missing translation file leave Qt's own English texts.
void SelectQtTranslations(qint32 languageId);
