/*
 * Tests CResourceText against small XML fixtures, checking that lookups, language-list queries,
 * selection and failed loads behave as expected and that a message box appears exactly when an
 * error is reported. LoadData reads a document. GetSupportedLanguages then builds the numbered
 * language list from it and selects language 1. SelectLanguage or SelectLanguage2 change the
 * selection, and GetResourceText looks up a text by section name and number in the selected
 * language. A MessageRecorder counts every box shown while it exists, so most tests end by
 * checking that no box appeared.
 */
#include "texts/resourcetext.h"

#include "platform/messageservice.h"
#include "testsupport/messagerecorder.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Text of every error box in these tests, compared exactly; it does not depend on which operation
// failed, only the box title does.
const QString kNotSet = QStringLiteral("Error(91): Object variable or With block variable not set Zeile: 0");

// Prefixes the name with the test data directory given as a build-time macro; the name is read as
// Latin-1.
QString fixture(const char* name)
{
    return QStringLiteral(KESTAVO_TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

// A text object with the small fixture loaded and its language list built (English selected).
struct Loaded {
    CResourceText texts;
    // LoadData must come first, because GetSupportedLanguages builds its list from the loaded
    // document.
    Loaded()
    {
        texts.LoadData(fixture("texts.xml"));
        texts.GetSupportedLanguages();
    }
};

} // namespace

TEST(ResourceText, LookupsFollowTheFirstExactMatch)
{
    struct Case {
        const char* lang;
        QString object;
        int number;
        QString expected;
        const char* why;
    };
    // All cases share one object, so each sets its own language first. For example, 1036/Rahmen/1
    // is empty because only the first Res numbered 1 is searched.
    const Case cases[] = {
        {"1033", "Rahmen", 1, "_File", "first Text of the language wins"},
        {"1031", "Rahmen", 1, "_Datei", "the selected language's text"},
        {"1036", "Rahmen", 1, "", "only the first Res of a number is searched"},
        {"1033", "Rahmen", 2, "", "only the first Obj of a name is searched"},
        {"1033", "rahmen", 1, "lower-case section", "section names are case-sensitive"},
        {"1033", "RAHMEN", 1, "", "section names are case-sensitive"},
        {"1033", "Rahmen ", 1, "", "no trimming"},
        {"1033", "Rahmen", 5, "five", "'05' is not 5"},
        {"1033", "Rahmen", -3, "minus three", "negative numbers with a minus sign"},
        {"1031", "Rahmen", 7, "nur Deutsch", "German text"},
        {"1033", "Rahmen", 7, "", "no fallback to another language"},
        {"1033", "Rahmen", 8, "", "an empty lang matches only the empty selection"},
        {"1033", "Rahmen", 10, "", "an empty text attribute"},
        {"1033", "Rahmen", 11, "", "lang compares exactly"},
        {"1036", "Rahmen", 11, QString::fromUtf8("fran\xc3\xa7" "ais"), "language without a name of its own"},
        {"1033", "Rahmen", 99, "", "missing number"},
        {"1033", "Missing", 1, "", "missing section"},
        {"1033", "", 1, "", "a section without a name is never found"},
        {"1033", "O'Brien <b>", 1, "apostrophe & markup", "apostrophe and markup are plain characters"},
        {"1033", "O'Brien", 1, "", "no partial match"},
        {"1033", "Rahmen' or '1'='1", 1, "", "query syntax in a name is just a name"},
        {"1033", "Rahmen\"]|//Obj[@name=\"rahmen", 1, "", "query syntax in a name is just a name"},
        {"1033", "*", 1, "", "no wildcards"},
    };
    // Created before the text object so that boxes from loading are counted as well.
    testsupport::MessageRecorder boxes;
    Loaded l;
    for (const Case& c : cases) {
        l.texts.SelectLanguage2(QString::fromLatin1(c.lang));
        EXPECT_EQ(l.texts.GetResourceText(c.object, c.number), c.expected)
            << c.lang << " " << c.object.toStdString() << " " << c.number << ": " << c.why;
    }
    // A miss answers with an empty string and no box, whatever the reason for the miss.
    EXPECT_EQ(boxes.count(), 0);
}

// Before GetSupportedLanguages no language is selected, so only Text elements with an empty lang
// match: number 8 is found, and number 1, which has only language-tagged texts, is not.
TEST(ResourceText, EmptyLangMatchesBeforeAnyLanguageIsSelected)
{
    testsupport::MessageRecorder boxes;
    CResourceText texts;
    texts.LoadData(fixture("texts.xml"));
    EXPECT_EQ(texts.GetResourceText("Rahmen", 8), "no language");
    EXPECT_EQ(texts.GetResourceText("Rahmen", 1), "");
    EXPECT_EQ(boxes.count(), 0);
}

// The Text for number 9 lacks its text attribute, so the lookup yields an empty string and one box
// titled with the method's name.
TEST(ResourceText, TextWithoutTextAttributeShowsTheErrorBox)
{
    testsupport::MessageRecorder boxes;
    Loaded l;
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 9), "");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, "GetResourceText");
    EXPECT_EQ(boxes.messages()[0].text, kNotSet);
    EXPECT_EQ(boxes.messages()[0].style, vb::vbOKOnly);
    // The object keeps working.
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "_File");
}

// The count is 4, yet positions run to 5: the element without a number takes position 4 but
// answers empty, and 0, 6 and -1 answer empty as well.
TEST(ResourceText, LanguageListCountsSkippedElements)
{
    testsupport::MessageRecorder boxes;
    Loaded l;
    EXPECT_EQ(l.texts.GetSupportedLanguages(), 4);
    struct Row {
        int16_t number;
        QString id;
        QString name;
    };
    const Row rows[] = {
        {1, "1033", "English"},
        {2, "1031", "Deutsch"},
        {3, "1036", "Deutsch"},  // no name: the previous entry's
        {4, "", ""},             // no number: left out, but the position is used
        {5, "1040", "Italiano"},
        {0, "", ""},
        {6, "", ""},
        {-1, "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(l.texts.GetLanguageID(r.number), r.id) << r.number;
        EXPECT_EQ(l.texts.GetLanguageName(r.number), r.name) << r.number;
    }
    // The id must match exactly; a trailing space finds nothing.
    EXPECT_EQ(l.texts.GetLanguageName2("1036"), "Deutsch");
    EXPECT_EQ(l.texts.GetLanguageName2("1033 "), "");
    // The name search is case-sensitive and returns the first entry with that name, so 1031 wins
    // over 1036, which inherited the same name.
    EXPECT_EQ(l.texts.GetLanguageID2("Deutsch"), "1031") << "first match wins";
    EXPECT_EQ(l.texts.GetLanguageID2("deutsch"), "");
    EXPECT_EQ(l.texts.GetLanguageID2("Nameless"), "");
    EXPECT_EQ(boxes.count(), 0);
}

// The selection changes only to a listed language: a skipped position, an unknown id or a padded
// id leaves it as it was. LoadData keeps the selection, while rebuilding the list selects language
// 1 again.
TEST(ResourceText, SelectionChangesOnlyOnAKnownLanguage)
{
    testsupport::MessageRecorder boxes;
    Loaded l;
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "_File") << "language 1 is selected";

    l.texts.SelectLanguage(2);
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "_Datei");
    l.texts.SelectLanguage(4);  // skipped element
    l.texts.SelectLanguage2("9999");
    l.texts.SelectLanguage2("1031 ");
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "_Datei") << "unchanged";

    l.texts.LoadData(fixture("texts.xml"));
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "_Datei") << "loading keeps the selection";

    EXPECT_EQ(l.texts.GetSupportedLanguages(), 4);
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "_File") << "rebuilding the list selects language 1 again";
    EXPECT_EQ(boxes.count(), 0);
}

// When the rebuilt list has nothing at position 1 (that element has no number), rebuilding leaves
// the earlier selection of 1031 in place.
TEST(ResourceText, ListWithoutLanguageOneKeepsTheSelection)
{
    testsupport::MessageRecorder boxes;
    Loaded l;
    l.texts.SelectLanguage2("1031");

    l.texts.LoadData(fixture("first_language_unnumbered.xml"));
    EXPECT_EQ(l.texts.GetSupportedLanguages(), 2);
    EXPECT_EQ(l.texts.GetLanguageID(1), "");
    EXPECT_EQ(l.texts.GetLanguageID(2), "1031");
    EXPECT_EQ(l.texts.GetLanguageName(2), "") << "no earlier entry to take a name from";
    EXPECT_EQ(l.texts.GetLanguageID(3), "1033");
    EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "Datei") << "selection unchanged";
    EXPECT_EQ(boxes.count(), 0);
}

// Each operation on an object that was never loaded shows exactly one box named after itself and
// returns empty text or 0.
TEST(ResourceText, OperationsOnAFreshObjectShowTheirErrorBox)
{
    struct Case {
        const char* title;
        // Each result is turned into a QString, so numeric and void operations are checked the
        // same way; void calls return an empty string.
        std::function<QString(CResourceText&)> call;
    };
    const Case cases[] = {
        {"GetResourceText", [](CResourceText& t) { return t.GetResourceText("Rahmen", 1); }},
        {"GetSupportedLanguages", [](CResourceText& t) { return QString::number(t.GetSupportedLanguages()); }},
        {"GetLanguageName", [](CResourceText& t) { return t.GetLanguageName(1); }},
        {"GetLanguageName2", [](CResourceText& t) { return t.GetLanguageName2("1033"); }},
        {"GetLanguageID", [](CResourceText& t) { return t.GetLanguageID(1); }},
        {"GetLanguageID2", [](CResourceText& t) { return t.GetLanguageID2("English"); }},
        {"SelectLanguage", [](CResourceText& t) { t.SelectLanguage(1); return QString(); }},
        {"SelectLanguage2", [](CResourceText& t) { t.SelectLanguage2("1033"); return QString(); }},
    };
    for (const Case& c : cases) {
        // A fresh recorder and object for each case keep box counts from carrying over between
        // cases.
        testsupport::MessageRecorder boxes;
        CResourceText texts;
        const QString result = c.call(texts);
        EXPECT_TRUE(result.isEmpty() || result == "0") << c.title << " gave " << result.toStdString();
        ASSERT_EQ(boxes.count(), 1) << c.title;
        EXPECT_EQ(boxes.messages()[0].title, c.title);
        EXPECT_EQ(boxes.messages()[0].text, kNotSet);
        EXPECT_EQ(boxes.messages()[0].style, vb::vbOKOnly);
    }
}

// A language lookup before any list exists shows a box. Once GetSupportedLanguages has run, even
// if it failed and returned 0, the list exists, and lookups on the empty list answer without a
// box.
TEST(ResourceText, LanguageLookupsBeforeTheListShowABoxAfterwardsNot)
{
    testsupport::MessageRecorder boxes;
    CResourceText texts;
    texts.LoadData(fixture("texts.xml"));
    EXPECT_EQ(texts.GetLanguageID(1), "");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, "GetLanguageID");

    // The list made by a failed GetSupportedLanguages is empty: lookups answer without a box.
    boxes.clear();
    CResourceText unloaded;
    EXPECT_EQ(unloaded.GetSupportedLanguages(), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, "GetSupportedLanguages");
    boxes.clear();
    EXPECT_EQ(unloaded.GetLanguageName(1), "");
    EXPECT_EQ(unloaded.GetLanguageID2("English"), "");
    unloaded.SelectLanguage2("1033");
    EXPECT_EQ(boxes.count(), 0);
}

// A failed load replaces a good document, so texts are no longer found. The language list built
// earlier stays until GetSupportedLanguages rebuilds it, which then returns 0.
TEST(ResourceText, UnreadableFileIsReportedAndLeavesNothingToFind)
{
    struct Case {
        QString file;
        QString reason;
    };
    // The parse error message begins with its line number; the missing-file message begins with
    // the path.
    const Case cases[] = {
        {fixture("malformed.xml"), "line 6:"},
        {fixture("no-such-file.xml"), fixture("no-such-file.xml") + " was not found."},
    };
    for (const Case& c : cases) {
        testsupport::MessageRecorder boxes;
        Loaded l;  // a good file first: the failed load replaces it
        l.texts.LoadData(c.file);
        ASSERT_EQ(boxes.count(), 1) << c.file.toStdString();
        const testsupport::RecordedMessage& box = boxes.messages()[0];
        // Load failures use the application title and the critical style, unlike the per-method
        // error boxes.
        EXPECT_EQ(box.title, "Caddran");
        EXPECT_EQ(box.style, vb::vbOKOnly | vb::vbCritical);
        EXPECT_TRUE(box.text.startsWith(c.reason)) << box.text.toStdString();
        EXPECT_EQ(box.text.count(c.file), 1) << "the file is named once: " << box.text.toStdString();

        boxes.clear();
        EXPECT_EQ(l.texts.GetResourceText("Rahmen", 1), "");
        EXPECT_EQ(l.texts.GetLanguageID(1), "1033") << "the old list stays until it is rebuilt";
        EXPECT_EQ(l.texts.GetSupportedLanguages(), 0);
        EXPECT_EQ(boxes.count(), 0) << "an empty document answers without boxes";
    }
}

TEST(ResourceText, AttributesResolveCharacterReferencesAndNeverExpandEntities)
{
    // Every attribute reads the same way: a value that also holds an entity reference keeps
    // the reference as written and still has its escaped characters resolved.
    testsupport::MessageRecorder boxes;
    CResourceText texts;
    texts.LoadData(fixture("entities.xml"));
    ASSERT_EQ(texts.GetSupportedLanguages(), 1);
    EXPECT_EQ(texts.GetLanguageName(1), "English & more");
    EXPECT_EQ(texts.GetResourceText("Rahmen", 1), "a<b");
    EXPECT_EQ(texts.GetResourceText("Rahmen", 2), "a<b&e;");
    EXPECT_EQ(texts.GetResourceText("Rahmen", 3), "AB&e;");
    EXPECT_EQ(boxes.count(), 0);
}
