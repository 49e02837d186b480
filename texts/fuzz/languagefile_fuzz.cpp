// Fuzzes the language-file reader: load, language list, selection and lookups.

#include "testsupport/fuzzinput.h"
#include "testsupport/messagerecorder.h"
#include "texts/resourcetext.h"

#include <algorithm>

// Tries positions 0 through min(count, 4) + 1, so position 0 and at least one number past the list
// are always asked; with count 2, i runs from 0 to 3.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testsupport::MessageRecorder boxes;
    testsupport::FuzzFile file(data, size);
    CResourceText texts;
    texts.LoadData(file.path());
    const int16_t count = texts.GetSupportedLanguages();
    for (int16_t i = 0; i <= std::min<int16_t>(count, 4) + 1; ++i) {
        texts.GetLanguageID(i);
        texts.GetLanguageName(i);
        texts.SelectLanguage(i);
        texts.GetResourceText(QStringLiteral("Rahmen"), i);
    }
    texts.GetLanguageName2(QStringLiteral("1033"));
    texts.GetLanguageID2(QStringLiteral("English"));
    texts.SelectLanguage2(QStringLiteral("1031"));
    texts.GetResourceText(QStringLiteral("DataLayer"), 4);
    // An empty section name with a negative number takes the lookup's not-found path.
    texts.GetResourceText(QString(), -1);
    return 0;
}
