#pragma once

// The language-text object: the text lookup every component receives, plus the language list the
// frame builds its language menu and settings from (the trend chart takes its language from it).

#include "interfaces/textlookup.h"

#include <QString>

class IResourceText : public ITextLookup {
public:
    virtual void LoadData(const QString& resourceFile) = 0;
    // Rebuilds the language list, selects language 1 and returns the number of languages.
    virtual int GetSupportedLanguages() = 0;
    virtual QString GetLanguageName(int langNumber) = 0;
    virtual QString GetLanguageID(int langNumber) = 0;
    virtual void SelectLanguage2(const QString& langId) = 0;
};
