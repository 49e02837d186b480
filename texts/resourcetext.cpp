/*
 * Reads the language file once with libxml into hashed texts and a language list, and answers
 * every lookup from those without keeping the document. LoadData runs readFile, which fills the
 * section, language and text tables and the file's language list. GetSupportedLanguages copies
 * that list into the one findLanguage searches and selects its first entry. GetResourceText turns
 * the section name and the selected LangID into table positions and looks up their key. Each
 * public operation catches vb::VbError and shows it through report instead of passing it on.
 */
#include "texts/resourcetext.h"

#include "platform/loadfailure.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "texts/textslog.h"
#include "platform/vb.h"

#include <QSet>
#include <libxml/tree.h>
#include <optional>

namespace {

// An element of that exact name without a namespace, as a plain path step selects it.
bool isElement(xmlNodePtr node, const char* name)
{
    // The namespace test sets an element in a default namespace apart from a plain one of the same
    // name, so it is never matched.
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// Visits only the direct element children of that name, in document order; a null parent visits
// nothing.
template <typename F>
void forEachChild(xmlNodePtr parent, const char* name, F&& f)
{
    if (!parent)
        return;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (isElement(c, name))
            f(c);
}

// The value of an attribute without a namespace; nothing when the element has no such attribute.
std::optional<QString> attribute(xmlNodePtr node, const char* name)
{
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        if (a->ns == nullptr && xmlStrcmp(a->name, BAD_CAST name) == 0)
            return xml::attrValue(a);
    }
    return std::nullopt;
}

// A text number is found only under its plain decimal form: "5" and "-3" match, "05", "+5",
// " 5" and "-0" never do.
std::optional<int> plainNumber(const QString& name)
{
    bool ok = false;
    const int value = name.toInt(&ok);
    // The round trip rejects every other spelling: "05" parses to 5, which prints as "5" and so
    // differs. A text toInt cannot parse, such as one beyond int range, fails on ok.
    if (!ok || QString::number(value) != name)
        return std::nullopt;
    return value;
}

// Every failure inside an operation: the standard error box with line 0, titled with the operation.
void report(const char* operation, const vb::VbError& e)
{
    MessageService::instance().showError(QString::fromLatin1(operation), e.number(), e.description(), 0);
}

vb::VbError noObject()
{
    return vb::VbError::standard(vb::ErrObjectVariableNotSet);
}

} // namespace

void CResourceText::LoadData(const QString& ResourceFile)
{
    try {
        XmlDocument document;
        document.setReadOnly(true);
        const bool loaded = document.loadFile(ResourceFile, MaxFileBytes);
        // Set even when loadFile failed, so later lookups stop raising the no-object error and
        // only find nothing; readFile then empties what an earlier load left.
        m_hasDocument = true;
        readFile(document);
        // A readable file without texts gets its own reason but no box, because the box below is
        // shown only for a failed load.
        m_loadFailure = !loaded ? loadfailure::ReasonText(nullptr, document)
                        : m_texts.isEmpty() ? QStringLiteral("the file holds no texts")
                                            : QString();
        // A file not read at all is named by its refusal; otherwise the cause, then the file.
        const FileReadError unread = document.readError();
        if (!loaded && m_reportsLoadFailure)
            MsgBox(unread ? unread.text(readablefile::textObject()) : m_loadFailure + QStringLiteral("\r\n") + ResourceFile,
                   vb::vbOKOnly | vb::vbCritical, QStringLiteral("Caddran"));
    } catch (const vb::VbError& e) {
        report("DatenLaden", e);
    }
}

// The texts and the language list of the loaded file, keeping the first of each as a search in
// document order would find it. An empty or unreadable document leaves both empty.
void CResourceText::readFile(const XmlDocument& document)
{
    // Cleared first so that texts of an earlier file never mix with this one.
    m_sectionIds.clear();
    m_languageIds.clear();
    m_texts.clear();
    m_fileLanguages.clear();
    xmlNodePtr root = document.root();
    if (!root || !isElement(root, "KyrResources")) {
        if (root)
            qCWarning(lcTexts) << "the language file's root element is"
                               << QString::fromUtf8(reinterpret_cast<const char*>(root->name))
                               << "instead of KyrResources; it holds no texts";
        return;
    }
    forEachChild(root, "Obj", [&](xmlNodePtr obj) {
        const std::optional<QString> objName = attribute(obj, "name");
        // A repeated Obj name is skipped whole, so its Res entries are never read, even those the
        // first Obj of that name lacks.
        if (!objName || m_sectionIds.contains(*objName))
            return;
        // Sections are numbered 0, 1, 2 in the order their names first appear.
        const int section = int(m_sectionIds.size());
        m_sectionIds.insert(*objName, section);
        QSet<int> numbers;
        forEachChild(obj, "Res", [&](xmlNodePtr res) {
            const std::optional<QString> resName = attribute(res, "name");
            const std::optional<int> number = resName ? plainNumber(*resName) : std::nullopt;
            if (!number || numbers.contains(*number))
                return;
            numbers.insert(*number);
            forEachChild(res, "Text", [&](xmlNodePtr text) {
                const std::optional<QString> lang = attribute(text, "lang");
                if (!lang)
                    return;
                auto known = m_languageIds.constFind(*lang);
                // A lang value gets its position the first time any Text carries it, before the
                // duplicate check, so positions follow document order.
                if (known == m_languageIds.constEnd())
                    known = m_languageIds.insert(*lang, int(m_languageIds.size()));
                const int language = *known;
                const TextKey key{section, *number, language};
                if (m_texts.contains(key))
                    return;
                const std::optional<QString> value = attribute(text, "text");
                // A Text without a text attribute is still kept, with hasText false, so that
                // GetResourceText raises an error for it instead of finding nothing.
                m_texts.insert(key, TextEntry{value.value_or(QString()), value.has_value()});
            });
        });
    });
    m_texts.squeeze();

    // Every Language element has a position; one without a number is left out, and one without a
    // name takes the name of the entry before.
    LanguageType record;
    int position = 0;
    forEachChild(root, "SupportedLanguages", [&](xmlNodePtr list) {
        forEachChild(list, "Language", [&](xmlNodePtr language) {
            // Counted before the number check and across every SupportedLanguages list: for three
            // Language elements where the second has no number, the list holds LangNumber 1 and 3.
            // record is reused, so a missing name keeps the previous entry's name.
            ++position;
            const std::optional<QString> number = attribute(language, "number");
            if (!number)
                return;
            record.LangNumber = static_cast<int16_t>(position);
            record.LangID = *number;
            if (const std::optional<QString> name = attribute(language, "name"))
                record.LangName = *name;
            m_fileLanguages.push_back(record);
        });
    });
}

int16_t CResourceText::GetSupportedLanguages()
{
    m_languages.clear();
    // Marked built before the document check, so even after the error below the language lookups
    // stop raising it and search an empty list.
    m_hasLanguageList = true;
    try {
        if (!m_hasDocument)
            throw noObject();
        m_languages = m_fileLanguages;
        // Selects the entry whose LangNumber is 1, which exists only when the file's first
        // Language element has a number; otherwise the selection stays as it was.
        if (!m_languages.empty())
            SelectLanguage(1);
        return static_cast<int16_t>(m_languages.size());
    } catch (const vb::VbError& e) {
        report("GetSupportedLanguages", e);
        return 0;
    }
}

const LanguageType* CResourceText::findLanguage(Key key, int16_t number, const QString& text) const
{
    if (!m_hasLanguageList)
        throw noObject();
    for (const LanguageType& l : m_languages) {
        const bool match = key == Key::Number ? l.LangNumber == number
                           : key == Key::ID   ? l.LangID == text
                                              : l.LangName == text;
        if (match)
            return &l;
    }
    return nullptr;
}

QString CResourceText::languageLookup(const char* operation, Key key, int16_t number, const QString& text,
                                      QString LanguageType::*field)
{
    try {
        const LanguageType* l = findLanguage(key, number, text);
        // field picks LangName or LangID from the found entry; no match yields an empty text.
        return l ? l->*field : QString();
    } catch (const vb::VbError& e) {
        report(operation, e);
        return QString();
    }
}

QString CResourceText::GetLanguageName(int16_t iLangNumber)
{
    return languageLookup("GetLanguageName", Key::Number, iLangNumber, QString(), &LanguageType::LangName);
}

QString CResourceText::GetLanguageName2(const QString& strLangID)
{
    return languageLookup("GetLanguageName2", Key::ID, 0, strLangID, &LanguageType::LangName);
}

QString CResourceText::GetLanguageID(int16_t iLangNumber)
{
    return languageLookup("GetLanguageID", Key::Number, iLangNumber, QString(), &LanguageType::LangID);
}

QString CResourceText::GetLanguageID2(const QString& strLangName)
{
    return languageLookup("GetLanguageID2", Key::Name, 0, strLangName, &LanguageType::LangID);
}

void CResourceText::SelectLanguage(int16_t iLangNumber)
{
    try {
        // An unknown number leaves the current selection unchanged.
        if (const LanguageType* l = findLanguage(Key::Number, iLangNumber, QString()))
            m_selectedLanguage = l->LangID;
    } catch (const vb::VbError& e) {
        report("SelectLanguage", e);
    }
}

void CResourceText::SelectLanguage2(const QString& strLangID)
{
    try {
        if (const LanguageType* l = findLanguage(Key::ID, 0, strLangID))
            m_selectedLanguage = l->LangID;
    } catch (const vb::VbError& e) {
        report("SelectLanguage2", e);
    }
}

QString CResourceText::GetResourceText(const QString& Objectname, int Indexnumber)
{
    try {
        if (!m_hasDocument)
            throw noObject();
        const auto section = m_sectionIds.constFind(Objectname);
        // The selected language is a LangID, taken from a Language element's number attribute, and
        // is looked up among the lang attributes of Text elements.
        const auto language = m_languageIds.constFind(m_selectedLanguage);
        if (section == m_sectionIds.constEnd() || language == m_languageIds.constEnd())
            return QString();
        const auto text = m_texts.constFind(TextKey{*section, Indexnumber, *language});
        if (text == m_texts.constEnd())
            return QString();
        // A Text without a text attribute raises the no-object error, which report shows, and the
        // lookup returns an empty text.
        if (!text->hasText)
            throw noObject();
        return text->text;
    } catch (const vb::VbError& e) {
        report("GetResourceText", e);
        return QString();
    }
}
