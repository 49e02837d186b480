#pragma once

// The language-text object: every user-visible text of the program by section name and number,
// in the selected language, read from the language file (KyrResourceText.xml).
//
// File layout read here (names exact and case-sensitive; the first match in document order wins):
//   KyrResources/SupportedLanguages/Language @number @name
//   KyrResources/Obj @name / Res @name / Text @lang @text
//
// No operation passes a failure to its caller: a failure shows the standard error box titled with
// the operation's name (line 0) and the operation returns what it had so far.

#include "interfaces/textlookup.h"
#include "platform/xmldocument.h"

#include <QHashFunctions>

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

// One entry of the language list.
struct LanguageType {
    int16_t LangNumber = 0;  // position among all Language elements of the file, from 1
    QString LangID;          // the element's number attribute, e.g. "1033"
    QString LangName;        // the element's name attribute
};

class CResourceText : public ITextLookup {
public:
    // No real language file comes near this size; a larger file is refused unread, like one that
    // cannot be read.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    CResourceText() = default;
    CResourceText(const CResourceText&) = delete;
    CResourceText& operator=(const CResourceText&) = delete;

    // Loads the language file. A file that cannot be read or parsed is reported in a box titled
    // "Caddran"; afterwards every text lookup finds nothing. Neither the language list nor the
    // selected language changes.
    void LoadData(const QString& ResourceFile);
    // Whether LoadData shows its box (on at first); a host that tells the user itself turns it off.
    void setReportsLoadFailure(bool on) { m_reportsLoadFailure = on; }
    // Why the last LoadData gave no texts (the file cannot be read, is refused or holds none);
    // empty when it gave texts.
    QString loadFailure() const { return m_loadFailure; }

    // Rebuilds the language list from the loaded file, selects language 1 when there is one and
    // returns the number of entries.
    int16_t GetSupportedLanguages();

    QString GetLanguageName(int16_t iLangNumber);
    QString GetLanguageName2(const QString& strLangID);
    QString GetLanguageID(int16_t iLangNumber);
    QString GetLanguageID2(const QString& strLangName);
    void SelectLanguage(int16_t iLangNumber);
    void SelectLanguage2(const QString& strLangID);

    // The text of that section and number in the selected language; empty when the file has
    // none. There is no fallback to another language.
    QString GetResourceText(const QString& Objectname, int Indexnumber) override;

private:
    // The file is read once: its texts and its language list are kept, the document is not.
    struct TextKey {
        int section = 0;   // position of the Obj name in m_sectionIds
        int number = 0;
        int language = 0;  // position of the lang value in m_languageIds
        friend bool operator==(const TextKey&, const TextKey&) = default;
        friend size_t qHash(const TextKey& k, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, k.section, k.number, k.language);
        }
    };
    struct TextEntry {
        QString text;
        bool hasText = false;  // the Text element carries a text attribute
    };
    enum class Key { Number, ID, Name };

    void readFile(const XmlDocument& document);
    const LanguageType* findLanguage(Key key, int16_t number, const QString& text) const;
    QString languageLookup(const char* operation, Key key, int16_t number, const QString& text,
                           QString LanguageType::*field);

    bool m_hasDocument = false;  // LoadData has run (the file may still have been unreadable)
    bool m_reportsLoadFailure = true;
    QString m_loadFailure;
    // The first Obj of each name, the first Res of each number in it and the first Text of each
    // lang in that, as a search in document order would find them.
    QHash<QString, int> m_sectionIds;
    QHash<QString, int> m_languageIds;
    QHash<TextKey, TextEntry> m_texts;
    std::vector<LanguageType> m_fileLanguages;  // the file's language list, as GetSupportedLanguages builds it
    std::vector<LanguageType> m_languages;
    bool m_hasLanguageList = false;
    QString m_selectedLanguage = QStringLiteral("");
};
