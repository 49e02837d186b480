// Fuzzes the print page's stylesheet preparation and transformation: the input holds the
// stylesheet, the date replacement file and the number replacement file, separated by NUL bytes.
// The prepared stylesheet, when it parses, transforms a fixed breaker project.

#include "app/frame/framestate.h"
#include "interfaces/resourcetext.h"
#include "app/project/printpage.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"
#include "testsupport/messagerecorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

namespace {

class Texts : public IResourceText {
public:
    QString GetResourceText(const QString& object, int number) override
    {
        return number == 7 ? QStringLiteral("<b>&") : object + QString::number(number);
    }
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return 1; }
    QString GetLanguageName(int) override { return QStringLiteral("English"); }
    QString GetLanguageID(int) override { return QStringLiteral("1033"); }
    void SelectLanguage2(const QString&) override {}
};

struct Bench {
    Bench()
    {
        static int argc = 1;
        static char name[] = "project_printpage_fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // Every refused stylesheet logs a warning; thousands of them a second only slow the run.
        QLoggingCategory::setFilterRules(QStringLiteral("kestavo.*.warning=false"));
        frmMain().setobKyrResText(&texts);
        QFile f(QStringLiteral(KESTAVO_PRINT_FUZZ_PROJECT));
        if (f.open(QIODevice::ReadOnly))
            project.loadMemory(f.readAll());
    }
    Texts texts;
    XmlDocument project;
    testsupport::MessageRecorder messages;
};

Bench& bench()
{
    static Bench b;
    return b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bench();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bench& b = bench();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = input.split('\0');
    const QByteArray stylesheet = parts.value(0);
    const QByteArray dates = parts.value(1);
    const QByteArray numbers = parts.value(2);
    try {
        const QString prepared = project::PrepareStylesheetText(stylesheet, dates, numbers, QStringLiteral("1033"));
        XmlDocument style;
        if (style.loadMemory(prepared.toUtf8()))
            project::TransformToPage(b.project, style);
    } catch (const vb::VbError&) {
        // A stylesheet the processor refuses is an answer, not a fault.
    }
    b.messages.clear();
    return 0;
}
